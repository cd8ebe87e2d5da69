// A filter's pipes: a pipe on standard input or output is made to hold a
// window of input, so that the programs on its two ends take turns less
// often; one that holds more already keeps its size, and a system that
// refuses to size it changes nothing in the output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/read.h"
#include "process.h"
#include "programs.h"

namespace {

const std::string input =
    "[Editor]\nTabSize=8\n\n[EXTENSIONS]\nASM=AS10\nTXT=TEXT\n\n[Colors]\nText=0\n";

struct Piped {
  Proc run;
  std::string out;
  int insize = 0, outsize = 0;  // the pipes' sizes after the run
};

// Runs `name` behind `front` with `input` in a pipe on its standard input
// and its standard output another pipe, whose sizes start at `start` (0:
// as the system makes them).
Piped piped(const std::vector<std::string>& front, const std::string& name, int start = 0) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
  if (start > 0) {
    fcntl(in[0], F_SETPIPE_SZ, start);
    fcntl(out[0], F_SETPIPE_SZ, start);
  }
  // Input and output are small: both fit in the pipes as the system makes
  // them, so that nothing waits.
  if (write(in[1], input.data(), input.size()) != long(input.size())) throw std::runtime_error("write");
  close(in[1]);
  Piped p;
  p.run = runbehind(front, name, {}, in[0], out[1]);
  close(out[1]);
  char buf[1 << 16];
  for (long n; (n = read(out[0], buf, sizeof buf)) > 0;) p.out.append(buf, std::size_t(n));
  p.insize = fcntl(in[0], F_GETPIPE_SZ);
  p.outsize = fcntl(out[0], F_GETPIPE_SZ);
  close(in[0]);
  close(out[0]);
  return p;
}

TEST(Pipes, HoldAWindowOfInput) {
  if (std::getenv("TINTLIST_RUNNER")) GTEST_SKIP() << "the pipes would be the emulator's";
  if (std::stoul(readfile("/proc/sys/fs/pipe-max-size")) < mapsize)
    GTEST_SKIP() << "the system allows no pipe as large as a window";
  for (const Program& prog : programs) {
    SCOPED_TRACE(prog.name);
    const std::string expected = runwith(prog.name, input).out;
    Piped p = piped({}, prog.name);
    EXPECT_EQ(p.run.status, 0) << p.run.err;
    EXPECT_EQ(p.out, expected);
    EXPECT_GE(p.insize, int(mapsize));
    EXPECT_GE(p.outsize, int(mapsize));
  }
}

TEST(Pipes, OnesThatHoldAWindowAreLeftAsTheyAre) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here, or would trace an emulator";
  TempFile log;
  Piped p = piped(strace({"-e", "trace=fcntl"}, log.path), "tintlist-m8", int(mapsize));
  ASSERT_EQ(p.run.status, 0) << p.run.err;
  EXPECT_EQ(p.insize, int(mapsize));
  EXPECT_EQ(p.outsize, int(mapsize));
  // Never set, so that a pipe made larger still is never made smaller.
  EXPECT_EQ(readfile(log.path).find("F_SETPIPE_SZ"), std::string::npos) << readfile(log.path);
}

TEST(Pipes, RefusedSizesChangeNothing) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here, or would trace an emulator";
  const std::string expected = runwith("tintlist-m8", input).out;
  for (const char* error : {"EPERM", "EBUSY"}) {
    SCOPED_TRACE(error);
    Piped p = piped(strace({"-e", std::string("inject=fcntl:error=") + error + ":when=2+2"}),
                    "tintlist-m8");
    EXPECT_EQ(p.run.status, 0) << p.run.err;
    EXPECT_EQ(p.run.err, "");
    EXPECT_EQ(p.out, expected);
    EXPECT_LT(p.insize, int(mapsize));
  }
}

}  // namespace
