# Run by `cmake --install` (and so by cpack): writes the man page, with the game's folders under
# the prefix being installed to, gzipped as Debian keeps man pages. An install script starts
# with CMake's oldest policies; it takes the project's.
cmake_policy(VERSION 3.22)
set(page "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ZENK_MAN_DIR}/zenk.6")
# FILES names the pictures where they lie, and the program's folder that links to them.
set(ZENK_GAME_PATH "${CMAKE_INSTALL_PREFIX}/${ZENK_DATA_DIR}")
set(ZENK_PROGRAM_PATH "${CMAKE_INSTALL_PREFIX}/${ZENK_GAME_DIR}")
# FILES names each picture of the game's list where it is installed.
include(${CMAKE_CURRENT_LIST_DIR}/DataFiles.cmake)
string(CONFIGURE "${ZENK_DATA_MAN_ENTRIES}" ZENK_MAN_FILES @ONLY)
string(STRIP "${ZENK_MAN_FILES}" ZENK_MAN_FILES)
message(STATUS "Installing: ${page}.gz")
configure_file("${ZENK_MAN_SOURCE}" "${page}" @ONLY)
execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/${ZENK_MAN_DIR}/zenk.6.gz")
