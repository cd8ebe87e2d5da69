// The peak memory of a merge does not grow with the file: a generated file
// of 200 MiB with long lines against one a hundred times smaller.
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
    const std::string a = p.asxx;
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

}  // namespace
