# What `cmake --install` puts where: the game with its pictures in one folder, and the engine's
# libraries, headers and package files for other projects.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZENK_GAME_DIR ${CMAKE_INSTALL_LIBDIR}/zenk)
install(TARGETS Salvek1 zenk-replay RUNTIME DESTINATION ${ZENK_GAME_DIR})
install(FILES data/Ozadje.jpg data/Ladja.bmp DESTINATION ${ZENK_GAME_DIR})

set(engine zenk_host zenk_sdlhost zenk_display zenk_platform zenk_sprites zenk_timing)
foreach(target ${engine})
  string(REPLACE "zenk_" "" exported ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${exported})
endforeach()
install(TARGETS ${engine} EXPORT ZenkTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY host display platform sprites timing DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zenk
        FILES_MATCHING PATTERN "*.h")

set(ZENK_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zenk)
install(EXPORT ZenkTargets NAMESPACE Zenk:: DESTINATION ${ZENK_PACKAGE_DIR})
configure_package_config_file(cmake/ZenkConfig.cmake.in ${CMAKE_BINARY_DIR}/ZenkConfig.cmake
                              INSTALL_DESTINATION ${ZENK_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ZenkConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/ZenkConfig.cmake ${CMAKE_BINARY_DIR}/ZenkConfigVersion.cmake
        DESTINATION ${ZENK_PACKAGE_DIR})
