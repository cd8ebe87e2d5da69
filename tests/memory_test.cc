// The peak memory of a run does not grow with the file nor with its lines:
// files of 200 MiB against ones a hundred times smaller, lines of 100 MiB,
// a gibibyte through a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "process.h"
#include "programs.h"
#include "stream.h"

namespace {

// A mebibyte without a line end.
std::string mebibyte(char c) {
  std::string s(1 << 20, c);
  for (std::size_t i = 0; i < s.size(); i += 73) s[i] = char('0' + i % 10);
  return s;
}

TEST(Memory, LargeMergeStaysInFixedMemory) {
#ifdef TINTLIST_SANITIZED
  GTEST_SKIP() << "peak memory is not the program's own under the sanitizers";
#endif
  if (std::getenv("TINTLIST_RUNNER")) GTEST_SKIP() << "the memory measured is the emulator's";
  const std::string keep = mebibyte('k'), drop = mebibyte('d');
  for (const Program& p : programs) {
    const Pieces x = pieces(p);
    const std::string a = p.assembler;
    // Two mebibytes of file: a section that stays and an old one of this
    // assembler that goes, each with a line of a mebibyte.
    const std::string in = "[Sec]\nV=" + keep + "\n\n[" + a + "]\nOLD=" + drop + "\n\n";
    const std::string out = "[Sec]\nV=" + keep + "\n";
    long peak[2];
    int i = 0;
    for (std::uint64_t n : {1, 100}) {
      const Script file = {{"[EXTENSIONS]\nASM=" + a + "\n\n"}, {in, n}};
      const Script want = {{"[EXTENSIONS]\n" + x.entries + "\n" + x.colour}, {out, n}, {x.keywords}};
      TempFile f;
      int fd = open(f.path.c_str(), O_WRONLY | O_TRUNC);
      ASSERT_TRUE(writescript(fd, file));
      close(fd);
      fd = open(f.path.c_str(), O_RDONLY);
      Matcher m(want);
      Proc r = runpiped(p.name, {}, fd, {}, [&](std::string_view piece) { m.take(piece); }, true);
      close(fd);
      EXPECT_EQ(r.status, 0) << p.name;
      EXPECT_EQ(r.err, "") << p.name;
      EXPECT_TRUE(m.matched()) << p.name << ": " << m.report();
      peak[i++] = r.peakkib;
    }
    EXPECT_LE(peak[1], peakbound) << p.name;
    EXPECT_LE(peak[1], peak[0] + 256) << p.name << ": memory grows with the file, from "
                                      << peak[0] << " KiB to " << peak[1] << " KiB";
  }
}

// The sanitizers are slow, and under them, as under an emulator, the
// memory of a run is not the program's own.
#ifdef TINTLIST_SANITIZED
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
const bool measured = !sanitized && !getenv("TINTLIST_RUNNER");

// What the peak memory of a run may grow by from 1 MiB lines to 100 MiB
// lines. Programs linked with the shared C library count the pages of it
// that they touch, mapped in blocks of several pages at a time, and a run
// of longer lines touches a few more: up to 288 KiB more was seen under a
// parallel test run. A buffer that grew with the line would add megabytes.
#ifdef TINTLIST_SHARED_LIBC
constexpr long kLineGrowthKiB = 512;
#else
constexpr long kLineGrowthKiB = 256;
#endif

// A program run on a script streamed through a pipe, its output matched
// against another script as it comes.
struct Streamed {
  Proc proc;
  bool fed = false;
  Matcher matcher;
};

Streamed stream(std::string_view name, const Script& in, const Script& want) {
  Streamed s{{}, false, Matcher(want)};
  s.proc = runpiped(
      name, {}, kFeed, [&](int fd) { s.fed = writescript(fd, in); },
      [&](std::string_view piece) { s.matcher.take(piece); }, measured);
  return s;
}

// 64 KiB of text without line ends.
std::string filler(char c) {
  std::string s(1 << 16, c);
  for (std::size_t i = 0; i < s.size(); i += 61) s[i] = '0' + char(i % 10);
  return s;
}

TEST(Memory, HundredMebibyteLinesInFixedMemory) {
  const Program& p = programs[0];
  const Pieces x = pieces(p);
  const std::string line = filler('a'), old = filler('o');
  long peak[2] = {0, 0};
  int i = 0;
  for (std::uint64_t n : {16, 1600}) {  // 1 MiB and 100 MiB
    if (sanitized && n > 16) n = 160;
    // A long entry of another assembler, a long old section of this one
    // and a long last line without a line end.
    const Script in = {{"[EXTENSIONS]\nASM=AS77"},
                       {line, n},
                       {"\n\n[AS74CONFIG]\n"},
                       {old, n},
                       {"\n\n[Other]\nZ="},
                       {line, n}};
    const Script want = {{"[EXTENSIONS]\n" + x.entries + ";ASM=AS77"},
                         {line, n},
                         {"\n\n" + x.colour + "[Other]\nZ="},
                         {line, n},
                         {"\n" + x.keywords}};
    Streamed s = stream(p.name, in, want);
    EXPECT_EQ(s.proc.status, 0);
    EXPECT_EQ(s.proc.err, "");
    EXPECT_TRUE(s.fed);
    EXPECT_TRUE(s.matcher.matched()) << n << " x 64 KiB: " << s.matcher.report();
    peak[i++] = s.proc.peakkib;
  }
  if (!measured) GTEST_SKIP() << "peak memory is not the program's own here";
  EXPECT_LE(peak[0], peakbound);
  EXPECT_LE(peak[1], peakbound);
  EXPECT_LE(peak[1], peak[0] + kLineGrowthKiB) << "memory grows with the line length";
}

TEST(Memory, GibibyteThroughAPipe) {
  for (const Program& p : programs) {
    // A gibibyte for one program, less for the others and under the sanitizers.
    const std::uint64_t mibs = measured && &p == &programs[0] ? 1024 : 64;
    const Pieces x = pieces(p);
    const std::string a = p.assembler, o = p.other;
    // About a mebibyte of file: short lines, an old section of this
    // assembler, a line of 256 KiB, empty lines and other sections.
    std::string shortlines;
    for (int k = 0; k < 4096; k++) {
      shortlines += 'K';
      shortlines += std::to_string(k);
      shortlines += '=';
      shortlines += std::string(k % 97, 'v') + "\n";
    }
    std::string longline;
    for (int k = 0; k < 4; k++) longline += filler(char('a' + k));
    const std::string in = "P=1\n\n[" + a + "CONFIG]\nOLD=1\n\n[Q]\nQ=" + longline + "\n" +
                           shortlines + "\n\n[Sec]\nR=2\n";
    const std::string out = "P=1\n[Q]\nQ=" + longline + "\n" + shortlines + "\n\n[Sec]\nR=2\n";
    const std::uint64_t n = ((mibs << 20) + in.size() - 1) / in.size();
    const Script input = {{"[Colors]\nText=0\n\n[EXTENSIONS]\nASM=" + o + "\n\n[Top]\n"}, {in, n}};
    const Script want = {{"[Colors]\nText=0\n[EXTENSIONS]\n" + x.entries + ";ASM=" + o + "\n\n" +
                          x.colour + "[Top]\n"},
                         {out, n},
                         {x.keywords}};
    Streamed s = stream(p.name, input, want);
    EXPECT_EQ(s.proc.status, 0) << p.name;
    EXPECT_EQ(s.proc.err, "") << p.name;
    EXPECT_TRUE(s.fed) << p.name;
    EXPECT_TRUE(s.matcher.matched()) << p.name << ": " << s.matcher.report();
    EXPECT_GE(length(input), mibs << 20);
    if (measured) {
      EXPECT_LE(s.proc.peakkib, peakbound) << p.name;
    }
  }
}

}  // namespace
