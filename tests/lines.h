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

// The lines between the line that holds `from` and the next `to` (or the
// end of `text`).
inline std::string between(const std::string& text, std::string_view from, std::string_view to) {
  std::size_t a = text.find(from);
  if (a == std::string::npos) return {};
  a = text.find('\n', a) + 1;
  std::size_t b = text.find(to, a);
  return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// The section whose header line is `header`: the header and its lines up
// to the next empty line or the end of `text`; empty when there is none.
inline std::string section(const std::string& text, std::string_view header) {
  std::size_t a = 0;
  for (;;) {
    std::size_t nl = text.find('\n', a);
    if (nl == std::string::npos) return {};
    if (std::string_view(text).substr(a, nl - a) == header) break;
    a = nl + 1;
  }
  std::size_t b = text.find("\n\n", a);
  return text.substr(a, b == std::string::npos ? std::string::npos : b + 1 - a);
}

#endif
