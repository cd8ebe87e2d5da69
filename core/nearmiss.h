// Near misses: the line a user most likely meant where a merge cannot do
// what was meant. They are looked for after a run, in input read again
// from its start, so that a run pays nothing for them.
#ifndef TINTLIST_CORE_NEARMISS_H
#define TINTLIST_CORE_NEARMISS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/line.h"

struct NearMiss {
  std::uint64_t line = 0;  // its number, from 1; 0: there is none
  char text[64];           // its beginning
  std::size_t len = 0;
  std::string_view shown() const { return {text, len}; }
};

// Reads the input of `io` line by line, and writes nothing. Without an
// "[EXTENSIONS]" line (`merged` false): the first line that would be one
// but for its letter case, or the blanks (spaces, tabs) in front of it.
// In a merge: the first header of a section of assembler "AS" `suffix` (as
// the merge removes them behind the section) in front of the
// "[EXTENSIONS]" line, where the merge leaves it.
NearMiss nearmiss(Io& io, std::string_view suffix, bool merged);

// What a warning says of such a section, behind its line number and text.
inline constexpr std::string_view infront =
    "stands in front of [EXTENSIONS] and stays there: an INI reader that takes the first "
    "section of a name reads it instead of the new one";

#endif
