// The entries of the "[EXTENSIONS]" section, and which of them a merge
// drops or comments out. Most lines of a large section are looked at by
// these tests, so they are inline and compare byte by byte.
#ifndef TINTLIST_CORE_ENTRY_H
#define TINTLIST_CORE_ENTRY_H

#include <cstddef>
#include <string_view>

#include "core/letters.h"

// Whether a line begins with "ASM" or "ASI", in any letter case: an entry
// of an assembler, which is commented out unless it names this one.
inline bool isasmorasi(std::string_view line) {
  return line.size() >= 3 && upper(line[0]) == 'A' && upper(line[1]) == 'S' &&
         (upper(line[2]) == 'M' || upper(line[2]) == 'I');
}

// Whether `c` may stand in a name.
inline bool namechar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether an entry names assembler `ASxx`: ";For ASxx", or "ASM=ASxx" and
// "ASI=ASxx" in any letter case, commented out or not, the name whole.
inline bool namesthis(std::string_view line, std::string_view ASxx) {
  std::size_t at;  // where the name stands
  if (line.size() >= 5 && line[0] == ';' && line[1] == 'F' && line[2] == 'o' && line[3] == 'r' &&
      line[4] == ' ') {
    at = 5;
  } else {
    std::size_t semi = !line.empty() && line[0] == ';';
    std::string_view entry = line.substr(semi);
    if (entry.size() < 4 || entry[3] != '=' || !isasmorasi(entry)) return false;
    at = semi + 4;
  }
  if (line.size() - at < ASxx.size()) return false;
  for (std::size_t i = 0; i < ASxx.size(); i++)
    if (line[at + i] != ASxx[i]) return false;
  at += ASxx.size();
  return at == line.size() || !namechar(line[at]);
}

#endif
