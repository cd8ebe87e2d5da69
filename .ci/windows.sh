#!/usr/bin/env bash
# CI for Windows: cross-build the programs with MinGW-w64, pack them, and
# run the end-to-end tests of the programs on the .exe files under Wine,
# with the same expected outputs as on Linux.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
command -v x86_64-w64-mingw32-g++ >/dev/null || need+=(g++-mingw-w64-x86-64)
[ -x /usr/lib/wine/wine64 ] || need+=(wine64)
command -v wine >/dev/null || need+=(wine)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

win=$root/build/windows
echo "== cross build"
cmake -S . -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$win"
(cd "$win" && cpack -G ZIP)

echo "== native test programs"
cmake --preset default
cmake --build --preset default --target program_tests

# Wine, headless: a fresh prefix of its own, no debug output, and no
# offer to install .NET or a browser engine, which console programs need
# not. One server for the whole run spares each program its start.
export WINEPREFIX=$win/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wineserver" -p
if ! wineboot --init >"$win/wineboot.log" 2>&1; then
  cat "$win/wineboot.log"
  exit 1
fi

echo "== install of the Windows programs"
cmake -DBUILD="$win" -DPREFIX="$win/install-test" -DSOURCE="$root" -DSUFFIX=.exe \
  -DRUNNER=wine -DVERSION="$(sed -n 's/^project(tintlist VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" \
  -P tests/install.cmake

echo "== end-to-end tests under Wine"
TINTLIST_RUNNER=wine TINTLIST_BIN=$win TINTLIST_EXE_SUFFIX=.exe \
  ctest --test-dir build/default -L programs -j "$(nproc)" --timeout 120 --output-on-failure
