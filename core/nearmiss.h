// Near misses: the lines in front of the line that copyto looks for which
// a warning names, as the copy meets them. A line that would be the one
// sought but for its letter case or the blanks in front of it is most
// likely the one meant; one that differs in letter case alone, and the
// header of an old section, stand in front of it where an INI reader that
// takes the first section of a name reads them instead.
#ifndef TINTLIST_CORE_NEARMISS_H
#define TINTLIST_CORE_NEARMISS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/match.h"

// A line as a warning quotes it: its number, and its text with a run of
// blanks in front shortened and a long rest cut, each marked "…" (three
// bytes in UTF-8).
inline constexpr std::size_t quotedblanks = 4, quotedbytes = 64;
struct Quote {
  std::uint64_t line = 0;  // from 1; 0: there is none
  char text[quotedblanks + 3 + quotedbytes + 3];
  std::size_t len = 0;
  std::string_view shown() const { return {text, len}; }
};

// Quotes `head`, the content of line number `line`: of the blanks (spaces,
// tabs) in front, the first four and "…" where there are more; of the rest,
// the first 64 bytes, cut between UTF-8 characters and marked "…", where
// there is more.
void quote(Quote& q, std::uint64_t line, std::string_view head);

// What a line in front of the one sought is to the warnings.
enum class Near {
  None,       // a line like any other
  Sought,     // the line sought itself
  OtherCase,  // the line sought, in other letter case
  Blanks,     // the line sought, in any letter case, behind blanks
  Old,        // the header of a section `old`
};

// What line `head` is, for the line sought `s` and the sections `old` (none
// when its pattern is empty). On the first line of the input (`first`) a
// byte-order mark is not part of what the line begins with.
Near nearness(std::string_view head, const HeaderPattern& s, const HeaderPattern& old, bool first);

// How many blanks (spaces, tabs) `head` begins with.
std::size_t blanksinfront(std::string_view head);

// What copyto notes of the lines in front of the one it finds: how many
// it copied, and the first line of each kind that a warning names.
struct InFront {
  std::uint64_t lines = 0;
  Quote meant;      // the line sought but for letter case or blanks in front
  Quote othercase;  // the line sought in other letter case
  Quote old;        // a header of a section `old`
};

// Whether a line of kind `n` is yet to be noted.
bool wanted(const InFront& f, Near n);

// Notes line number `line`, `head`, of kind `n`, where it is the first of
// its kind.
void note(InFront& f, Near n, std::string_view head, std::uint64_t line);

#endif
