// What the tests share: DOS text, a shell command's output, and comparisons
// of long texts.
#ifndef TINTLIST_TESTS_HELPERS_H
#define TINTLIST_TESTS_HELPERS_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

// DOS text: every line feed of `lf` behind a carriage return.
inline std::string dos(std::string_view lf) {
  std::string s;
  for (char c : lf) {
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

// A piece of text as a quoted literal, for failure messages.
inline std::string shown(std::string_view s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    if (c == '\n') r += "\\n";
    else if (c == '\r') r += "\\r";
    else if (c >= 32 && c < 127 && c != '\\' && c != '"') r += char(c);
    else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      r += b;
    }
  }
  return r + "\"";
}

// The output of a shell command line.
inline std::string shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Compares long texts byte by byte, without printing them whole: where
// they differ, a few bytes of each.
inline testing::AssertionResult samebytes(const std::string& got, const std::string& want) {
  if (got == want) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) at++;
  return testing::AssertionFailure() << got.size() << " bytes, expected " << want.size()
                                     << "; at byte " << at << ": expected "
                                     << shown(want.substr(at, 40)) << ", got "
                                     << shown(got.substr(at, 40));
}

#endif
