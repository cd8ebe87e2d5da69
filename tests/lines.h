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

// Counts the lines of `text` that end with `suffix`.
inline int count(const std::string& text, std::string_view suffix) {
  int n = 0;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    if (std::string_view(text).substr(start, nl - start).ends_with(suffix)) n++;
  return n;
}

#endif
