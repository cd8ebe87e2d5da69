// Near misses: what a line in front of the one sought is to the warnings,
// how a warning quotes it, and that a run notes the first of each kind with
// its number, whether the lines pass the fast way or one by one.
#include "core/nearmiss.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "inprocess.h"
#include "profiles/m8/m8.h"

namespace {

const HeaderPattern extensions = {"[EXTENSIONS]", Follows::Anything};
const HeaderPattern old74 = {"[AS74", Follows::SectionEnd};

TEST(NearMiss, WhatALineIs) {
  struct Case {
    const char* head;
    bool first;
    Near want;
  };
  const Case cases[] = {
      {"[EXTENSIONS]", false, Near::Sought},
      {"[EXTENSIONS] old", false, Near::Sought},
      {"\xEF\xBB\xBF[EXTENSIONS]", true, Near::Sought},
      {"\xEF\xBB\xBF[EXTENSIONS]", false, Near::None},
      {"[Extensions]", false, Near::OtherCase},
      {"[extensions] x", false, Near::OtherCase},
      {"\xEF\xBB\xBF[extensions]", true, Near::OtherCase},
      {" [EXTENSIONS]", false, Near::Blanks},
      {"\t \t[extensions] x", false, Near::Blanks},
      {"[AS74]", false, Near::Old},
      {"[AS74CONFIG] x", false, Near::Old},
      {"\xEF\xBB\xBF[AS74]", true, Near::Old},
      {"[as74]", false, Near::None},
      {"[AS741]", false, Near::None},
      {"[AS74CONFIG", false, Near::None},
      {"[EXTENSION]", false, Near::None},
      {"[ EXTENSIONS]", false, Near::None},
      {"EXTENSIONS", false, Near::None},
      {"    ", false, Near::None},
      {"", false, Near::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nearness(c.head, extensions, old74, c.first), c.want) << c.head;
    // Without old sections, none is one.
    EXPECT_EQ(nearness(c.head, extensions, {}, c.first), c.want == Near::Old ? Near::None : c.want)
        << c.head;
  }
}

TEST(NearMiss, QuotedShortenedBetweenCharacters) {
  const std::string e = "\xE2\x80\xA6";  // "…"
  const std::string x51(51, 'x');
  struct Case {
    std::string head;
    std::string shown;
  };
  const Case cases[] = {
      {"[Extensions]", "[Extensions]"},
      {"    [Extensions]", "    [Extensions]"},
      {"\t \t[x", "\t \t[x"},
      // More blanks than four: four and the mark.
      {std::string(64, ' ') + "[EXTENSIONS]", "    " + e + "[EXTENSIONS]"},
      {"     ", "    " + e},
      // 64 bytes behind the blanks, and the mark; a character that the
      // cut would split stays whole, or goes whole.
      {std::string(64, 'a'), std::string(64, 'a')},
      {std::string(65, 'a'), std::string(64, 'a') + e},
      {"[Extensions]" + x51 + "\xC3\xA9z", "[Extensions]" + x51 + e},
      {"[Extensions]" + x51 + "z\xC3\xA9", "[Extensions]" + x51 + "z" + e},
      {"  [Extensions]" + x51 + "\xE2\x82\xAC", "  [Extensions]" + x51 + e},
  };
  for (const Case& c : cases) {
    Quote q;
    quote(q, 7, c.head);
    EXPECT_EQ(q.line, 7u);
    EXPECT_EQ(q.shown(), c.shown) << c.head;
  }
}

// What a run of tintlist-m8 notes in front of [EXTENSIONS].
InFront noted(const std::string& in, const MemOptions& o) {
  InMemory m(in, o);
  const char* argv[] = {"prog", nullptr};
  Command c;
  readcommand(profilem8, 1, argv, c);
  return run(profilem8, c.assembler, *m.io).infront;
}

struct Want {
  std::uint64_t line;
  const char* shown = "";
};
void expectquote(const Quote& q, Want w, const std::string& what) {
  EXPECT_EQ(q.line, w.line) << what;
  if (w.line > 0) {
    EXPECT_EQ(q.shown(), w.shown) << what;
  }
}

// Every way the core gets its input: a byte at a time, so that each line
// is read on its own; in pieces; whole; and looked at where it is, as a
// file is, where the fast way passes the lines.
const MemOptions ways[] = {{.chunk = 1}, {.chunk = 4093}, {}, {.mapped = true}};

TEST(NearMiss, TheFirstOfEachKindNotedWithItsLine) {
  struct Case {
    const char* what;
    std::string in;
    Want meant, othercase, old;
  };
  const Case cases[] = {
      {"none", "[Editor]\nTabSize=8\n\n[EXTENSIONS]\n[Extensions]\n[AS74]\n", {0}, {0}, {0}},
      {"other letter case", "[Editor]\nTabSize=8\n\n[Extensions]\nASM=AS77\n[extensions]\n",
       {4, "[Extensions]"}, {4, "[Extensions]"}, {0}},
      {"blanks first", "a\n [EXTENSIONS]\n\n\n[extensions]\n", {2, " [EXTENSIONS]"}, {5, "[extensions]"},
       {0}},
      {"sections of this assembler", "[AS77]\n[as74]\n[AS74CONFIG]\nA=1\n[AS74] x\n[EXTENSIONS]\n",
       {0}, {0}, {3, "[AS74CONFIG]"}},
      {"all three, CR LF", "A=1\r\n\r\n[AS74]\r\n\t[extensions]\r\n[Extensions]\r\n[EXTENSIONS]\r\n",
       {4, "\t[extensions]"}, {5, "[Extensions]"}, {3, "[AS74]"}},
      {"byte-order mark", "\xEF\xBB\xBF[Extensions]\n", {1, "[Extensions]"}, {1, "[Extensions]"}, {0}},
      {"behind a Ctrl-Z, nothing", "A=1\n\x1a[Extensions]\n", {0}, {0}, {0}},
      {"blanks past the first bytes", "x\n" + std::string(70, ' ') + "[Extensions]\n",
       {2, "    \xE2\x80\xA6[Extensions]"}, {0}, {0}},
  };
  for (const Case& c : cases) {
    for (const MemOptions& o : ways) {
      const std::string what = std::string(c.what) + ", chunk " + std::to_string(o.chunk) +
                               (o.mapped ? ", mapped" : "");
      InFront f = noted(c.in, o);
      expectquote(f.meant, c.meant, what);
      expectquote(f.othercase, c.othercase, what);
      expectquote(f.old, c.old, what);
    }
  }
}

// Lines of the kinds the fast way marks and lets pass, or notes, in a
// random order, over several windows: the numbers are those counted a line
// at a time.
TEST(NearMiss, FastWayCountsTheLinesALineAtATimeCounts) {
  static const char* const kinds[] = {
      "A=1", "", "", "[Editor]", "[AS7]", "[EXTENSION]", " x", "\t", "   [EXTENSION",
      "[Extension]", "                                                                      [x", "\r", "x\r",
  };
  for (unsigned seed = 1; seed <= 6; seed++) {
    for (bool crlf : {false, true}) {
      std::mt19937 rng(seed);
      std::string in;
      const std::size_t size = (seed % 3 + 1) * mapsize + seed * 777;
      while (in.size() < size) {
        in += kinds[rng() % std::size(kinds)];
        in += crlf != (rng() % 8 == 0) ? "\r\n" : "\n";
      }
      // The near misses, at the end, or left out.
      if (seed % 2) in += "[AS74CONFIG]\n";
      if (seed % 3) in += "  [extensions]\n";
      in += "[Extensions]\n[EXTENSIONS]\n";
      const InFront slow = noted(in, {.chunk = 1});
      ASSERT_GT(slow.othercase.line, 0u);
      for (const MemOptions& o : {MemOptions{.mapped = true}, MemOptions{}, MemOptions{.chunk = 4093}}) {
        const InFront f = noted(in, o);
        const std::string what = std::to_string(seed) + (crlf ? " CR LF" : " LF");
        EXPECT_EQ(f.meant.line, slow.meant.line) << what;
        EXPECT_EQ(f.othercase.line, slow.othercase.line) << what;
        EXPECT_EQ(f.old.line, slow.old.line) << what;
        EXPECT_EQ(f.lines, slow.lines) << what;
      }
    }
  }
}

}  // namespace
