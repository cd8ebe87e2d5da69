#include "core/copyto.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "inprocess.h"

namespace {

struct Copied {
  std::string out;
  std::optional<std::string> found;  // the head of the line found
  std::string rest;                  // what a copy of the rest of the input gives
};

Copied copy(std::string_view input, std::string_view pattern, Follows follows = Follows::Anything,
            bool terminal = false, std::size_t chunk = 0) {
  InMemory m(input, {.chunk = chunk, .terminal = terminal});
  Io& io = *m.io;
  Copied c;
  InFront seen;
  if (copyto(io, {pattern, follows}, {}, seen)) {
    c.found = std::string(linehead(io));
    linedrop(io);
  }
  ioflush(io);
  std::size_t before = m.text.size();
  while (linenext(io)) linecopy(io);
  ioflush(io);
  c.rest = m.text.substr(before);
  c.out = m.text.substr(0, before);
  return c;
}

TEST(Copyto, CopiesUpToThePattern) {
  struct Case {
    const char* what;
    const char* in;
    const char* out;
    std::optional<std::string> found;
    const char* rest;
  };
  const Case cases[] = {
      {"empty input", "", "", std::nullopt, ""},
      {"first line sought", "[EXTENSIONS]\nA=1\n", "", "[EXTENSIONS]", "A=1\n"},
      {"lines in front copied", "a\nb\n[EXTENSIONS]\nc\n", "a\nb\n", "[EXTENSIONS]", "c\n"},
      {"empty lines in front of it dropped", "a\n\n\n[EXTENSIONS]\n", "a\n", "[EXTENSIONS]", ""},
      {"empty lines between kept", "a\n\n\nb\n[EXTENSIONS]\n", "a\n\n\nb\n", "[EXTENSIONS]", ""},
      {"empty lines at the end dropped", "a\n\n\n", "a\n", std::nullopt, ""},
      {"blank line is not empty", "a\n \n[EXTENSIONS]\n", "a\n \n", "[EXTENSIONS]", ""},
      {"letter case counts", "[extensions]\n", "[extensions]\n", std::nullopt, ""},
      {"anchored at the start", " [EXTENSIONS]\n", " [EXTENSIONS]\n", std::nullopt, ""},
      {"a line that goes on is found", "[EXTENSIONS] old\n", "", "[EXTENSIONS] old", ""},
      {"last line without line end", "a\nb", "a\nb\n", std::nullopt, ""},
      {"found line without line end", "a\n[EXTENSIONS]", "a\n", "[EXTENSIONS]", ""},
      // A byte-order mark does not hide what the first line begins with;
      // on any later line it is part of the line.
      {"byte-order mark first", "\xEF\xBB\xBF[EXTENSIONS]\nc\n", "", "\xEF\xBB\xBF[EXTENSIONS]", "c\n"},
      {"byte-order mark on a later line", "a\n\xEF\xBB\xBF[EXTENSIONS]\n",
       "a\n\xEF\xBB\xBF[EXTENSIONS]\n", std::nullopt, ""},
      {"byte-order mark on a later line, first one empty", "\xEF\xBB\xBF\n\xEF\xBB\xBF[EXTENSIONS]\n",
       "\xEF\xBB\xBF\n\xEF\xBB\xBF[EXTENSIONS]\n", std::nullopt, ""},
  };
  // Read a byte at a time, every line is looked at line by line; read
  // whole, the fast way passes plain lines.
  for (const Case& c : cases) {
    for (std::size_t chunk : {0, 1}) {
      Copied got = copy(c.in, "[EXTENSIONS]", Follows::Anything, false, chunk);
      EXPECT_EQ(got.out, c.out) << c.what << ", chunk " << chunk;
      EXPECT_EQ(got.found, c.found) << c.what << ", chunk " << chunk;
      EXPECT_EQ(got.rest, c.rest) << c.what << ", chunk " << chunk;
    }
  }
}

TEST(Copyto, WholeLinesAreTestedOnlyAtTheirBeginning) {
  // A line of exactly 254 characters is an ordinary line.
  std::string l254(254, 'a');
  Copied got = copy(l254 + "\n[EXTENSIONS]\n", "[EXTENSIONS]");
  EXPECT_EQ(got.out, l254 + "\n");
  EXPECT_EQ(got.found, "[EXTENSIONS]");
  // A later part of a long line is never found, however long the line.
  for (std::size_t len : {254u, 300u, 70000u, 200000u}) {
    std::string line = std::string(len, 'x') + "[EXTENSIONS]\n";
    got = copy(line, "[EXTENSIONS]");
    EXPECT_EQ(got.out, line) << len;
    EXPECT_EQ(got.found, std::nullopt) << len;
  }
}

TEST(Copyto, SectionMatchNeedsTheWholeName) {
  const char* in = "[AS74X]\n[AS74CONFIGX]\n[AS7]\n[AS74CONFIG]\n";
  Copied got = copy(in, "[AS74", Follows::SectionEnd);
  EXPECT_EQ(got.out, "[AS74X]\n[AS74CONFIGX]\n[AS7]\n");
  EXPECT_EQ(got.found, "[AS74CONFIG]");
  EXPECT_EQ(copy("x\n[AS74] old\n", "[AS74", Follows::SectionEnd).found, "[AS74] old");
}

TEST(Copyto, TerminalIsNeverRead) {
  Copied got = copy("a\n[EXTENSIONS]\n", "[EXTENSIONS]", Follows::Anything, true);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.found, std::nullopt);
}

TEST(Copyto, HeldLineComesFirst) {
  InMemory m("b\n[AS74]\nc\n");
  Io& io = *m.io;
  const HeaderPattern old = {"[AS74", Follows::SectionEnd};
  InFront seen;
  ASSERT_TRUE(linenext(io));  // "b" held: written, not found
  linehold(io);
  ASSERT_TRUE(copyto(io, old, {}, seen));
  EXPECT_EQ(linehead(io), "[AS74]");
  // Held and sought: found again without reading.
  linehold(io);
  ASSERT_TRUE(copyto(io, old, {}, seen));
  linedrop(io);
  EXPECT_FALSE(copyto(io, old, {}, seen));
  ioflush(io);
  EXPECT_EQ(m.text, "b\nc\n");
}

// What copywithout writes, and the sections it counts as dropped.
struct Without {
  std::string out;
  std::uint64_t removed;
};

Without without(std::string_view input, const HeaderPattern& old, const MemOptions& o) {
  InMemory m(input, o);
  Without w;
  w.removed = copywithout(*m.io, old);
  ioflush(*m.io);
  w.out = m.text;
  return w;
}

// Sections that go, of patterns shorter than a word, a word long and
// longer, among headers that differ from theirs in one byte anywhere, one
// after the other or with lines and empty lines between: the fast way
// drops what the line-by-line way drops, whatever the line ends.
TEST(Copyto, WithoutDropsWhatTheLineByLineWayDrops) {
  const HeaderPattern olds[] = {
      {"[AS74", Follows::SectionEnd},
      {"[ASPIC7X", Follows::SectionEnd},
      {"[ASPIC7XYZ", Follows::SectionEnd},
      {"[ASPIC7XYZ", Follows::Anything},
  };
  for (const HeaderPattern& old : olds) {
    const std::string p(old.pattern);
    std::vector<std::string> kinds = {p + "]", p + "CONFIG]", p + "X]", p + "CONFIGX]", p,
                                      "[S]",   "A=1",         "",       "\x1a"};
    for (std::size_t at = 1; at < p.size(); at++) {
      std::string near = p + "]";
      near[at] = near[at] == 'x' ? 'y' : 'x';
      kinds.push_back(near);
    }
    for (unsigned seed = 1; seed <= 6; seed++) {
      for (bool crlf : {false, true}) {
        std::mt19937 rng(seed);
        std::string in;
        while (in.size() < 20000) {
          const std::string& kind = kinds[rng() % kinds.size()];
          // A Ctrl-Z now and then, far on: input ends there.
          if (kind == "\x1a") {
            if (rng() % 8 == 0 && in.size() > 15000) in += '\x1a';
            continue;
          }
          in += kind;
          in += crlf != (rng() % 8 == 0) ? "\r\n" : "\n";
        }
        const Without slow = without(in, old, {.chunk = 1});
        EXPECT_GT(slow.removed, 0u) << p << seed << crlf;
        // Looked at where it is, and in windows that end anywhere.
        for (const MemOptions& o : {MemOptions{.mapped = true}, MemOptions{.chunk = 4093}}) {
          const Without fast = without(in, old, o);
          EXPECT_EQ(fast.removed, slow.removed) << p << seed << crlf << o.mapped;
          EXPECT_TRUE(fast.out == slow.out) << p << seed << crlf << o.mapped;
        }
      }
    }
  }
}

}  // namespace
