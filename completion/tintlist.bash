# Bash completion for tintlist-pic, tintlist-78c10, tintlist-m16 and
# tintlist-m8: their options, the PIC variants of tintlist-pic, and colour
# files (*.INI in any letter case) and folders where the programs take a
# file: behind -i, and behind a redirection.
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

# The short options that take no file, run together: "bvh".
_tintlist_flags() {
  local o flags=
  for o in "${_tintlist_options[@]}"; do
    [[ $o == -[!-] && $o != -i ]] && flags+=${o#-}
  done
  echo "$flags"
}

# Does the word $1 take the next word as its file name: --in-place or a
# beginning of it, -i, or -i behind other short options run together with
# it (-bi)?
_tintlist_takes_file() {
  [[ $1 == --i* && --in-place == "$1"* ]] || [[ $1 =~ ^-[$(_tintlist_flags)]*i$ ]]
}

# Does the word $1 name a file to update: one that takes the file behind
# it, or -i with the file attached (-iFILE, -biFILE)?
_tintlist_inplace() {
  _tintlist_takes_file "$1" || [[ $1 =~ ^-[$(_tintlist_flags)]*i. ]]
}

_tintlist() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local before=
  ((COMP_CWORD >= 2)) && before=${COMP_WORDS[COMP_CWORD - 2]}
  COMPREPLY=()

  # What stands in front: the end of the options, the operands, and
  # whether -i makes them files to update.
  local i word operands=0 ended= inplace=
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ -n $ended || $word != -* ]]; then
      [[ $word == = ]] && continue
      # The file name of an option in front is no operand.
      if ((i >= 2)) && _tintlist_takes_file "${COMP_WORDS[i - 1]}" && [[ -z $ended ]]; then
        continue
      fi
      ((i >= 3)) && [[ ${COMP_WORDS[i - 1]} == = ]] && _tintlist_takes_file "${COMP_WORDS[i - 2]}" &&
        continue
      operands=$((operands + 1))
    elif [[ $word == -- ]]; then
      ended=1
    elif _tintlist_inplace "$word"; then
      inplace=1
    fi
  done

  # A file: behind an option that takes one (bash splits --in-place=FILE
  # at the "=" into three words), unless "--" ended the options, and
  # behind a redirection, which bash hands over as a word of its own.
  if [[ -z $ended && $cur == = ]] && _tintlist_takes_file "$prev"; then
    _tintlist_files ""
    return
  fi
  if [[ -z $ended ]] && { [[ $prev == = ]] && _tintlist_takes_file "$before" || _tintlist_takes_file "$prev"; } ||
    [[ $prev == '<' ]]; then
    _tintlist_files "$cur"
    return
  fi
  if [[ $prev == @(>|>>|>\|) ]]; then
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
    return
  fi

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
  # Without -i the programs take no file: none is offered.
  [[ -n $inplace ]] && _tintlist_files "$cur"
}

complete -F _tintlist tintlist-pic tintlist-78c10 tintlist-m16 tintlist-m8
