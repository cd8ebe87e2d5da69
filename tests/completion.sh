#!/usr/bin/env bash
# The bash completion: sources FILE in a bash of its own and completes
# command lines of the programs in a folder of sample files; then checks
# that every program of the build is completed, with every option its
# --help names.
#
# Usage: tests/completion.sh FILE BIN LIST
#   FILE  the completion file, as the build makes it
#   BIN   the folder of the built programs, which the completion runs
#   LIST  the build's programs.txt: each program's name first on its line
set -uo pipefail
export LC_ALL=C
file=$(realpath "$1") bin=$(realpath "$2") list=$(realpath "$3")
export PATH=$bin:$PATH
source "$file" || exit 1
failed=0

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
mkdir sub
touch A.INI b.ini c.Ini notes.txt 16c84.txt

# The candidates for the last of the words given, sorted, on one line.
candidates() {
  local fn
  fn=$(complete -p "$1" 2>/dev/null | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
  [ -n "$fn" ] || { echo "(no completion for $1)"; return; }
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$fn" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}

files="A.INI b.ini c.Ini sub"
variants="16C5X 16c71 16c84 17c42"
# Each case: the expected candidates, then the words of the command line.
while IFS='|' read -r want line; do
  [ -n "$line" ] || continue
  eval "words=($line)"
  got=$(candidates "${words[@]}")
  if [ "$got" != "$(eval echo "$want")" ]; then
    echo "FAIL: $line: got '$got', want '$(eval echo "$want")'"
    failed=1
  fi
done <<'CASES'
16C5X 16c71 16c84        |tintlist-pic 16
16c71                    |tintlist-pic 16c7
16c5X                    |tintlist-pic 16c5
17C42                    |tintlist-pic 17C
$variants                |tintlist-pic -b -i A.INI ''
$variants                |tintlist-pic -- ''
$files                   |tintlist-pic 16c84 -i A.INI ''
                         |tintlist-pic 16c84 ''
$files                   |tintlist-pic 16c84 -i A.INI --verbose ''
--in-place               |tintlist-m8 --in
--verbose --version      |tintlist-m8 --ver
--backup --check --diff --help --in-place --output --remove --verbose --version -b -h -i -o -v|tintlist-m16 -
--diff                   |tintlist-m8 --d
16c84.txt A.INI b.ini c.Ini notes.txt sub|tintlist-m8 -o ''
16c84.txt A.INI b.ini c.Ini notes.txt sub|tintlist-m8 --remove --output = ''
notes.txt                |tintlist-m8 -vo n
$files                   |tintlist-m8 --diff -o D.TXT -i ''
$variants                |tintlist-pic -o A.INI ''
$files                   |tintlist-m8 -i ''
$files                   |tintlist-78c10 -bi ''
$files                   |tintlist-m8 --in-place = ''
$files                   |tintlist-m8 --in-place =
A.INI                    |tintlist-m8 -i A
$files                   |tintlist-pic 16c84 --in-place = A.INI ''
$files                   |tintlist-m16 -iA.INI ''
                         |tintlist-m8 ''
                         |tintlist-m8 -v -b ''
                         |tintlist-m8 -- -i ''
                         |tintlist-m8 16
$files                   |tintlist-m8 --in ''
$files                   |tintlist-m8 --in A.INI ''
$files                   |tintlist-m8 --in = A.INI ''
$files                   |tintlist-m8 -biA.INI ''
$files                   |tintlist-m8 -i A.INI -- ''
$files                   |tintlist-m8 '<' ''
$files                   |tintlist-pic 16c84 '<' ''
A.INI                    |tintlist-m8 -v '<' A
16c84.txt A.INI b.ini c.Ini notes.txt sub|tintlist-m8 '>' ''
CASES

# Every program is completed, and no option of its help is left out.
while read -r prog _; do
  if [[ $(complete -p "$prog" 2>/dev/null) != "complete -F _tintlist $prog" ]]; then
    echo "FAIL: $prog is not completed"
    failed=1
  fi
  help=$("$bin/$prog" --help) || { echo "FAIL: $prog --help"; failed=1; continue; }
  for opt in $(grep -E '^( |Usage:)' <<<"$help" | grep -oE '(^|[ ,|[])--?[a-z][a-z-]*' | tr -d ' ,|[' | sort -u); do
    case " ${_tintlist_options[*]} " in
      *" $opt "*) ;;
      *) echo "FAIL: $prog --help names $opt, which is not completed"; failed=1 ;;
    esac
  done
done <"$list"

[ $failed = 0 ] && echo "all completed as expected"
exit $failed
