// Letter case: only a to z and A to Z have one; every other byte is as it is.
#ifndef TINTLIST_CORE_LETTERS_H
#define TINTLIST_CORE_LETTERS_H

#include <cstddef>
#include <string_view>

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Equal over the whole length of both, a to z taken as equal to A to Z.
constexpr bool sameletters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); i++)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

#endif
