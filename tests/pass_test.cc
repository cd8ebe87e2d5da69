// The pass-through: the fast ways through plain lines must write what the
// line-by-line way writes, and in large pieces.
#include "core/pass.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "inprocess.h"
#include "profiles/m8/m8.h"

namespace {

// A file made of the kinds of line that the fast ways treat apart, in a
// random order: entries that are kept, commented out or dropped, headers
// of this assembler and others', empty lines, and lines that end in CR LF
// or in a bare LF.
std::string mixed(unsigned seed, bool crlf, std::size_t size) {
  static const char* const kinds[] = {
      "C=CPP",     "ASM=AS77",     ";For AS77 (x)", ";For AS74 (x)", "asi=AS74", ";ASM=AS74",
      "A",         ";",            "a=1",           "[AS74]",        "[AS74CONFIG]",
      "[AS74X]",   "[AS7]",        "[Z]",           "",              "",
      "Text=0,0,0", "[EXTENSIONS]", "\r",           "x\r",
  };
  std::mt19937 rng(seed);
  std::string s = crlf ? "[EXTENSIONS]\r\n" : "[EXTENSIONS]\n";
  while (s.size() < size) {
    s += kinds[rng() % std::size(kinds)];
    // Now and then the other line end.
    bool other = rng() % 8 == 0;
    s += crlf != other ? "\r\n" : "\n";
  }
  return s;
}

// Compares long texts without printing them whole.
testing::AssertionResult same(const std::string& got, const std::string& want) {
  if (got == want) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) at++;
  return testing::AssertionFailure() << got.size() << " bytes, expected " << want.size()
                                     << "; they differ from byte " << at << " on";
}

TEST(Pass, FastWaysWriteWhatTheLineByLineWayWrites) {
  for (unsigned seed = 1; seed <= 6; seed++) {
    for (bool crlf : {false, true}) {
      std::string in = mixed(seed, crlf, 3 * mapsize + 1234);
      // Read a byte at a time, the fast ways see a line at most; looked at
      // where it is, they see a window of many thousand lines.
      std::string slow = runmem(profilem8, in, {.chunk = 1}).out;
      EXPECT_TRUE(same(runmem(profilem8, in, {.mapped = true}).out, slow)) << seed << crlf;
      EXPECT_TRUE(same(runmem(profilem8, in, {.chunk = 4093}).out, slow)) << seed << crlf;
      EXPECT_TRUE(same(runmem(profilem8, slow).out, slow)) << seed << crlf << ": not a fixed point";
    }
  }
}

TEST(Pass, WritesAreLargePiecesWhateverTheInput) {
  // Old sections to remove between every few lines: each removal ends a run
  // of passed-on input.
  std::string in = "[EXTENSIONS]\nA=1\n\n";
  while (in.size() < 8 * mapsize) in += "[S]\nA=1\n\n[AS74]\nZ=REG\n\n[AS74CONFIG]\nA=1\n\n";
  for (bool mapped : {false, true}) {
    MemIn src{in};
    std::string text;
    MemOut out{&text};
    auto io = std::make_unique<Io>();
    ioinit(*io, memsource(src, false, mapped), memsink(out));
    Command c;
    const char* argv[] = {"tintlist-m8", nullptr};
    settle(profilem8, 1, argv, c);
    ASSERT_EQ(run(profilem8, c.settled, *io), exitok);
    // Every write but the last a full buffer, or a piece at least that long.
    EXPECT_LE(out.writes, text.size() / bufsize + 2) << (mapped ? "mapped" : "read");
  }
}

}  // namespace
