// The scanner: the marks it finds sixteen bytes at a look are exactly
// those of the definition a byte at a time, whatever the buffer and marks;
// and the end of a line is its first line feed or Ctrl-Z.
#include "core/scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The positions of the marks, as the scanner finds them one after the other.
template <bool Wide>
std::vector<std::size_t> found(const Marks& m, const char* e) {
  std::vector<std::size_t> at;
  Scanner<Wide> s(m, e);
  for (const char* p = m.start;; p++) {
    p = s.next(p);
    if (p == e) break;
    at.push_back(std::size_t(p - m.start));
  }
  return at;
}

// The positions of the marks by their definition.
std::vector<std::size_t> defined(const Marks& m, const char* e) {
  std::vector<std::size_t> at;
  for (const char* q = m.start; q < e; q++)
    if (ismark(m, q, e)) at.push_back(std::size_t(q - m.start));
  return at;
}

TEST(Scan, FindsWhatTheDefinitionFinds) {
  // Few kinds of byte, so that line starts, marks, carriage returns and
  // bytes further on meet often; buffers of every length around one and two blocks.
  const char alphabet[] = {'\n', '\n', '\r', '[', ';', 'A', 'a', 'x', 'S', 's', 'I', 'm', '\x1a', '\0', '\xff', '\xd3'};
  std::mt19937 rng(18);
  for (int round = 0; round < 4000; round++) {
    std::size_t len = rng() % 200;
    // The byte in front of the buffer is looked at by a block: it must be
    // there, and not count.
    std::string text(len + 1, '\n');
    for (std::size_t i = 1; i <= len; i++) text[i] = alphabet[rng() % std::size(alphabet)];
    const char* start = text.data() + 1;
    const char* e = start + len;
    std::string firsts;
    for (std::size_t n = 1 + rng() % 4; firsts.size() < n;) firsts += alphabet[2 + rng() % 8];
    Marks m = linesbeginning(start, firsts, rng() % 2 == 0);
    for (ByteAt& b : m.further) {
      if (rng() % 2 == 0) continue;
      b.offset = rng() % 8;
      b.anycase = rng() % 2 == 0;
      b.byte = b.anycase ? "asmi"[rng() % 4] : alphabet[rng() % std::size(alphabet)];
    }
    if (rng() % 2 == 0) {
      m.checkbehind = true;
      m.behindat = rng() % 12;
      m.behind[0] = alphabet[rng() % std::size(alphabet)];
      m.behind[1] = alphabet[rng() % std::size(alphabet)];
    }
    std::vector<std::size_t> want = defined(m, e);
    EXPECT_EQ(found<false>(m, e), want) << "round " << round;
    if constexpr (widescan) {
      EXPECT_EQ(found<true>(m, e), want) << "round " << round;
    }
  }
}

TEST(Scan, FirstLineEnd) {
  // A line feed or a Ctrl-Z, whichever comes first, at every offset of
  // every length around the block size.
  for (std::size_t len : {0, 1, 15, 16, 17, 31, 32, 33, 40, 100}) {
    for (std::size_t at = 0; at <= len; at++) {
      for (char end : {'\n', '\x1a'}) {
        std::string s(len, 'x');
        if (at < len) s[at] = end;
        // Another of either behind it changes nothing.
        if (at + 3 < len) s[at + 3] = end == '\n' ? '\x1a' : '\n';
        const char* p = findend(s.data(), s.data() + len);
        EXPECT_EQ(p ? std::size_t(p - s.data()) : len, at) << len << " " << at;
      }
    }
  }
}

}  // namespace
