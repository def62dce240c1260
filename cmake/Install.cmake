# What `cmake --install` puts where, in two components. `game`: the game as Debian lays out
# games (the program in lib/games/zenk, its pictures in share/games/zenk, the `zenk` command in
# games), and what the desktop and `man` show of it.
# `dev`: the engine's libraries, headers and package files for other projects, and the replay
# tool. The Debian package carries the game alone (cmake/Package.cmake).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# `cmake --install` copies what the build made, and a build may have made one target alone
# (./scripts/play builds the game only). So each component first builds what it copies and
# finds missing, as `ninja install` would: a build that fails stops it before it writes a file
# of that component. FILES: what a custom target of TARGETS makes (a program's is known).
function(zenk_install_builds component)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "TARGETS;FILES")
  foreach(target ${arg_TARGETS})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL UTILITY)
      list(APPEND arg_FILES $<TARGET_FILE:${target}>)
    endif()
  endforeach()
  install(CODE "foreach(file IN ITEMS ${arg_FILES})
                  if(NOT EXISTS \"\${file}\")
                    message(STATUS \"Building what the install copies: ${arg_TARGETS}\")
                    execute_process(COMMAND \"${CMAKE_COMMAND}\" --build \"${CMAKE_BINARY_DIR}\"
                                            --config $<CONFIG> --target ${arg_TARGETS}
                                    COMMAND_ERROR_IS_FATAL ANY)
                    break()
                  endif()
                endforeach()"
          COMPONENT ${component})
endfunction()

# The game's own folder: the programs, with a link to each picture, because the game looks for
# its pictures beside its executable (/proc/self/exe) and they are architecture-independent data.
set(ZENK_GAME_DIR lib/games/zenk)
set(ZENK_DATA_DIR ${CMAKE_INSTALL_DATADIR}/games/zenk)
set(ZENK_LAUNCHER_DIR games)
# The AppStream id, reverse-DNS: the project has no domain of its own, so it takes the form
# AppStream gives projects hosted without one, io.github.OWNER.NAME, in the lowercase its
# validator asks for.
set(ZENK_APP_ID io.github.zenk.zenk)

# The icon, drawn from the ship at the sizes desktops ask for most, in the icon theme's layout.
set(icons)
foreach(size 64 128)
  set(folder ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps)
  add_custom_command(OUTPUT ${folder}/zenk.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND mkdata --icon ${size} ${folder}/zenk.png
    DEPENDS mkdata)
  list(APPEND icons ${folder}/zenk.png)
endforeach()
add_custom_target(zenk_icons ALL DEPENDS ${icons})

zenk_install_builds(game TARGETS Salvek1 zenk_icons FILES ${icons})
install(TARGETS Salvek1 RUNTIME DESTINATION ${ZENK_GAME_DIR} COMPONENT game)
list(TRANSFORM ZENK_DATA_FILES PREPEND ${PROJECT_SOURCE_DIR}/data/ OUTPUT_VARIABLE data_files)
install(FILES ${data_files} DESTINATION ${ZENK_DATA_DIR} COMPONENT game)

# Symbolic links, relative so that they hold under any prefix: the pictures beside the program,
# and the `zenk` command, which leaves the game's own path the folder with its pictures.
function(zenk_install_link target destination name)
  file(RELATIVE_PATH relative /${destination} /${target})
  set(link ${CMAKE_BINARY_DIR}/links/${destination}/${name})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/links/${destination})
  file(CREATE_LINK ${relative} ${link} SYMBOLIC)
  install(FILES ${link} DESTINATION ${destination} COMPONENT game)
endfunction()
foreach(picture ${ZENK_DATA_FILES})
  zenk_install_link(${ZENK_DATA_DIR}/${picture} ${ZENK_GAME_DIR} ${picture})
endforeach()
zenk_install_link(${ZENK_GAME_DIR}/Salvek1 ${ZENK_LAUNCHER_DIR} zenk)

install(FILES packaging/${ZENK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT game)
configure_file(packaging/${ZENK_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${ZENK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${ZENK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
foreach(icon ${icons})
  get_filename_component(folder ${icon} DIRECTORY)
  file(RELATIVE_PATH theme_folder ${CMAKE_BINARY_DIR}/icons ${folder})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${theme_folder}
          COMPONENT game)
endforeach()

# What Debian keeps with every package: the licence of each file, in its machine-readable form,
# the package's history, gzipped as Debian keeps it, and what lintian is told to let pass.
set(ZENK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/zenk)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS packaging/changelog.Debian)
execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog.Debian
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/changelog.Debian.gz
        DESTINATION ${ZENK_DOC_DIR} COMPONENT game)
install(FILES packaging/zenk.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME zenk COMPONENT game)

# The man page names the game's folders, which are known only once the prefix is: cmake --install
# --prefix and the package each choose their own.
install(CODE "set(ZENK_MAN_SOURCE \"${PROJECT_SOURCE_DIR}/packaging/zenk.6\")
              set(ZENK_GAME_DIR \"${ZENK_GAME_DIR}\")
              set(ZENK_DATA_DIR \"${ZENK_DATA_DIR}\")
              set(ZENK_MAN_DIR \"${CMAKE_INSTALL_MANDIR}/man6\")
              set(PROJECT_VERSION ${PROJECT_VERSION})"
        COMPONENT game)
install(SCRIPT cmake/InstallManPage.cmake COMPONENT game)

set(engine zenk_host zenk_headlesshost zenk_os zenk_files zenk_sdlhost zenk_display zenk_platform zenk_sprites zenk_timing)
zenk_install_builds(dev TARGETS zenk-replay ${engine})
install(TARGETS zenk-replay RUNTIME DESTINATION ${ZENK_GAME_DIR} COMPONENT dev)
foreach(target ${engine})
  string(REPLACE "zenk_" "" exported ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${exported})
endforeach()
install(TARGETS ${engine} EXPORT ZenkTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        COMPONENT dev)
# The headers that a user of these libraries includes: each layer's, and of the hosts below the
# ground floor each host's class and the OS services' interfaces. The rest of a host's folder is
# its own (SdlHostState.h includes SDL, which the SDL host links privately).
set(public_headers display/*.h platform/*.h sprites/*.h timing/*.h host/*.h
    host/os/*.h host/sdl/SdlHost.h host/headless/HeadlessHost.h)
foreach(pattern ${public_headers})
  file(GLOB headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/${pattern})
  foreach(header ${headers})
    get_filename_component(folder ${header} DIRECTORY)
    install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zenk/${folder} COMPONENT dev)
  endforeach()
endforeach()

set(ZENK_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zenk)
install(EXPORT ZenkTargets NAMESPACE Zenk:: DESTINATION ${ZENK_PACKAGE_DIR} COMPONENT dev)
configure_package_config_file(cmake/ZenkConfig.cmake.in ${CMAKE_BINARY_DIR}/ZenkConfig.cmake
                              INSTALL_DESTINATION ${ZENK_PACKAGE_DIR} PATH_VARS ZENK_DATA_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ZenkConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/ZenkConfig.cmake ${CMAKE_BINARY_DIR}/ZenkConfigVersion.cmake
        DESTINATION ${ZENK_PACKAGE_DIR} COMPONENT dev)
