// The benchmark's generator: every shape is as long as asked, ends with a
// line end, holds an "[EXTENSIONS]" line and is the same for the same seed;
// the shapes the README's table was measured on keep their bytes; and
// each shape that isolates an event holds that event as densely as it
// says, for each program, and the others not at all.
#include "bench/genini.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bench/events.h"

namespace {

std::string make(Shape shape, std::uint64_t size, std::uint64_t seed = 1, bool crlf = false) {
  GenOptions opt;
  opt.shape = shape;
  opt.size = size;
  opt.seed = seed;
  opt.crlf = crlf;
  return generated(opt);
}

std::vector<EventCounts> events(const std::string& text) {
  EventCounter c;
  c.feed(text.data(), text.size());
  c.finish();
  std::vector<EventCounts> v;
  for (int a = 0; a < nassemblers; a++) v.push_back(c.counts(a));
  return v;
}

// The lines of `text`, each without its line feed.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> v;
  while (!text.empty()) {
    std::size_t lf = text.find('\n');
    v.push_back(text.substr(0, lf));
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  }
  return v;
}

// The bytes in every event of kind `e`, for each assembler, as the text
// has them: between `lo` and `hi`.
void expectdensity(const std::string& text, Event e, double lo, double hi) {
  for (int a = 0; a < nassemblers; a++) {
    const EventCounts c = events(text)[a];
    ASSERT_GT(c[e], 0u) << eventnames[int(e)] << " for " << eventassembler(a);
    double every = double(text.size()) / double(c[e]);
    EXPECT_GE(every, lo) << eventnames[int(e)] << " for " << eventassembler(a);
    EXPECT_LE(every, hi) << eventnames[int(e)] << " for " << eventassembler(a);
  }
}

// No event of the kinds in `kinds` for any assembler.
void expectnone(const std::string& text, unsigned kinds) {
  std::vector<EventCounts> v = events(text);
  for (int a = 0; a < nassemblers; a++)
    for (int e = 0; e < nevents; e++)
      if (kinds & 1u << e) {
        EXPECT_EQ(v[a].n[e], 0u) << eventnames[e] << " for " << eventassembler(a);
      }
}

const ShapeName& named(Shape shape) {
  for (const ShapeName& s : shapes)
    if (s.shape == shape) return s;
  throw std::invalid_argument("no such shape");
}

TEST(Gen, EveryShapeAsLongAsAskedEndingWithALineEnd) {
  std::set<std::string> names;
  for (const ShapeName& s : shapes) {
    SCOPED_TRACE(s.name);
    EXPECT_TRUE(names.insert(s.name).second) << "two shapes of one name";
    Shape found;
    ASSERT_TRUE(shapenamed(s.name, &found));
    EXPECT_EQ(found, s.shape);
    for (std::uint64_t size : {1ull, 2ull, 1000ull, (64ull << 10) + 3}) {
      for (bool crlf : {false, true}) {
        std::string text = make(s.shape, size, 3, crlf);
        ASSERT_EQ(text.size(), size);
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(make(s.shape, size, 3, crlf), text) << "the same seed gave other bytes";
        if (size > 1000) {
          EXPECT_TRUE(text.find("\n[EXTENSIONS]") != std::string::npos ||
                      text.starts_with("[EXTENSIONS]"));
        }
      }
    }
  }
  Shape none;
  EXPECT_FALSE(shapenamed("Realistic", &none));
}

// FNV-1a, 64 bits.
std::uint64_t fingerprint(std::string_view s) {
  std::uint64_t h = 0xcbf29ce484222325u;
  for (char c : s) h = (h ^ std::uint8_t(c)) * 0x100000001b3u;
  return h;
}

TEST(Gen, ShapesMeasuredBeforeKeepTheirBytes) {
  // The table of the README was measured on these; a change of one of
  // them makes those figures stale.
  const struct {
    Shape shape;
    std::uint64_t lf, crlf;  // of 100 KiB, seed 1, without and with --crlf
  } kept[] = {
      {Shape::realistic, 0xce0f9e0efc9a9eeau, 0xd23d13463b7ba631u},
      {Shape::crlf, 0xd23d13463b7ba631u, 0xd23d13463b7ba631u},
      {Shape::removal, 0x19fe23c0b077f30au, 0xeca0aa8aa2315169u},
      {Shape::headers, 0x4096ef57c2f3ca4fu, 0xb1cc5564b93b9965u},
      {Shape::extensions, 0x725d27168929cb41u, 0x592c9f755a4ee1b7u},
      {Shape::mixedcrlf, 0x445351954eeb33f4u, 0x445351954eeb33f4u},
      {Shape::mixedlf, 0x3e0770ef074f9b3cu, 0x3e0770ef074f9b3cu},
      {Shape::onebyte, 0xd9023c7ad33dfb0cu, 0x325546b5614a1173u},
      {Shape::emptyruns, 0x3905dbcad51986e5u, 0x407c8bb77d5ab457u},
  };
  for (const auto& k : kept) {
    SCOPED_TRACE(named(k.shape).name);
    EXPECT_EQ(fingerprint(make(k.shape, 100 << 10)), k.lf);
    EXPECT_EQ(fingerprint(make(k.shape, 100 << 10, 1, true)), k.crlf);
  }
}

constexpr std::uint64_t mib = 1 << 20;

TEST(Gen, CommentedALineToCommentOutInEvery30Bytes) {
  std::string text = make(Shape::commented, mib);
  expectdensity(text, Event::commented, 26, 34);
  // Entries of assemblers that none of the programs serves: the same
  // lines are commented out for every program.
  for (const EventCounts& c : events(text)) EXPECT_EQ(c[Event::commented], events(text)[0][Event::commented]);
  expectnone(text, eventbit(Event::barelf) | eventbit(Event::dropped) | eventbit(Event::headers));
  // All of it one "[EXTENSIONS]" section.
  std::vector<std::string_view> ls = lines(text);
  ASSERT_TRUE(ls[0].starts_with("[EXTENSIONS]"));
  for (std::size_t i = 1; i < ls.size(); i++) ASSERT_FALSE(ls[i].starts_with("[")) << ls[i];
}

TEST(Gen, BareLfAtTheEndOfEveryOtherLine) {
  std::string text = make(Shape::barelf, mib);
  std::vector<std::string_view> ls = lines(text);
  std::uint64_t bare = 0;
  for (std::size_t i = 0; i < ls.size(); i++) {
    bool crlf = ls[i].ends_with('\r');
    EXPECT_EQ(crlf, i % 2 == 0) << "line " << i + 1 << ": " << ls[i];
    bare += !crlf;
  }
  ASSERT_TRUE(ls[0].starts_with("[EXTENSIONS]"));
  // Every bare line feed is an event: each ends a plain line.
  for (const EventCounts& c : events(text)) EXPECT_EQ(c[Event::barelf], bare);
  expectnone(text, allevents & ~eventbit(Event::barelf) & ~eventbit(Event::headers));
  // Half in the "[EXTENSIONS]" section, half behind the one header
  // that ends it.
  std::size_t second = text.find("\n[");
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(text.find("\n[", second + 1), std::string::npos);
  EXPECT_NEAR(double(second) / double(text.size()), 0.5, 0.01);
}

TEST(Gen, DroppedEachProgramsOldSectionInEvery15BytesAProgram) {
  std::string text = make(Shape::dropped, mib);
  expectdensity(text, Event::dropped, 13.75 * nassemblers, 17 * nassemblers);
  expectnone(text, eventbit(Event::commented) | eventbit(Event::barelf) | eventbit(Event::firstbytes));
  // Of the sections of the others, each program passes all headers but
  // one, which ends its own section (or all, where its own section ends
  // one order and begins the next): with four programs, two of three.
  const std::uint64_t passed = nassemblers - 2;
  for (const EventCounts& c : events(text)) {
    EXPECT_GE(c[Event::headers], passed * c[Event::dropped] - 1);
    EXPECT_LE(double(c[Event::headers]), (double(passed) + 0.15) * double(c[Event::dropped]));
  }
}

TEST(Gen, NoHeadersBehindExtensionsButRunsOfPlainAndEmptyLines) {
  std::string text = make(Shape::noheaders, mib);
  expectnone(text, allevents);
  std::vector<std::string_view> ls = lines(text);
  ASSERT_TRUE(ls[0].starts_with("[EXTENSIONS]"));
  std::uint64_t empty = 0, runs = 0, longest = 0, run = 0;
  for (std::size_t i = 1; i < ls.size(); i++) {
    if (ls[i].empty()) {
      empty++;
      run++;
      longest = std::max(longest, run);
      continue;
    }
    runs += run > 0;
    run = 0;
    // Nothing that a merge looks at.
    EXPECT_TRUE(ls[i][0] != '[' && ls[i][0] != ';' && ls[i][0] != 'A' && ls[i][0] != 'a') << ls[i];
  }
  EXPECT_GT(runs, 100u);
  EXPECT_GT(longest, 100u);
  EXPECT_GT(ls.size() - 1 - empty, empty / 10);
}

TEST(Gen, FirstBytesOnEveryLineNoneNeedingADecision) {
  std::string text = make(Shape::firstbytes, mib);
  std::vector<std::string_view> ls = lines(text);
  ASSERT_TRUE(ls[0].starts_with("[EXTENSIONS]"));
  std::uint64_t headers = 0;
  for (std::size_t i = 1; i < ls.size(); i++) {
    ASSERT_FALSE(ls[i].empty());
    char c = ls[i][0];
    EXPECT_TRUE(c == '[' || c == ';' || c == 'A' || c == 'a') << ls[i];
    headers += c == '[';
  }
  expectnone(text, eventbit(Event::commented) | eventbit(Event::barelf) | eventbit(Event::dropped));
  for (const EventCounts& c : events(text)) {
    // Every line but the first and the header that ends the section.
    EXPECT_EQ(c[Event::firstbytes] + c[Event::headers], ls.size() - 2);
    EXPECT_EQ(c[Event::headers], headers - 1);
    EXPECT_NEAR(double(c[Event::firstbytes]) / double(ls.size()), 0.27, 0.1);
  }
}

TEST(Gen, RandomEveryEventAtDensitiesOfItsSeed) {
  // Over a few seeds, every kind of event comes, at densities that differ
  // from seed to seed; the line ends are LF for some, CR LF for others.
  std::set<std::vector<std::uint64_t>> seen;
  std::uint64_t least[nevents], most[nevents];
  std::fill(least, least + nevents, UINT64_MAX);
  std::fill(most, most + nevents, 0);
  int crlf = 0;
  const int seeds = 8;
  for (int seed = 1; seed <= seeds; seed++) {
    std::string text = make(Shape::random, mib, std::uint64_t(seed));
    crlf += text.find("\r\n") < text.find('\n');
    EventCounts c = events(text)[0];
    seen.insert(std::vector<std::uint64_t>(c.n, c.n + nevents));
    for (int e = 0; e < nevents; e++) {
      least[e] = std::min(least[e], c.n[e]);
      most[e] = std::max(most[e], c.n[e]);
    }
  }
  EXPECT_EQ(seen.size(), std::size_t(seeds));
  EXPECT_GT(crlf, 0);
  EXPECT_LT(crlf, seeds);
  for (int e = 0; e < nevents; e++) {
    SCOPED_TRACE(eventnames[e]);
    EXPECT_GT(most[e], 300u);
    EXPECT_GT(most[e], 2 * least[e]);
  }
  EXPECT_EQ(named(Shape::random).events, allevents);
}

}  // namespace
