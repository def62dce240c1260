# Run by `cmake --install` (and so by cpack): writes the man page, with the game's folder under
# the prefix being installed to, gzipped as Debian keeps man pages.
set(page "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ZENK_MAN_DIR}/zenk.6")
set(ZENK_GAME_PATH "${CMAKE_INSTALL_PREFIX}/${ZENK_GAME_DIR}")
message(STATUS "Installing: ${page}.gz")
configure_file("${ZENK_MAN_SOURCE}" "${page}" @ONLY)
execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/${ZENK_MAN_DIR}/zenk.6.gz")
