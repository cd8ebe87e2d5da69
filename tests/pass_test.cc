// The pass-through: the fast ways through plain lines must write what the
// line-by-line way writes, and in large pieces.
#include "core/pass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "inprocess.h"
#include "profiles/m8/m8.h"

namespace {

// A file made of the kinds of line that the fast ways treat apart, in a
// random order: entries that are kept, commented out or dropped, headers
// of this assembler and others', empty lines, and lines that end in CR LF
// or in a bare LF. Without `headers`, none but the first: all of it is the
// "[EXTENSIONS]" section, over many windows.
std::string mixed(unsigned seed, bool crlf, std::size_t size, bool headers = true) {
  static const char* const kinds[] = {
      "C=CPP",     "ASM=AS77",     ";For AS77 (x)", ";For AS74 (x)", "asi=AS74", ";ASM=AS74",
      "A",         ";",            "a=1",           "[AS74]",        "[AS74CONFIG]",
      "[AS74X]",   "[AS7]",        "[Z]",           "",              "",
      "Text=0,0,0", "[EXTENSIONS]", "\r",           "x\r",
  };
  std::mt19937 rng(seed);
  std::string s = crlf ? "[EXTENSIONS]\r\n" : "[EXTENSIONS]\n";
  while (s.size() < size) {
    const char* kind = kinds[rng() % std::size(kinds)];
    if (!headers && kind[0] == '[') continue;
    s += kind;
    // Now and then the other line end.
    bool other = rng() % 8 == 0;
    s += crlf != other ? "\r\n" : "\n";
  }
  return s;
}

TEST(Pass, FastWaysWriteWhatTheLineByLineWayWrites) {
  for (unsigned seed = 1; seed <= 8; seed++) {
    for (bool crlf : {false, true}) {
      std::string in = mixed(seed, crlf, 3 * mapsize + 1234, seed <= 6);
      // Now and then input ends at a Ctrl-Z, anywhere in a window.
      if (seed % 2 == 0) in[in.size() / seed + seed * 7] = '\x1a';
      // Read a byte at a time, the fast ways see a line at most; looked at
      // where it is, they see a window of many thousand lines.
      std::string slow = runmem(profilem8, in, {.chunk = 1}).out;
      EXPECT_TRUE(samebytes(runmem(profilem8, in, {.mapped = true}).out, slow)) << seed << crlf;
      EXPECT_TRUE(samebytes(runmem(profilem8, in, {.chunk = 4093}).out, slow)) << seed << crlf;
      EXPECT_TRUE(samebytes(runmem(profilem8, in, {.mapped = true, .pieces = false}).out, slow))
          << seed << crlf << ": gathered, not written as pieces";
      EXPECT_TRUE(samebytes(runmem(profilem8, slow).out, slow)) << seed << crlf << ": not a fixed point";
    }
  }
}

// A line to comment out that the window ends in, or a Ctrl-Z, further on
// than the view of its first bytes: the fast way leaves it to the caller,
// which comments it out once.
TEST(Pass, LinesToCommentOutThatTheWindowOrACtrlZCuts) {
  for (bool crlf : {false, true}) {
    const std::string eol = crlf ? "\r\n" : "\n";
    std::string in = "[EXTENSIONS]" + eol;
    // The first window ends 100 bytes into a line of 300.
    while (in.size() < mapsize - 100) in += "C=CPP" + eol;
    in.resize(mapsize - 100 - eol.size(), 'c');
    in += eol + "ASM=AS77" + std::string(292, 'x') + eol;
    while (in.size() < 2 * mapsize) in += "asi=AS10" + eol;
    const std::string cut = in + "ASM=AS10 (cut short)\x1a" + std::string(200, 'z') + eol;
    for (const std::string& text : {in, cut}) {
      std::string slow = runmem(profilem8, text, {.chunk = 1}).out;
      EXPECT_TRUE(samebytes(runmem(profilem8, text, {.mapped = true}).out, slow)) << crlf;
      EXPECT_EQ(slow.find(";;"), std::string::npos);
    }
  }
}

// Lines to comment out one after the other up to where input ends, at
// every distance from its end within the first bytes a line is decided
// from: none is looked at past the end (which a sanitizer build tells),
// and each is written as the line-by-line way writes it.
TEST(Pass, LinesToCommentOutUpToTheEndOfInput) {
  struct Ending {
    const char* text;
    bool crlf;
  };
  const Ending endings[] = {
      {"", false},        {"asi=AS10", false},   {"\x1a", false},  {"asi=AS10\x1a", false},
      {"\n", false},      {"\r\n", true},        {"asi=AS10\n", true}, {"ASM=AS74", false},
  };
  for (const Ending& end : endings) {
    const std::string eol = end.crlf ? "\r\n" : "\n";
    for (std::size_t pad = 0; pad < 80; pad++) {
      std::string in = "[EXTENSIONS]" + eol;
      while (in.size() < 3000) in += "asi=AS10" + eol + "C=CPP" + eol;
      // The last line to comment out is pad bytes long and ends pad bytes
      // or so in front of the end.
      in += "asm=AS1" + std::string(pad, '0') + eol + end.text;
      // Held in a buffer of its very size, where its window is looked at.
      const std::unique_ptr<char[]> exact(new char[in.size()]);
      std::memcpy(exact.get(), in.data(), in.size());
      const std::string_view mapped(exact.get(), in.size());
      std::string slow = runmem(profilem8, in, {.chunk = 1}).out;
      EXPECT_TRUE(samebytes(runmem(profilem8, mapped, {.mapped = true}).out, slow)) << end.text << pad;
      EXPECT_TRUE(samebytes(runmem(profilem8, in, {.chunk = 4093}).out, slow)) << end.text << pad;
    }
  }
}

// A section that goes, whose header ends at every distance from the end
// of input within the first bytes a line is decided from: the run in
// front of it is copied without a byte read past the end (which a
// sanitizer build tells), and the section goes as it goes line by line.
TEST(Pass, SectionsThatGoUpToTheEndOfInput) {
  const char* const endings[] = {"", "\n", "\nA=1\n", "\x1a", "\n\n"};
  for (const char* end : endings) {
    for (std::size_t pad = 0; pad < 80; pad++) {
      std::string in = "[EXTENSIONS]\nA=1\n";
      while (in.size() < 3000) in += "[S]\nA=1\n\n[AS74]\nZ=REG\n";
      in += "[S]\n" + std::string(pad % 7, 'x') + "\n\n[AS74CONFIG" + std::string(pad, ']') + end;
      const std::unique_ptr<char[]> exact(new char[in.size()]);
      std::memcpy(exact.get(), in.data(), in.size());
      const std::string_view mapped(exact.get(), in.size());
      std::string slow = runmem(profilem8, in, {.chunk = 1}).out;
      EXPECT_EQ(slow.find("Z=REG"), std::string::npos) << end << pad;
      EXPECT_TRUE(samebytes(runmem(profilem8, mapped, {.mapped = true}).out, slow)) << end << pad;
    }
  }
}

// A section that goes over the end of the window, whose last line there
// the window's end cuts in front of a "[": the pass leaves that line to the
// caller, which drops it whole, and the "[" behind the cut begins no line.
// Between the sections of the window, other sections that go and sections
// kept, their empty lines.
TEST(Pass, SectionsThatGoOverTheEndOfTheWindow) {
  for (std::size_t cut : {1, 2, 7, 40}) {
    std::string in = "[EXTENSIONS]\nA=1\n";
    while (in.size() < mapsize - 400) in += "[S]\nA=1\n\n[AS74]\nZ=REG\n\n[AS74CONFIG]\nA=1\n";
    in += "[S]\nA=1\n[AS74]\n";
    // The cut line starts `cut` bytes in front of the window's end.
    in += std::string(mapsize - cut - 1 - in.size(), 'y') + "\n";
    in += std::string(cut, 'Z') + "[S]\nA=1\n[S]\nB=2\n";
    std::string slow = runmem(profilem8, in, {.chunk = 1}).out;
    EXPECT_EQ(slow.find("Z=REG"), std::string::npos) << cut;
    EXPECT_NE(slow.find("B=2"), std::string::npos) << cut;
    EXPECT_TRUE(samebytes(runmem(profilem8, in, {.mapped = true}).out, slow)) << cut;
    EXPECT_TRUE(samebytes(runmem(profilem8, in, {.mapped = true, .pieces = false}).out, slow))
        << cut << ": gathered, not written as pieces";
  }
}

// Runs of kept lines of every length from a few bytes to past the longest
// that is copied on the spot, each in front of a section that goes, now
// and then with empty lines between them that go with it, over several
// windows and more output than the buffer holds: each run is written
// whole, with no byte of the section behind it.
TEST(Pass, RunsKeptInFrontOfSectionsThatGo) {
  for (bool crlf : {false, true}) {
    const std::string eol = crlf ? "\r\n" : "\n";
    std::string in = "[EXTENSIONS]" + eol;
    for (std::size_t n = 0; in.size() < 3 * mapsize; n++) {
      in += "[S]" + eol + std::string(n % 300, char('a' + n % 26)) + eol;
      if (n % 7 == 0) in += eol;
      if (n % 11 == 0) in += eol + eol;
      in += (n % 5 == 0 ? "[AS74CONFIG]" : "[AS74]") + eol + "Z=REG" + eol;
    }
    in += "[S]" + eol + "B=2" + eol;
    std::string slow = runmem(profilem8, in, {.chunk = 1}).out;
    EXPECT_EQ(slow.find("Z=REG"), std::string::npos) << crlf;
    EXPECT_NE(slow.find(std::string(299, 'n')), std::string::npos) << crlf;
    EXPECT_NE(slow.find("B=2"), std::string::npos) << crlf;
    EXPECT_TRUE(samebytes(runmem(profilem8, in, {.mapped = true}).out, slow)) << crlf;
    EXPECT_TRUE(samebytes(runmem(profilem8, in, {.mapped = true, .pieces = false}).out, slow))
        << crlf << ": gathered, not written as pieces";
  }
}

// Bare line feeds among lines to comment out in a CR LF file, behind
// which the fast way goes on, but for an empty line that ends in one,
// which may be dropped with the empty lines at the section's end.
TEST(Pass, BareLineFeedsAmongLinesToCommentOut) {
  const char* const tails[] = {
      "\n\r\n[X]\r\n",         "\n[X]\r\n",           "x\n\n\r\nASM=AS74\r\n[X]\r\n",
      "x\nasi=AS10\n\r\n[X]\r\n", "C=CPP\n\nasm=AS1\r\n", "\n\n\nasi=AS10\r\n",
  };
  for (const char* tail : tails) {
    std::string in = "[EXTENSIONS]\r\n";
    for (int i = 0; i < 20; i++) in += "asi=AS10\r\nC=CPP\n";
    in += tail;
    for (int i = 0; i < 20; i++) in += "C=CPP\r\nasm=AS10\r\n";
    std::string slow = runmem(profilem8, in, {.chunk = 1}).out;
    EXPECT_TRUE(samebytes(runmem(profilem8, in, {.mapped = true}).out, slow)) << tail;
  }
}

// Lines of a CR LF file, every other one ending in a bare line feed, in
// every pass: in front of "[EXTENSIONS]", in it, in a section behind it,
// in an old section that goes and behind one; then a tail at every
// distance from the end of input within the first bytes a line is decided
// from. Each is written as the line-by-line way writes it, with no byte
// read past the end (which a sanitizer build tells). Where the first line
// ends in a line feed, the output's line ends are line feeds and the
// carriage returns go on as text.
TEST(Pass, BareLineFeedsUpToTheEndOfInput) {
  const char* const tails[] = {
      "",          "x\n",       "x\n\n",          "\n",        "x\n\x1a",
      "x\n\r\n",  "[AS74]\n",  "[AS74]\r\nZ=REG\n", "x\n[AS74]\n", "x\n[AS74CONFIG]\r\nA=1\n",
  };
  auto lines = [](int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += "Text=" + std::to_string(i) + "\r\nb=" + std::string(i % 5, '1') + "\n";
    return s;
  };
  for (bool lffirst : {false, true}) {
    const std::string body = lines(40);
    const std::string front = std::string(lffirst ? "[Editor]\n" : "[Editor]\r\n") + body +
                              "[EXTENSIONS]\r\n" + body + "[Toolbar]\r\n" + body + "[AS74]\r\n" +
                              body + "[Keys]\r\n" + body + "\n[AS74CONFIG]\r\n" + body +
                              "[Keys]\n" + body;
    for (const char* tail : tails) {
      for (std::size_t pad = 0; pad < 80; pad++) {
        const std::string in = front + "Font=" + std::string(pad, '0') + "\n" + tail;
        const std::unique_ptr<char[]> exact(new char[in.size()]);
        std::memcpy(exact.get(), in.data(), in.size());
        const std::string_view mapped(exact.get(), in.size());
        const std::string slow = runmem(profilem8, in, {.chunk = 1}).out;
        if (!lffirst) {
          EXPECT_EQ(slow.find("1\n"), std::string::npos) << "a bare LF written bare";
        }
        EXPECT_TRUE(samebytes(runmem(profilem8, mapped, {.mapped = true}).out, slow))
            << lffirst << tail << pad;
        EXPECT_TRUE(samebytes(runmem(profilem8, in, {.chunk = 4093}).out, slow)) << lffirst << tail << pad;
      }
    }
  }
}

// Bare line feeds in a section behind "[EXTENSIONS]" at every distance
// from the end of the first window: the line that the window ends in is
// left to the caller, and the pass goes on behind it in the next window.
TEST(Pass, BareLineFeedsAtTheEndOfTheWindow) {
  for (std::size_t shift = 0; shift < 11; shift++) {
    std::string in = "[EXTENSIONS]\r\nasi=AS10\r\n[Toolbar]\r\n" + std::string(shift, 'x') + "\r\n";
    while (in.size() < mapsize + 300) in += "ab=1\r\ncd=2\n";
    in += "[AS74]\r\nZ=REG\n\n[Keys]\r\nab=1\n";
    const std::string slow = runmem(profilem8, in, {.chunk = 1}).out;
    EXPECT_TRUE(samebytes(runmem(profilem8, in, {.mapped = true}).out, slow)) << shift;
  }
}

TEST(Pass, WritesAreLargePiecesWhateverTheInput) {
  // Old sections to remove between every few lines: each removal ends a run
  // of passed-on input.
  std::string in = "[EXTENSIONS]\nA=1\n\n";
  while (in.size() < 8 * mapsize) in += "[S]\nA=1\n\n[AS74]\nZ=REG\n\n[AS74CONFIG]\nA=1\n\n";
  for (bool mapped : {false, true}) {
    InMemory m(in, {.mapped = mapped});
    const Assembler a = {profilem8.processor, profilem8.suffix, 0, profilem8.registers};
    ASSERT_EQ(run(profilem8, a, *m.io).status, exitok);
    // Every write but the last a full buffer, or a piece at least that long.
    EXPECT_LE(m.out.writes, m.text.size() / bufsize + 2) << (mapped ? "mapped" : "read");
  }
}

}  // namespace
