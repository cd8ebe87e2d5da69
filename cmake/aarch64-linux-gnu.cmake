# Cross-building for 64-bit Arm Linux with Debian's g++-aarch64-linux-gnu,
# and running what was built under qemu-user:
#
#   cmake -S . -B build/arm64 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DTINTLIST_GTEST_SOURCE=/usr/src/googletest
#
# GoogleTest is built for the target from its source (Debian's googletest
# package), as no copy built for it is installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TINTLIST_CROSS_PREFIX aarch64-linux-gnu CACHE STRING "Target triplet of the cross tools")
set(CMAKE_C_COMPILER ${TINTLIST_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${TINTLIST_CROSS_PREFIX}-g++)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TINTLIST_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Running a built program on this machine: the tests, and the discovery of
# the tests of a GoogleTest program, with the target's C library.
find_program(TINTLIST_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR})
if(TINTLIST_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TINTLIST_QEMU} -L ${CMAKE_FIND_ROOT_PATH})
endif()
