# The Windows build's finish: Salvek1.exe's icon (drawn by mkdata, which runs under the
# toolchain's emulator) and version resource, and the two packages that the `windows_packages`
# target makes in ZENK_PACKAGE_DIR: a portable zip of the game's folder and an NSIS installer.
enable_language(RC)
set(ZENK_PACKAGE_DIR ${CMAKE_BINARY_DIR} CACHE PATH "Where the Windows packages are made")

# Windows' versions have four numbers; the project's missing ones are 0.
set(version_numbers)
foreach(part MAJOR MINOR PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    list(APPEND version_numbers 0)
  else()
    list(APPEND version_numbers ${PROJECT_VERSION_${part}})
  endif()
endforeach()
string(JOIN , ZENK_VERSION_COMMAS ${version_numbers})
string(JOIN . ZENK_VERSION_DOTS ${version_numbers})

set(ZENK_ICO ${CMAKE_BINARY_DIR}/zenk.ico)
add_custom_command(OUTPUT ${ZENK_ICO} COMMAND mkdata --ico ${ZENK_ICO} DEPENDS mkdata)
add_custom_target(zenk_ico DEPENDS ${ZENK_ICO})
add_dependencies(Salvek1 zenk_ico)
configure_file(packaging/windows/Salvek1.rc.in ${CMAKE_BINARY_DIR}/Salvek1.rc @ONLY)
target_sources(Salvek1 PRIVATE ${CMAKE_BINARY_DIR}/Salvek1.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/Salvek1.rc DIRECTORY game
                            PROPERTIES OBJECT_DEPENDS ${ZENK_ICO})

# The game's folder as both packages hold it, its executable stripped.
set(stage ${CMAKE_BINARY_DIR}/stage/Zenk-${PROJECT_VERSION})
set(nsis_files)
set(nsis_deletes)
foreach(picture ${ZENK_DATA_FILES})
  string(APPEND nsis_files "  File \"\${STAGE}\\${picture}\"\n")
  string(APPEND nsis_deletes "  Delete \"$INSTDIR\\${picture}\"\n")
endforeach()
string(STRIP "${nsis_files}" ZENK_NSIS_FILES)
string(STRIP "${nsis_deletes}" ZENK_NSIS_DELETES)
set(ZENK_NSIS_FILES "  ${ZENK_NSIS_FILES}")
set(ZENK_NSIS_DELETES "  ${ZENK_NSIS_DELETES}")
configure_file(packaging/windows/README.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY
               NEWLINE_STYLE CRLF)
configure_file(packaging/windows/zenk.nsi.in ${CMAKE_BINARY_DIR}/zenk.nsi @ONLY)
list(TRANSFORM ZENK_DATA_FILES PREPEND ${PROJECT_SOURCE_DIR}/data/ OUTPUT_VARIABLE data_files)

set(zip ${ZENK_PACKAGE_DIR}/Zenk-${PROJECT_VERSION}-windows.zip)
set(installer ${ZENK_PACKAGE_DIR}/Zenk-${PROJECT_VERSION}-setup.exe)
add_custom_command(OUTPUT ${zip} ${installer}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Salvek1> ${data_files} ${CMAKE_BINARY_DIR}/README.txt
          ${stage}
  COMMAND ${CMAKE_STRIP} --strip-unneeded ${stage}/Salvek1.exe
  COMMAND ${CMAKE_COMMAND} -E chdir ${stage}/.. ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip
          Zenk-${PROJECT_VERSION}
  COMMAND makensis -V2 -DSTAGE=${stage} -DOUTFILE=${installer} ${CMAKE_BINARY_DIR}/zenk.nsi
  DEPENDS Salvek1 ${data_files} ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/zenk.nsi
  VERBATIM)
add_custom_target(windows_packages DEPENDS ${zip} ${installer})
