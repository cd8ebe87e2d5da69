# Bash completion for tintlist-pic, tintlist-78c10, tintlist-m16 and
# tintlist-m8: their options, the PIC variants of tintlist-pic, and colour
# files (*.INI in any letter case) and folders.
#
# Installed as share/bash-completion/completions/tintlist with a link to
# it under each program's name, where bash-completion looks when a
# program's name is first completed; or source it from ~/.bashrc.

# Every option of the programs, short and long: the one list to keep in
# step with their command line (the completion test fails when --help
# names one that is missing here).
_tintlist_options=(-i --in-place -b --backup --check -v --verbose -h --help --version)
# tintlist-pic's variants, spelled as its help spells them; it takes them
# in any letter case.
_tintlist_variants=(16C5X 16c71 16c84 17c42)

# Folders, and files whose names end in .ini in any letter case, that
# begin with $1.
_tintlist_files() {
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  COMPREPLY=($(compgen -d -- "$1") $(compgen -f -X '!*.[iI][nN][iI]' -- "$1"))
}

# Does the word $1 take the next word as its file name: --in-place, -i, or
# -i behind other short options run together with it (-bi)?
_tintlist_takes_file() {
  local o flags=
  for o in "${_tintlist_options[@]}"; do
    [[ $o == -[!-] && $o != -i ]] && flags+=${o#-}
  done
  [[ $1 == --in-place || $1 =~ ^-[$flags]*i$ ]]
}

_tintlist() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local before=
  ((COMP_CWORD >= 2)) && before=${COMP_WORDS[COMP_CWORD - 2]}
  COMPREPLY=()

  # bash splits --in-place=FILE at the "=" into three words.
  if [[ $cur == = && $prev == --in-place ]]; then
    _tintlist_files ""
    return
  fi
  if [[ $prev == = && $before == --in-place ]] || _tintlist_takes_file "$prev"; then
    _tintlist_files "$cur"
    return
  fi

  # What stands in front: the end of the options, and the operands.
  local i word operands=0 ended=
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ -n $ended || $word != -* ]]; then
      [[ $word == = ]] && continue
      # The file name of an option in front is no operand.
      if ((i >= 2)) && _tintlist_takes_file "${COMP_WORDS[i - 1]}" && [[ -z $ended ]]; then
        continue
      fi
      ((i >= 3)) && [[ ${COMP_WORDS[i - 1]} == = && ${COMP_WORDS[i - 2]} == --in-place ]] && continue
      operands=$((operands + 1))
    elif [[ $word == -- ]]; then
      ended=1
    fi
  done

  if [[ -z $ended && $cur == -* ]]; then
    COMPREPLY=($(compgen -W "${_tintlist_options[*]}" -- "$cur"))
    return
  fi
  # tintlist-pic's first operand is the variant: offered as typed so far,
  # in the letter case typed.
  if [[ ${COMP_WORDS[0]##*/} == tintlist-pic && $operands == 0 ]]; then
    local v
    for v in "${_tintlist_variants[@]}"; do
      [[ ${v,,} == "${cur,,}"* ]] && COMPREPLY+=("$cur${v:${#cur}}")
    done
    return
  fi
  _tintlist_files "$cur"
}

complete -F _tintlist tintlist-pic tintlist-78c10 tintlist-m16 tintlist-m8
