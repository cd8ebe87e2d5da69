#!/usr/bin/env bash
# CI for Windows: cross-build the programs with MinGW-w64, pack them, and
# run the end-to-end tests of the programs on the .exe files under Wine,
# with the same expected outputs as on Linux.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

tools/deps windows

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
