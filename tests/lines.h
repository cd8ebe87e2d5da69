#ifndef TINTLIST_TESTS_LINES_H
#define TINTLIST_TESTS_LINES_H

#include <initializer_list>
#include <string>
#include <string_view>

// Joins lines, each followed by `eol`.
inline std::string lines(std::initializer_list<std::string_view> ls, std::string_view eol = "\n") {
  std::string s;
  for (std::string_view l : ls) {
    s += l;
    s += eol;
  }
  return s;
}

#endif
