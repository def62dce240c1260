# Reads data/pictures.txt, the game's one list of its pictures, into ZENK_DATA_FILES (the file
# names, in the order the game loads them), ZENK_DATA_CONSTANTS and ZENK_DATA_ENTRIES (the C++
# of game/DataFiles.h) and ZENK_DATA_MAN_ENTRIES (the man page's FILES entries, with
# @ZENK_GAME_PATH@ left for the install to fill in). Included by the build and, at install, by
# cmake/InstallManPage.cmake.
get_filename_component(ZENK_DATA_LIST ${CMAKE_CURRENT_LIST_DIR}/../data/pictures.txt ABSOLUTE)
file(STRINGS ${ZENK_DATA_LIST} zenk_data_lines REGEX "^[^#]")
set(ZENK_DATA_FILES)
set(ZENK_DATA_CONSTANTS)
set(ZENK_DATA_ENTRIES)
set(ZENK_DATA_MAN_ENTRIES)
foreach(line IN LISTS zenk_data_lines)
  if(NOT line MATCHES "^([^ \t]+)[ \t]+([A-Z][A-Za-z0-9]*)[ \t]+(background|sprite)[ \t]+(.+)$")
    message(FATAL_ERROR "${ZENK_DATA_LIST}: not FILE NAME KIND ABOUT: ${line}")
  endif()
  set(file ${CMAKE_MATCH_1})
  set(constant k${CMAKE_MATCH_2}File)
  string(SUBSTRING ${CMAKE_MATCH_3} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${CMAKE_MATCH_3} 1 -1 rest)
  set(about "${CMAKE_MATCH_4}")
  list(APPEND ZENK_DATA_FILES ${file})
  string(APPEND ZENK_DATA_CONSTANTS "inline constexpr char ${constant}[] = \"${file}\";\n")
  string(APPEND ZENK_DATA_ENTRIES "    {${constant}, PictureKind::${first}${rest}},\n")
  string(APPEND ZENK_DATA_MAN_ENTRIES ".TP\n.I @ZENK_GAME_PATH@/${file}\n${about}\n")
endforeach()
