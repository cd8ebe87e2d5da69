#include "core/copyto.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/memio.h"

namespace {

struct Copied {
  std::string out;
  std::optional<std::string> found;  // the head of the line found
  std::string rest;                  // what a copy of the rest of the input gives
};

Copied copy(std::string_view input, std::string_view pattern, Match type = Match::Prefix,
            bool terminal = false) {
  MemIn in{input};
  Copied c;
  MemOut out{&c.out};
  auto io = std::make_unique<Io>();
  ioinit(*io, memsource(in, terminal), memsink(out));
  if (copyto(*io, pattern, type)) {
    c.found = std::string(linehead(*io));
    linedrop(*io);
  }
  ioflush(*io);
  std::size_t before = c.out.size();
  while (linenext(*io)) linecopy(*io);
  ioflush(*io);
  c.rest = c.out.substr(before);
  c.out.resize(before);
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
  };
  for (const Case& c : cases) {
    Copied got = copy(c.in, "[EXTENSIONS]");
    EXPECT_EQ(got.out, c.out) << c.what;
    EXPECT_EQ(got.found, c.found) << c.what;
    EXPECT_EQ(got.rest, c.rest) << c.what;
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
  Copied got = copy(in, "[AS74", Match::Section);
  EXPECT_EQ(got.out, "[AS74X]\n[AS74CONFIGX]\n[AS7]\n");
  EXPECT_EQ(got.found, "[AS74CONFIG]");
  EXPECT_EQ(copy("x\n[AS74] old\n", "[AS74", Match::Section).found, "[AS74] old");
}

TEST(Copyto, TerminalIsNeverRead) {
  Copied got = copy("a\n[EXTENSIONS]\n", "[EXTENSIONS]", Match::Prefix, true);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.found, std::nullopt);
}

TEST(Copyto, HandedOverLineComesFirst) {
  MemIn in{"b\n[AS74]\nc\n"};
  std::string text;
  MemOut out{&text};
  auto io = std::make_unique<Io>();
  ioinit(*io, memsource(in), memsink(out));
  ASSERT_TRUE(linenext(*io));  // "b" in hand: written, not found
  ASSERT_TRUE(copyto(*io, "[AS74", Match::Section, true));
  EXPECT_EQ(linehead(*io), "[AS74]");
  // In hand and matching: found again without reading.
  ASSERT_TRUE(copyto(*io, "[AS74", Match::Section, true));
  linedrop(*io);
  EXPECT_FALSE(copyto(*io, "[AS74", Match::Section));
  ioflush(*io);
  EXPECT_EQ(text, "b\nc\n");
}

}  // namespace
