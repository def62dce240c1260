# 64-bit Windows with Debian's mingw-w64, in its posix threading variant (the win32 one has no
# std::thread or std::mutex). Libraries are looked for only in the folders that
# `scripts/windows deps` builds, one per library (override: the environment's ZENK_WINDOWS_DEPS),
# never in the toolchain's own sysroot, whose zlib Debian ships prebuilt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(DEFINED ENV{ZENK_WINDOWS_DEPS})
  set(ZENK_WINDOWS_DEPS $ENV{ZENK_WINDOWS_DEPS})
else()
  get_filename_component(ZENK_WINDOWS_DEPS ${CMAKE_CURRENT_LIST_DIR}/../../build-windows/deps
                         ABSOLUTE)
endif()
file(GLOB CMAKE_FIND_ROOT_PATH LIST_DIRECTORIES true ${ZENK_WINDOWS_DEPS}/*)
# pkg-config too reads only theirs: the machine's own .pc files describe its Linux libraries.
list(TRANSFORM CMAKE_FIND_ROOT_PATH APPEND /lib/pkgconfig OUTPUT_VARIABLE pkg_config_dirs)
string(JOIN : pkg_config_dirs ${pkg_config_dirs})
set(ENV{PKG_CONFIG_LIBDIR} "${pkg_config_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Executables need no DLL of the toolchain's: -static links libgcc, libstdc++ and winpthread in
# (Windows' own DLLs are still linked through their import libraries).
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# The build's own programs (the icon's drawing, the tests) run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine)
