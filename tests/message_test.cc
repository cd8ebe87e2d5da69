// The one-line messages: control characters shown as '?', and the reason
// at the end kept whole when the rest is cut short.
#include "core/message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string formed(std::initializer_list<std::string_view> parts) {
  char line[msgsize];
  return std::string(line, message(line, "prog", parts));
}

TEST(Message, ControlCharactersBecomeQuestionMarks) {
  struct Case {
    const char* part;
    const char* shown;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"line\nfeed", "line?feed"},
      {"cr\rtab\tesc\x1b", "cr?tab?esc?"},
      {"del\x7f", "del?"},
      {"\x01\x1f ~", "?? ~"},
      {"\xc3\xa9 stays", "\xc3\xa9 stays"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formed({c.part, ": ", "why"}), "prog: " + std::string(c.shown) + ": why\n") << c.part;
    // In the reason too.
    EXPECT_EQ(formed({"what: ", c.part}), "prog: what: " + std::string(c.shown) + "\n") << c.part;
  }
}

TEST(Message, TheReasonStaysWhenTheLineIsTooLong) {
  std::string name(3000, 'n');
  std::string got = formed({name, ": ", "No such file or directory"});
  EXPECT_LE(got.size(), msgsize);
  EXPECT_TRUE(got.starts_with("prog: nnn")) << got.substr(0, 20);
  EXPECT_NE(got.find("..."), std::string::npos);
  EXPECT_TRUE(got.ends_with("No such file or directory\n")) << got.substr(got.size() - 60);
  // A name in UTF-8 is cut between its characters, of two, three and four
  // bytes, wherever the cut falls.
  for (std::string_view ch : {"\xC3\xA9", "\xE6\x96\x87", "\xF0\x9F\x98\x80"})
    for (std::size_t lead = 0; lead < 4; lead++) {
      std::string utf8(lead, 'a');
      while (utf8.size() < 3000) utf8 += ch;
      got = formed({utf8, ": ", "why"});
      std::size_t cut = got.find("...");
      ASSERT_NE(cut, std::string::npos);
      EXPECT_EQ((cut - 6 - lead) % ch.size(), 0u) << ch.size() << " bytes, " << lead;
      EXPECT_TRUE(got.ends_with("...: why\n"));
    }
  // Where no part is long enough to take the whole cut, the line is cut
  // where its room ends, marked so, and the reason stays behind it.
  std::vector<std::string> many(12, std::string(100, 'p'));
  got = formed({many[0], many[1], many[2], many[3], many[4], many[5], many[6], many[7], many[8],
                many[9], many[10], many[11], "No space left on device"});
  EXPECT_LE(got.size(), msgsize);
  EXPECT_TRUE(got.starts_with("prog: ppp")) << got.substr(0, 20);
  EXPECT_TRUE(got.ends_with("p...No space left on device\n")) << got.substr(got.size() - 60);
  // A reason longer than half the line is cut to half of it: the name in
  // front stays whole.
  got = formed({"F.INI", ": ", std::string(2000, 'r')});
  EXPECT_EQ(got, "prog: F.INI: " + std::string((msgsize - 1) / 2, 'r') + "\n");
}

}  // namespace
