#!/usr/bin/env bash
# CI for 64-bit Arm: cross-build the programs and the tests of the core
# with g++-aarch64-linux-gnu (GoogleTest built for arm64 from its source),
# run the tests of the core under qemu-user, then install the programs and
# run the end-to-end tests of the programs on them under qemu-user, with
# the same expected outputs as on x86-64.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

tools/deps arm64

arm=$root/build/arm64
# The emulator, with the target's C library for what is not linked
# statically; as one command line and as a CMake list.
qemu="qemu-aarch64 -L /usr/aarch64-linux-gnu"
echo "== cross build"
cmake -S . -B "$arm" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTINTLIST_GTEST_SOURCE=/usr/src/googletest
cmake --build "$arm"

echo "== tests of the core under qemu-user"
ctest --test-dir "$arm" -L core -j "$(nproc)" --output-on-failure

echo "== native test programs"
cmake --preset default
cmake --build --preset default --target program_tests syscall_tests

echo "== install of the arm64 programs"
cmake -DBUILD="$arm" -DPREFIX="$arm/install-test" -DSOURCE="$root" -DSUFFIX= \
  -DRUNNER="${qemu// /;}" -DPACKAGE=TGZ \
  -DVERSION="$(sed -n 's/^project(tintlist VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" \
  -P tests/install.cmake

echo "== end-to-end tests under qemu-user"
TINTLIST_RUNNER=$qemu TINTLIST_BIN=$arm \
  ctest --test-dir build/default -L 'programs|syscalls' -j "$(nproc)" --timeout 120 --output-on-failure
