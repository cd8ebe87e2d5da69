// The decisions about lines: the verdict on an entry of "[EXTENSIONS]", the
// copier's sought line, and the first bytes the fast ways mark, which must
// be every byte that a line not simply kept can begin with.
#include "core/entry.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/match.h"
#include "helpers.h"

namespace {

// Lines of every rule of the section, as they may stand.
const char* const rulelines[] = {
    "ASM=AS74", "asi=AS74", ";ASM=AS74", ";aSi=AS74 ; old", ";For AS74 (x)", ";For AS74",
    "ASM=AS10", "asm", "ASMX=1", ";ASM=AS10", ";;ASM=AS74", ";For AS745", ";for AS74",
    "[Z]", "[AS74]", "[", "INC=AS74", "INCL=AS74", "B=1", " ASM=AS74", "AS", "",
    "aSm", "As", ";For AS74\r", ";asI=AS74", "ASI=AS74_", ";ASM=AS7", "a", ";",
};

TEST(Entry, Verdicts) {
  struct Case {
    const char* line;
    Verdict verdict;
  };
  const Case cases[] = {
      {"ASM=AS74", Verdict::Drop},      {"asi=AS74", Verdict::Drop},
      {";aSi=AS74 ; old", Verdict::Drop}, {";For AS74 (x)", Verdict::Drop},
      {"ASM=AS74\r", Verdict::Drop},    {"ASM=AS745", Verdict::Comment},
      {"ASM=as74", Verdict::Comment},   {"asm", Verdict::Comment},
      {";ASM=AS10", Verdict::Keep},     {";;ASM=AS74", Verdict::Keep},
      {";for AS74", Verdict::Keep},     {"INCL=AS74", Verdict::Keep},
      {" ASM=AS74", Verdict::Keep},     {"AS", Verdict::Keep},
      {"[Z]", Verdict::Header},         {"[", Verdict::Header},
      {"", Verdict::Empty},
      // The rules at their edges: the ";" of ";For", the "=" of an entry,
      // and the name ended by a byte that cannot stand in a name.
      {"For AS74", Verdict::Keep},      {"ASM:AS74", Verdict::Comment},
      {";ASM:AS74", Verdict::Keep},     {";For:AS74", Verdict::Keep},
      {"ASM=AS740", Verdict::Comment},  {"ASM=AS749", Verdict::Comment},
      {"ASM=AS74a", Verdict::Comment},  {"ASM=AS74z", Verdict::Comment},
      {"ASM=AS74A", Verdict::Comment},  {";For AS74Z", Verdict::Keep},
      {"ASM=AS74/", Verdict::Drop},     {"ASM=AS74:", Verdict::Drop},
      {"ASM=AS74@", Verdict::Drop},     {"ASM=AS74[", Verdict::Drop},
      {"ASM=AS74`", Verdict::Drop},     {";For AS74{", Verdict::Drop},
      // Behind ";", an entry of another key that names this assembler:
      // only ASM and ASI in front of the "=" make it one of this
      // assembler's entries.
      {";INC=AS74", Verdict::Keep},     {";ASX=AS74", Verdict::Keep},
      {";AS =AS74", Verdict::Keep},     {";aSm=AS74", Verdict::Drop},
  };
  const Word word = wordof("AS74");
  for (const Case& c : cases) {
    EXPECT_EQ(entryverdict(c.line, "AS74"), c.verdict) << c.line;
    // A word at a time, as the fast way compares, behind which the line's
    // end and the next line stand (an empty line, which begins with its
    // line end, it never looks at).
    const std::string text = std::string(c.line) + "\nASM=AS74\n";
    if (c.verdict != Verdict::Empty) {
      EXPECT_EQ(entryverdict(text, "AS74", word), c.verdict) << c.line;
    }
  }
}

// ASM and ASI compared as one word find what the byte compare finds,
// whatever the three bytes and the one behind them.
TEST(Entry, AsmOrAsiAsOneWord) {
  long wrong = 0;
  for (int a = 0; a < 256; a++)
    for (int b = 0; b < 256; b++)
      for (int c = 0; c < 256; c++) {
        const char line[4] = {char(a), char(b), char(c), char((a + b + c) & 0xff)};
        wrong += isasmorasiword(fourbytes(line)) != isasmorasi({line, 4});
      }
  EXPECT_EQ(wrong, 0);
}

// Every line that is not kept as it is is marked by the fast way's marks
// for the section: any first byte in front of the rest of each rule's
// line, and in place of its first byte, whatever follows the line.
TEST(Entry, MarksCoverEveryRule) {
  for (std::string_view name : {"AS74", "ASPIC7X"}) {
    auto marked = [&](const std::string& line) {
      std::string text = line + "\n" + std::string(40, 'x');
      Marks m = entrymarks(text.data(), name, false);
      return ismark(m, text.data(), text.data() + text.size());
    };
    std::vector<std::string> rules;
    for (std::string_view l : rulelines) {
      // The rule's line for this assembler.
      std::string r;
      for (std::size_t i = 0; i < l.size(); i++) {
        if (l.substr(i, 4) == "AS74") {
          r.append(name);
          i += 3;
        } else {
          r.push_back(l[i]);
        }
      }
      rules.push_back(r);
    }
    for (int b = 0; b < 256; b++) {
      char c = char(b);
      for (const std::string& l : rules) {
        for (std::string line : {std::string(1, c) + l, l.empty() ? std::string(1, c) : c + l.substr(1)}) {
          Verdict v = entryverdict(line, name);
          if (v != Verdict::Keep && v != Verdict::Empty) {
            EXPECT_TRUE(marked(line)) << shown(line) << " is not kept, unmarked";
          }
        }
      }
    }
    // And each marked first byte begins a line that is not kept.
    for (char f : entryfirsts) {
      bool any = false;
      for (const std::string& l : rules)
        if (!l.empty() && l[0] == f && entryverdict(l, name) != Verdict::Keep) any = true;
      EXPECT_TRUE(any) << f;
    }
  }
}

// The fast ways decide a line from a view of its first bytes, which may
// run on past its end: a view and the head get one verdict, whatever
// follows the line's end (a line feed, CR LF, a Ctrl-Z) and however long
// the line is.
TEST(Entry, AViewOfTheFirstBytesGetsTheHeadsVerdict) {
  const char bytes[] = {'A', 'a', 'S', 's', 'M', 'm', 'I', 'i', '=', ';', 'F', 'o', 'r', ' ', '[',
                        ']', 'C', 'O', 'N', 'G', '7', '4', 'P', '_', 'x', '\r', '1', '8', 'X'};
  const char* const leads[] = {"", "ASM=", ";ASI=", ";For ", "[AS74", "[ASPIC7X", "asm=AS74", "[EXTENSIONS",
                               ";For AS74", "aSi=ASPIC7X", ";AsM=AS12345678", ";For AS12345678", "AsMI=AS74",
                               "ASM=AS123456", ";For AS123456"};
  const HeaderPattern sections[] = {{"[AS74", Follows::SectionEnd},
                                    {"[ASPIC7X", Follows::SectionEnd},
                                    {"[EXTENSIONS]", Follows::Anything}};
  constexpr std::size_t view = 64;
  std::mt19937 rng(64);
  for (int round = 0; round < 200000; round++) {
    std::string head = leads[rng() % std::size(leads)];
    for (std::size_t n = rng() % (round % 10 == 0 ? 80 : 12); n > 0; n--) head += bytes[rng() % std::size(bytes)];
    // An empty line is never marked: it begins with its line end.
    if (head.empty()) continue;
    for (const char* end : {"\n", "\r\n", "\x1a"}) {
      std::string text = head + end;
      while (text.size() < view) text += bytes[rng() % std::size(bytes)];
      std::string_view v(text.data(), view);
      // Names shorter than a word, a word long and longer.
      for (std::string_view name : {"AS74", "ASPIC7X", "AS123456", "AS12345678"}) {
        const Verdict want = entryverdict(head, name);
        EXPECT_EQ(entryverdict(v, name), want) << shown(head) << shown(end);
        // A word at a time, from a view and from the head, however short.
        const Word w = wordof(name);
        EXPECT_EQ(entryverdict(v, name, w), want) << shown(head) << shown(end) << name;
        EXPECT_EQ(entryverdict(head, name, w), want) << shown(head) << name;
      }
      for (const HeaderPattern& s : sections) {
        EXPECT_EQ(sought(v, s, false), sought(head, s, false)) << shown(head);
        // A word at a time, as the fast ways compare, from a view and from
        // the head, however short.
        const PatternWord w = patternword(s.pattern);
        EXPECT_EQ(matchesword(v, s.pattern, s.follows, w), sought(head, s, false)) << shown(head);
        EXPECT_EQ(matchesword(head, s.pattern, s.follows, w), sought(head, s, false)) << shown(head);
      }
    }
  }
}

TEST(Entry, SoughtLines) {
  const HeaderPattern ext = {"[EXTENSIONS]", Follows::Anything};
  const HeaderPattern old = {"[AS74", Follows::SectionEnd};
  struct Case {
    const HeaderPattern* s;
    const char* line;
    bool first;
    bool found;
  };
  const Case cases[] = {
      {&ext, "[EXTENSIONS]", false, true},
      {&ext, "[EXTENSIONS] old", false, true},
      {&ext, "[extensions]", false, false},
      {&ext, "\xEF\xBB\xBF[EXTENSIONS]", true, true},
      {&ext, "\xEF\xBB\xBF[EXTENSIONS]", false, false},
      {&old, "[AS74]", false, true},
      {&old, "[AS74CONFIG]", false, true},
      {&old, "[AS74X]", false, false},
      {&old, "[AS74CONFIGX]", false, false},
      {&old, "[AS7]", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sought(c.line, *c.s, c.first), c.found) << c.line;
    // A line sought has the pattern's first byte and its byte further on,
    // where the fast way looks for them.
    std::string_view l = c.line;
    if (c.found && !c.first) {
      EXPECT_EQ(l[0], c.s->pattern[0]) << c.line;
      EXPECT_EQ(l[furtherat(c.s->pattern)], c.s->pattern[furtherat(c.s->pattern)]) << c.line;
    }
  }
}

// A word at a time, the headers of an assembler's sections and the lines
// that differ from them in one byte of the pattern or of what follows it,
// however much of the line the view holds behind them.
TEST(Entry, SectionHeadersWordAtATime) {
  // Patterns whose keyword section's header is shorter than a word, a
  // word long, and a byte longer.
  for (std::string_view pattern : {"[A", "[AS74", "[ASPIC7", "[ASPIC7X"}) {
    const HeaderPattern s = {pattern, Follows::SectionEnd};
    const PatternWord w = patternword(pattern);
    for (std::string_view end : {"]", "CONFIG]", "CONFIG", "CONFIGX]", "X]", ""}) {
      const std::string header = std::string(pattern) + std::string(end);
      for (std::size_t at = 0; at <= header.size(); at++) {
        for (char c : {'x', ']', 'C'}) {
          std::string line = header;
          if (at < line.size()) line[at] = c;
          for (std::string_view behind : {"\n", "\r\n", "\x1a", "\n[AS74]\nZ=REG\n0123456789abcdef"}) {
            std::string text = line + std::string(behind);
            std::string_view view(text.data(), text.size() < 64 ? text.size() : 64);
            EXPECT_EQ(matchesword(view, pattern, s.follows, w), sought(line, s, false))
                << shown(line) << shown(std::string(behind));
            // As the fast way compiled for a pattern shorter than a word
            // compares it.
            if (pattern.size() < 8 && view.size() >= pattern.size() + 8) {
              EXPECT_EQ(matchesfit<true>(view, pattern, s.follows, w), sought(line, s, false))
                  << shown(line) << shown(std::string(behind));
            }
          }
        }
      }
    }
  }
}

}  // namespace
