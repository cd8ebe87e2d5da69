// The scanner: the marks it finds are exactly those of the definition a
// byte at a time, whatever the buffer and marks, for the forms of marks
// that the passes look with and a lattice of the others, with each kind
// of vector instructions this build has, and so are the line feeds it
// counts in front of them, its loose marks and what it tells of them,
// reading nothing behind the window; and the end of a line is its first
// line feed or Ctrl-Z.
#include "core/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/pass.h"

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

// The forms of marks, numbered: the number of first bytes; which of them
// may have a byte further on (none, all, all but the first, the first
// alone); the bytes behind, the bare line feeds, whether lines with a
// first byte are rare, whether the line feeds are counted, whether the
// last first byte is in either letter case, whether the look gives the
// loose marks too, whether the first bytes are distinct and the bytes
// further on compared as they stand but behind a first byte in either
// letter case, as the entries' and the headers' marks are.
constexpr std::size_t forms = 4 * 4 * 2 * 2 * 2 * 2 * 2 * 2 * 2;
constexpr unsigned furthermasks(int firsts, std::size_t kind) {
  unsigned all = (1u << firsts) - 1;
  const unsigned masks[4] = {0, all, all & ~1u, 1};
  return masks[kind];
}
constexpr MarkForm formnumbered(std::size_t n) {
  int firsts = int(n & 3) + 1;
  unsigned anycase = (n & 256) != 0 ? 1u << (firsts - 1) : 0;
  bool distinct = (n & 1024) != 0;
  return {firsts,        furthermasks(firsts, n >> 2 & 3), (n & 16) != 0, (n & 32) != 0,
          (n & 64) != 0, (n & 128) != 0, anycase, (n & 512) != 0, distinct,
          distinct ? ~anycase & 15 : 0};
}

// The dimensions of a form, each a field of its number: the first bytes
// and those with a byte further on, four ways each, then the rest, two
// ways each.
constexpr int dimensions = 9;
constexpr std::size_t ways[dimensions] = {4, 4, 2, 2, 2, 2, 2, 2, 2};
constexpr std::size_t wayof(std::size_t n, int d) {
  return d < 2 ? n >> 2 * d & 3 : n >> (d + 2) & 1;
}

// Each three dimensions, and each way that a form may set them together,
// a bit of its own.
constexpr std::size_t threeways = [] {
  std::size_t n = 0;
  for (int a = 0; a < dimensions; a++)
    for (int b = a + 1; b < dimensions; b++)
      for (int c = b + 1; c < dimensions; c++) n += ways[a] * ways[b] * ways[c];
  return n;
}();
struct Setting {
  std::uint64_t word[(threeways + 63) / 64];
};

// Adds to s the ways that form n sets every three dimensions.
constexpr void add(Setting& s, std::size_t n) {
  std::size_t w[dimensions];
  for (int d = 0; d < dimensions; d++) w[d] = wayof(n, d);
  std::size_t bit = 0;
  for (int a = 0; a < dimensions; a++)
    for (int b = a + 1; b < dimensions; b++)
      for (int c = b + 1; c < dimensions; c++) {
        const std::size_t at = bit + (w[a] * ways[b] + w[b]) * ways[c] + w[c];
        s.word[at / 64] |= std::uint64_t(1) << at % 64;
        bit += ways[a] * ways[b] * ways[c];
      }
}

// The numbered forms that the finder is compiled for, beside those of the
// passes: a lattice in which any three dimensions are set together in
// every way, so that each dimension is set both ways against any two
// others. (Found by a greedy search, each next form one that sets the
// most of them in ways not yet set; the assertion checks it.)
constexpr std::size_t lattice[] = {
    7,    40,   59,   74,   113,  184,  211,  286,  302,  325,  541,  546,  612,  619,
    685,  757,  918,  924,  969,  991,  992,  1008, 1024, 1071, 1081, 1091, 1132, 1142,
    1419, 1428, 1478, 1490, 1533, 1701, 1742, 1843, 1880, 1921, 1978, 2039};
static_assert(
    [] {
      Setting set{};
      for (std::size_t n : lattice) {
        if (n >= forms) return false;
        add(set, n);
      }
      for (std::size_t bit = 0; bit < threeways; bit++)
        if (!(set.word[bit / 64] >> bit % 64 & 1)) return false;
      return true;
    }(),
    "the lattice is of numbered forms and sets any three dimensions in every way");

// The forms that the passes look with, from the functions the passes take
// them from, with their flags every way: with bare line feeds as marks
// and without, the entries', the headers' sought (of a section, or any),
// and those of the lines noted (with blanks or not, old sections or not);
// then those of the lattice.
constexpr std::size_t passforms = 2 * (1 + 2 + 4);
constexpr std::array<MarkForm, passforms + std::size(lattice)> tested = [] {
  std::array<MarkForm, passforms + std::size(lattice)> f{};
  std::size_t i = 0;
  for (bool barelf : {false, true}) {
    f[i++] = entryform(barelf);
    for (bool section : {false, true}) f[i++] = soughtform(section, barelf);
    for (bool blanks : {false, true})
      for (bool old : {false, true}) f[i++] = notingform(blanks, old, barelf);
  }
  for (std::size_t n : lattice) f[i++] = formnumbered(n);
  return f;
}();

// The finder compiled for each of them.
using Finder = std::vector<Found> (*)(const Marks&, const char*, Simd, std::mt19937&);
template <std::size_t... I>
constexpr std::array<Finder, sizeof...(I)> finders(std::index_sequence<I...>) {
  return {&found<tested[I]>...};
}
constexpr auto finder = finders(std::make_index_sequence<tested.size()>());

// The finders of the numbered forms that the tests below ask for by
// number, as they stand for a pass's marks; null for any other.
constexpr std::size_t bynumber[] = {96, 96 | 512, 486, 1318, 1660};
template <std::size_t... I>
constexpr std::array<Finder, sizeof...(I)> numberedfinders(std::index_sequence<I...>) {
  return {&found<formnumbered(bynumber[I])>...};
}
Finder numberedfinder(std::size_t n) {
  static constexpr auto finders = numberedfinders(std::make_index_sequence<std::size(bynumber)>());
  for (std::size_t i = 0; i < std::size(bynumber); i++)
    if (bynumber[i] == n) return finders[i];
  return nullptr;
}

// The bytes of the buffers: few kinds, so that line starts, marks,
// carriage returns and bytes further on meet often.
constexpr char alphabet[] = {'\n', '\n', '\r', '[', ';',    'A',  'a',    'x',
                             'S',  's',  'I',  'm', '\x1a', '\0', '\xff', '\xd3'};

// Marks of form f at random, from `start` on: its number of first bytes,
// one in either letter case where the form compares it so (mostly a small
// letter, which finds its capital too, now and then a capital, which
// finds nothing); for each first byte that may have one, now and then a
// byte further on, in either letter case unless the form compares it as
// it stands; the bytes behind and the bare line feeds as the form has
// them.
Marks marksof(const MarkForm& f, const char* start, std::mt19937& rng) {
  for (;;) {
    std::string firsts;
    while (firsts.size() < std::size_t(f.firsts)) firsts += alphabet[2 + rng() % 8];
    Marks m = linesbeginning(start, firsts, f.barelf);
    m.anycasefirst = f.anycase;
    for (int i = 0; i < f.firsts; i++)
      if (f.anycase >> i & 1) m.first[i] = "asmS"[rng() % 4];
    for (int i = 0; i < f.firsts; i++) {
      ByteAt& b = m.further[i];
      if (!(f.further >> i & 1) || rng() % 3 == 0) continue;
      b.offset = rng() % 9;
      b.anycase = !(f.exactfurther >> i & 1) && rng() % 2 == 0;
      b.byte = b.anycase ? "asmi"[rng() % 4] : alphabet[rng() % std::size(alphabet)];
    }
    if (f.behind) {
      m.checkbehind = true;
      m.behindat = rng() % 13;
      m.behind[0] = alphabet[rng() % std::size(alphabet)];
      m.behind[1] = alphabet[rng() % std::size(alphabet)];
    }
    // Drawn again where first bytes that must be distinct are not.
    if (hasform(m, f)) return m;
  }
}

class Scan : public testing::TestWithParam<Simd> {
 protected:
  void SetUp() override {
    if (!hassimd(GetParam())) GTEST_SKIP() << "this processor has no " << simdname(GetParam());
  }
};

TEST_P(Scan, FindsWhatTheDefinitionFinds) {
  // Every form tested in turn, on buffers of every length around one and
  // a few blocks, each exactly as long as its bytes, so that a look
  // outside them is caught where the build checks memory.
  std::mt19937 rng(18);
  for (int round = 0; round < 100 * int(tested.size()); round++) {
    std::size_t len = rng() % (round % 4 == 0 ? 400 : 150);
    auto text = std::make_unique<char[]>(len);
    // Most carriage returns in front of line feeds, as where line ends are CR LF.
    for (std::size_t i = 0; i < len; i++) {
      text[i] = alphabet[rng() % std::size(alphabet)];
      if (text[i] == '\r' && i + 1 < len && rng() % 2 == 0) text[++i] = '\n';
    }
    const char* start = text.get();
    const char* e = start + len;
    const std::size_t form = std::size_t(round) % tested.size();
    const Marks m = marksof(tested[form], start, rng);
    auto got = finder[form](m, e, GetParam(), rng);
    EXPECT_EQ(got, defined(m, e, tested[form].lines, got)) << "round " << round << " form " << form;
  }
}

#if defined(__unix__)
TEST_P(Scan, ReadsNothingBehindTheWindow) {
  // Windows of every length up to a few blocks, each ending where a page
  // ends, in front of a page that cannot be read: a look that reads one
  // byte behind the window faults. The marks of the entries (three first
  // bytes, bytes further on), also with the line feeds counted, and of a
  // section's header (one, a byte further on and the bytes behind); then
  // marks at random of every form tested.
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
      const Finder find = numberedfinder(form);
      ASSERT_NE(find, nullptr) << form;
      auto got = find(m, pageend, GetParam(), rng);
      EXPECT_EQ(got, defined(m, pageend, formnumbered(form).lines, got)) << len << " " << form;
    }
    for (std::size_t form = 0; form < tested.size(); form++) {
      const Marks m = marksof(tested[form], start, rng);
      auto got = finder[form](m, pageend, GetParam(), rng);
      EXPECT_EQ(got, defined(m, pageend, tested[form].lines, got)) << len << " tested " << form;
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
        const Finder find = numberedfinder(form);
        ASSERT_NE(find, nullptr) << form;
        auto got = find(m, e, GetParam(), rng);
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
