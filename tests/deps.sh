#!/usr/bin/env bash
# tools/deps on machines whose CMake or g++ is there but too old: run with
# stand-ins for them on a PATH without apt-get, so that it only says what
# is wrong and installs nothing.
#
# Usage: tests/deps.sh DEPS
set -uo pipefail
deps=$(realpath "$1")
failed=0

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/bin"
# The tools the script itself uses, and a ninja.
for tool in sed cut; do ln -s "$(command -v "$tool")" "$dir/bin/$tool"; done
printf '#!/bin/sh\necho 1.11.1\n' >"$dir/bin/ninja"

# A CMake that says it is version $1.
fake_cmake() {
  printf '#!/bin/sh\necho "cmake version %s"\necho\necho "CMake suite maintained and supported by Kitware (kitware.com/cmake)."\n' "$1" >"$dir/bin/cmake"
}
# A g++ of version $1 that builds C++20 when $2 is "yes"; it finds every library.
fake_cxx() {
  cat >"$dir/bin/g++" <<CXX
#!/bin/sh
case "\$1" in
  -dumpfullversion | -dumpversion) echo $1; exit 0 ;;
  -print-file-name=*) echo "/usr/lib/\${1#*=}"; exit 0 ;;
esac
cat >/dev/null
[ $2 = yes ] || { echo "<stdin>:3:10: fatal error: span: No such file or directory" >&2; exit 1; }
CXX
}
chmod +x "$dir/bin/ninja"

# Each case: CMake's version, g++'s, whether it builds C++20, the status,
# and the text standard error must hold ("" when it must be empty).
while read -r cmake gxx cxx20 status want; do
  fake_cmake "$cmake"
  fake_cxx "$gxx" "$cxx20"
  chmod +x "$dir/bin/cmake" "$dir/bin/g++"
  err=$(env -i PATH="$dir/bin" CXX="$dir/bin/g++" /bin/bash "$deps" 2>&1 >/dev/null)
  got=$?
  want=${want//_/ }
  what="CMake $cmake, g++ $gxx (C++20: $cxx20)"
  if [ "$got" != "$status" ]; then
    echo "FAIL: $what: status $got, want $status: $err"
    failed=1
  elif [ -z "$want" ] && [ -n "$err" ]; then
    echo "FAIL: $what: says '$err'"
    failed=1
  elif [[ $err != *"$want"* ]]; then
    echo "FAIL: $what: '$err' does not say '$want'"
    failed=1
  fi
  # Nothing about a tool that is new enough.
  if [[ $cmake != 3.2[2-4]* && $err == *CMake* ]] || [[ $cxx20 = yes && $err == *C++20* ]]; then
    echo "FAIL: $what: '$err' blames what is new enough"
    failed=1
  fi
done <<'CASES'
3.22.1 12.2.0 yes 1 CMake_is_too_old:_found_3.22.1,_need_3.25_or_later
3.24.3 12.2.0 yes 1 missing_or_too_old;_install_these_(Debian's_names)_with_your_system's_package_manager:_cmake
3.25.1 9.4.0  no  1 g++_cannot_build_C++20:_found_version_9.4.0,_need_GCC_11_or_later
3.22.1 9.4.0  no  1 found_3.22.1,_need_3.25_or_later
3.25.1 12.2.0 yes 0
4.0.2  11.3.0 yes 0
CASES

[ $failed = 0 ] && echo "tools/deps said what is too old"
exit $failed
