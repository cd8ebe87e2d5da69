// Long texts for runs that move more data than the tests should hold: a
// text is a list of parts, each a piece of text repeated some number of
// times, written out and compared piece by piece.
#ifndef TINTLIST_TESTS_STREAM_H
#define TINTLIST_TESTS_STREAM_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "helpers.h"

struct Part {
  std::string text;
  std::uint64_t times = 1;
};
using Script = std::vector<Part>;

std::uint64_t length(const Script& s);

// The bound on the peak resident memory of one run of a program, in KiB.
// Besides its code and libraries a program holds its two fixed 64 KiB
// buffers and, for an input that is a regular file, a window of a
// mebibyte of it: under 2 MiB in all when it is linked statically, about
// 3.5 MiB with shared libraries, whatever its input.
inline constexpr long peakbound = 6 << 10;

// Writes the whole text to `fd`; false when the reader went away first.
bool writescript(int fd, const Script& s);

// Compares the pieces of a text, as they come, with a script.
class Matcher {
 public:
  explicit Matcher(const Script& s) : script_(s) {}
  void take(std::string_view piece);
  // Every byte matched and the whole script came.
  bool matched() const { return !failed_ && part_ == script_.size(); }
  std::uint64_t seen() const { return seen_; }
  // Where the text went wrong, for a failure message.
  std::string report() const;

 private:
  void skipempty();
  const Script& script_;
  std::size_t part_ = 0, offset_ = 0;
  std::uint64_t rep_ = 0, seen_ = 0;
  bool failed_ = false;
  std::string want_, got_;  // a few bytes around the first difference
};

#endif
