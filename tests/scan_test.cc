// The scanner: the marks it finds are exactly those of the definition a
// byte at a time, whatever the buffer and marks, with each kind of vector
// instructions this build has, and so are the line feeds it counts in
// front of them, its loose marks and what it tells of them, reading
// nothing behind the window; and the end of a line is its first line feed
// or Ctrl-Z.
#include "core/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

const char* simdname(Simd s) {
  switch (s) {
    case Simd::None:
      return "None";
    case Simd::Sse2:
      return "Sse2";
    case Simd::Avx2:
      return "Avx2";
    case Simd::Neon:
      return "Neon";
  }
  return "?";
}

// Where the scanner was asked, whether for a loose mark, the mark it
// found, where it counts them the line feeds in front of that mark, and
// for a loose mark whether it is a mark.
struct Found {
  std::size_t asked;
  bool loosely;
  std::size_t mark, lines;
  bool marked;
  bool operator==(const Found&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Found& f) {
  return o << "(" << f.asked << (f.loosely ? " loose " : " ") << f.mark << " " << f.lines << " "
           << f.marked << ")";
}

// The marks the scanner finds from each place where it is asked, one after
// the other: behind the mark before, or now and then some way further on,
// as a pass asks behind a line it drops. Each place asked comes in front
// of the mark found for it. Where the form gives loose marks, it is asked
// for a mark or a loose one at random, as a pass asks for the one or the
// other where it goes into a section that goes and out of it.
template <MarkForm F>
std::vector<Found> found(const Marks& m, const char* e, Simd simd, std::mt19937& rng) {
  std::vector<Found> at;
  Scanner<F> s(m, e, simd);
  for (const char* q = m.start; q < e;) {
    bool loosely = false, marked = false;
    const char* p;
    if constexpr (F.loose) loosely = rng() % 2 == 0;
    if constexpr (F.loose) {
      p = loosely ? s.nextloose(q) : s.next(q);
      if (loosely && p < e) marked = s.marked(p);
    } else {
      p = s.next(q);
    }
    std::size_t lines = 0;
    if constexpr (F.lines) lines = s.linesbefore(p);
    at.push_back({std::size_t(q - m.start), loosely, std::size_t(p - m.start), lines, marked});
    if (p == e) break;
    q = p + 1 + (rng() % 4 == 0 ? rng() % 100 : 0);
    if (q > e) q = e;
  }
  return at;
}

// The same by the definition.
std::vector<Found> defined(const Marks& m, const char* e, bool lines, const std::vector<Found>& asked) {
  std::vector<Found> at;
  const Marks loose = loosemarks(m);
  for (const Found& f : asked) {
    const char* p = m.start + f.asked;
    while (p < e && !ismark(f.loosely ? loose : m, p, e)) p++;
    at.push_back({f.asked, f.loosely, std::size_t(p - m.start),
                  lines ? std::size_t(std::count(m.start, p, '\n')) : 0,
                  f.loosely && p < e && ismark(m, p, e)});
  }
  return at;
}

// The forms of marks, numbered, and the finder compiled for each: the
// number of first bytes; which of them may have a byte further on (none,
// all, all but the first, the first alone); the bytes behind, the bare
// line feeds, whether lines with a first byte are rare, whether the line
// feeds are counted, whether the last first byte is in either letter case,
// whether the look gives the loose marks too: where lines with a first
// byte are rare and the line feeds are not counted, as a pass that drops
// sections looks (each such form compiles two looks, so the others are
// left out to keep this file's build short); whether the first bytes are
// distinct and the bytes further on compared as they stand but behind a
// first byte in either letter case, as the entries' and the headers' marks
// are: where the line feeds are not counted (the others left out for the
// same reason).
constexpr std::size_t forms = 4 * 4 * 2 * 2 * 2 * 2 * 2 * 2 * 2;
constexpr unsigned furthermasks(int firsts, std::size_t kind) {
  unsigned all = (1u << firsts) - 1;
  const unsigned masks[4] = {0, all, all & ~1u, 1};
  return masks[kind];
}
constexpr bool entrylike(std::size_t n) { return (n & 1024) != 0 && (n & 128) == 0; }
constexpr MarkForm formnumbered(std::size_t n) {
  int firsts = int(n & 3) + 1;
  unsigned anycase = (n & 256) != 0 ? 1u << (firsts - 1) : 0;
  return {firsts,         furthermasks(firsts, n >> 2 & 3), (n & 16) != 0, (n & 32) != 0,
          (n & 64) != 0,  (n & 128) != 0, anycase,
          (n & 512) != 0 && (n & 64) != 0 && (n & 128) == 0,
          entrylike(n),   entrylike(n) ? ~anycase & 15 : 0};
}
using Finder = std::vector<Found> (*)(const Marks&, const char*, Simd, std::mt19937&);
template <std::size_t N>
constexpr Finder finderof() {
  if constexpr (N < 1024 || entrylike(N))
    return &found<formnumbered(N)>;
  else
    return &found<formnumbered(N & 1023)>;  // the same form
}
template <std::size_t... N>
constexpr std::array<Finder, sizeof...(N)> finders(std::index_sequence<N...>) {
  return {finderof<N>()...};
}
constexpr auto finder = finders(std::make_index_sequence<forms>());

class Scan : public testing::TestWithParam<Simd> {
 protected:
  void SetUp() override {
    if (!hassimd(GetParam())) GTEST_SKIP() << "this processor has no " << simdname(GetParam());
  }
};

TEST_P(Scan, FindsWhatTheDefinitionFinds) {
  // Few kinds of byte, so that line starts, marks, carriage returns and
  // bytes further on meet often; buffers of every length around one and a
  // few blocks, each exactly as long as its bytes, so that a look outside
  // them is caught where the build checks memory.
  const char alphabet[] = {'\n', '\n', '\r', '[', ';',    'A',  'a',    'x',
                           'S',  's',  'I',  'm', '\x1a', '\0', '\xff', '\xd3'};
  std::mt19937 rng(18);
  for (int round = 0; round < 6000; round++) {
    std::size_t len = rng() % (round % 4 == 0 ? 400 : 150);
    auto text = std::make_unique<char[]>(len);
    // Most carriage returns in front of line feeds, as where line ends are CR LF.
    for (std::size_t i = 0; i < len; i++) {
      text[i] = alphabet[rng() % std::size(alphabet)];
      if (text[i] == '\r' && i + 1 < len && rng() % 2 == 0) text[++i] = '\n';
    }
    const char* start = text.get();
    const char* e = start + len;
    std::string firsts;
    for (std::size_t n = 1 + rng() % 4; firsts.size() < n;) firsts += alphabet[2 + rng() % 8];
    Marks m = linesbeginning(start, firsts, rng() % 2 == 0);
    // The last first byte now and then in either letter case: mostly a
    // small letter, which finds its capital too, now and then a capital,
    // which finds nothing.
    if (rng() % 2 == 0) {
      m.anycasefirst = 1u << (m.firstcount - 1);
      m.first[m.firstcount - 1] = "asmS"[rng() % 4];
    }
    for (ByteAt& b : m.further) {
      if (rng() % 3 == 0) continue;
      b.offset = rng() % 9;
      b.anycase = rng() % 2 == 0;
      b.byte = b.anycase ? "asmi"[rng() % 4] : alphabet[rng() % std::size(alphabet)];
    }
    // Half the time the bytes further on compared as they stand behind a
    // first byte that is, as the entries' marks have them.
    bool exact = rng() % 2 == 0;
    if (exact)
      for (int i = 0; i < m.firstcount; i++)
        if (!(m.anycasefirst >> i & 1)) m.further[i].anycase = false;
    if (rng() % 2 == 0) {
      m.checkbehind = true;
      m.behindat = rng() % 13;
      m.behind[0] = alphabet[rng() % std::size(alphabet)];
      m.behind[1] = alphabet[rng() % std::size(alphabet)];
    }
    // The form of the marks: the narrowest of those numbered that fits,
    // now and then a wider one.
    unsigned further = 0;
    for (int i = 0; i < m.firstcount; i++)
      if (m.further[i].offset != 0) further |= 1u << i;
    std::size_t kind = further == 0 ? 0 : further == 1 ? 3 : further & 1 ? 1 : 2;
    if (rng() % 4 == 0) kind = 1;
    std::size_t form = std::size_t(m.firstcount - 1) | kind << 2 | m.checkbehind * 16u |
                       m.barelf * 32u | (rng() % 2) * 64u | (rng() % 2) * 128u |
                       (m.anycasefirst != 0) * 256u | (rng() % 2) * 512u;
    // Half the time that form, where it fits: distinct first bytes, and
    // no byte further on in either letter case behind one that is not.
    if (rng() % 2 == 0 && hasform(m, formnumbered((form | 1024) & ~std::size_t(128))))
      form = (form | 1024) & ~std::size_t(128);
    ASSERT_TRUE(hasform(m, formnumbered(form)));
    auto got = finder[form](m, e, GetParam(), rng);
    EXPECT_EQ(got, defined(m, e, formnumbered(form).lines, got)) << "round " << round;
  }
}

#if defined(__unix__)
TEST_P(Scan, ReadsNothingBehindTheWindow) {
  // Windows of every length up to a few blocks, each ending where a page
  // ends, in front of a page that cannot be read: a look that reads one
  // byte behind the window faults. The marks of the entries (three first
  // bytes, bytes further on), also with the line feeds counted, and of a
  // section's header (one, a byte further on and the bytes behind).
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  void* map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  char* const pageend = static_cast<char*>(map) + page;
  ASSERT_EQ(mprotect(pageend, page, PROT_NONE), 0);
  const std::string text = ";ASM=x\nab\n[qq]\nAS\r\n\n;x\n[qqC\n\x1a";
  std::mt19937 rng(5);
  for (std::size_t len = 0; len <= 3 * 64 + 16; len++) {
    char* const start = pageend - len;
    for (std::size_t i = 0; i < len; i++) start[i] = text[(i * 7 + len) % text.size()];
    Marks entries = linesbeginning(start, ";[a", true);
    entries.further[0] = {5, 'x', false};
    entries.further[2] = {1, 's', true};
    entries.anycasefirst = 4;
    Marks header = linesbeginning(start, "[", true);
    header.further[0] = {2, 'q', false};
    header.checkbehind = true;
    header.behindat = 4;
    header.behind[0] = ']';
    header.behind[1] = 'C';
    const std::pair<Marks, std::size_t> cases[] = {{entries, 1318}, {entries, 486}, {header, 1660}};
    for (const auto& [m, form] : cases) {
      ASSERT_TRUE(hasform(m, formnumbered(form))) << form;
      auto got = finder[form](m, pageend, GetParam(), rng);
      EXPECT_EQ(got, defined(m, pageend, formnumbered(form).lines, got)) << len << " " << form;
    }
  }
  munmap(map, 2 * page);
}
#endif

TEST_P(Scan, FirstByteThatCannotShareTheLookUp) {
  // A lone first byte is told from a Ctrl-Z by its last four bits where
  // bare line feeds are marks: one with a Ctrl-Z's last four bits, or not
  // below 0x80, is found all the same, and so is a Ctrl-Z, in blocks with
  // bare line feeds, carriage returns and line starts among them.
  const std::string text =
      ":a\r\nJ\n*b\r\n\xd3x\n\x1a:\r\n\x9a\n\xd3\r\n\nZ:\r\n\x1a\n:*J\xd3\r\n";
  std::mt19937 rng(3);
  for (const char first : {':', 'J', '*', '\xd3', '\x9a', '['}) {
    for (std::size_t len : {std::size_t(63), std::size_t(200), std::size_t(517)}) {
      std::string buf;
      for (std::size_t i = 0; i < len; i++) buf += text[(i * 5 + len) % text.size()];
      const char* start = buf.data();
      const char* e = start + buf.size();
      Marks m = linesbeginning(start, std::string_view(&first, 1), true);
      for (std::size_t form : {std::size_t(96), std::size_t(96 | 512)}) {
        ASSERT_TRUE(hasform(m, formnumbered(form))) << form;
        auto got = finder[form](m, e, GetParam(), rng);
        EXPECT_EQ(got, defined(m, e, false, got)) << int(first) << " " << len << " " << form;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Simd, Scan, testing::ValuesIn(builtsimd),
                         [](const testing::TestParamInfo<Simd>& i) { return simdname(i.param); });

TEST(ScanSimd, WidestIsTheProcessors) {
  EXPECT_TRUE(hassimd(widestsimd));
  for (Simd s : builtsimd) {
    if (hassimd(s)) {
      EXPECT_GE(int(widestsimd), int(s)) << simdname(s);
    }
  }
}

TEST(ScanEnd, FirstLineEnd) {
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
