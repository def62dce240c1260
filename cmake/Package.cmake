# `cpack` (scripts/package) makes the Debian package zenk: the `game` component installed under
# /usr, its dependencies found by dpkg-shlibdeps. The engine's development files stay out; a
# player needs none of them, and `cmake --install` still gives them to other projects.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zenk)
set(CPACK_PACKAGE_CONTACT "Zenk developers <zenk@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
# The long description's lines stay within the 80 columns a terminal shows.
set(CPACK_PACKAGE_DESCRIPTION
    "A small full-screen arcade demo: a space picture scrolls downward without\n\
end and you steer a ship over it with the arrow keys. It takes the screen at\n\
640 x 480 with 8 bits per pixel.")
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Zenk;game;/")
# The install runs with the real prefix (and DESTDIR for the staging folder), so that what it
# writes down, like the man page's paths, is where the package puts things.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
