# Cross-building the programs for 64-bit Windows with MinGW-w64, as Debian
# packages it (g++-mingw-w64-x86-64):
#
#   cmake -S . -B build/windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DBUILD_TESTING=OFF
#
# The programs are linked statically, so that each .exe runs on its own,
# under Windows or Wine, without the compiler's DLLs beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TINTLIST_MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING "Target triplet of the MinGW-w64 tools")
set(CMAKE_C_COMPILER ${TINTLIST_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${TINTLIST_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${TINTLIST_MINGW_PREFIX}-windres)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TINTLIST_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Running a built program on this machine, should a build step need to.
find_program(TINTLIST_WINE wine)
if(TINTLIST_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TINTLIST_WINE})
endif()
