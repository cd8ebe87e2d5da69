#include "core/nearmiss.h"

#include <gtest/gtest.h>

#include <string>

#include "inprocess.h"

namespace {

TEST(NearMiss, TheLineMostLikelyMeant) {
  struct Case {
    const char* in;
    bool merged;
    std::uint64_t line;  // 0: none
    const char* text;
  };
  const std::string longline = "[Extensions]" + std::string(100, 'x');
  const Case cases[] = {
      // No [EXTENSIONS] line: one in other letter case, or behind blanks.
      {"[Editor]\nTabSize=8\n\n[Extensions]\nASM=AS77\n", false, 4, "[Extensions]"},
      {" [EXTENSIONS]\n", false, 1, " [EXTENSIONS]"},
      {"\t \t[extensions] x\n", false, 1, "\t \t[extensions] x"},
      {"\xEF\xBB\xBF[extensions]\n", false, 1, "[extensions]"},
      {"A=1\r\n[Extensions]\r\n[extensions]\r\n", false, 2, "[Extensions]"},
      {"[EXTENSION]\n[ EXTENSIONS]\nEXTENSIONS\n[EXTENSIONS\n", false, 0, ""},
      {"", false, 0, ""},
      {longline.c_str(), false, 1, nullptr},
      // A merge: a section of this assembler in front of [EXTENSIONS].
      {"[AS74CONFIG]\nASM=1\n[AS74]\nX=CPU\n\n[EXTENSIONS]\n", true, 1, "[AS74CONFIG]"},
      {"[Editor]\n\n[AS74] old\n[EXTENSIONS]\n", true, 3, "[AS74] old"},
      {"[AS77]\n[as74]\n[AS741]\n[AS74CONFIG\n[EXTENSIONS]\n[AS74]\n", true, 0, ""},
      {"[EXTENSIONS]\nASM=AS74\n\n[AS74CONFIG]\n", true, 0, ""},
  };
  for (const Case& c : cases) {
    InMemory mem(c.in);
    NearMiss m = nearmiss(*mem.io, "74", c.merged);
    EXPECT_EQ(m.line, c.line) << c.in;
    if (c.text) {
      EXPECT_EQ(m.shown(), c.text) << c.in;
    } else {
      EXPECT_EQ(m.shown(), std::string_view(longline).substr(0, sizeof m.text)) << c.in;
    }
    EXPECT_EQ(mem.out.written, 0u) << c.in;
  }
}

}  // namespace
