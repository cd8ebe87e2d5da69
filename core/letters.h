// Letters and characters: only a to z and A to Z have a letter case, and
// every other byte is as it is; text is cut only between its UTF-8
// characters.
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

// How many bytes of `s` to keep to cut it at `n` bytes or less between
// UTF-8 characters: back over the continuation bytes (10xxxxxx) that would
// begin what is cut off.
constexpr std::size_t charsfit(std::string_view s, std::size_t n) {
  if (n >= s.size()) return s.size();
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) n--;
  return n;
}

#endif
