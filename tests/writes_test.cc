// The programs write their output in large pieces whatever the shape of
// the input: the calls that write standard output, counted with strace,
// stay about as many as the output fills buffers, on a file of many short
// sections to remove as on a realistic one, read as a regular file and
// through a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "bench/genini.h"
#include "core/text.h"
#include "process.h"
#include "programs.h"

namespace {

struct Traced {
  Proc run;
  bool traced = false;  // strace could trace the program
  long writes = 0;      // calls that wrote standard output
  std::uint64_t bytes = 0;  // the output's size
};

// Runs program `name` under strace on `input`, a regular file or, with
// `piped`, a pipe, its output a regular file.
Traced traced(std::string_view name, const std::string& input, bool piped) {
  TempFile trace, out, in(piped ? "" : input);
  std::vector<std::string> strace = {
      "strace", "-f", "-o", trace.path, "-e", "trace=execve,write,writev,pwrite64,pwritev", "--"};
#ifdef TINTLIST_SANITIZED
  // The leak checker gives up on a traced program and fails the run.
  strace.insert(strace.begin(), {"env", "ASAN_OPTIONS=detect_leaks=0"});
#endif
  int outfd = open(out.path.c_str(), O_WRONLY | O_TRUNC);
  Traced t;
  if (piped) {
    FedPipe p(input);
    t.run = runbehind(strace, name, {}, p.fd, outfd);
  } else {
    int fd = open(in.path.c_str(), O_RDONLY);
    t.run = runbehind(strace, name, {}, fd, outfd);
    close(fd);
  }
  close(outfd);
  struct stat st;
  if (stat(out.path.c_str(), &st) == 0) t.bytes = std::uint64_t(st.st_size);
  // strace writes a line for each call, behind the process id with -f.
  std::istringstream lines(readfile(trace.path));
  for (std::string l; std::getline(lines, l);) {
    std::size_t c = l.find_first_not_of("0123456789 ");
    std::string_view call = std::string_view(l).substr(c == std::string::npos ? l.size() : c);
    if (call.starts_with("execve(")) t.traced = true;
    for (std::string_view w : {"write(1,", "writev(1,", "pwrite64(1,", "pwritev(1,"})
      if (call.starts_with(w)) t.writes++;
  }
  return t;
}

// The most calls that may write `bytes` of output: a full buffer for every
// bufsize bytes, and beside those at most as many pieces written on their
// own (a piece goes out on its own only when it is a buffer long or more),
// and a few for the ends of the output.
long bound(std::uint64_t bytes) { return long(2 * (bytes / bufsize) + 8); }

void check(Shape shape) {
  if (std::getenv("TINTLIST_RUNNER")) GTEST_SKIP() << "the calls traced are the emulator's";
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  GenOptions opt;
  opt.size = 4 << 20;
  opt.shape = shape;
  const std::string input = generated(opt);
  for (const Program& p : programs) {
    for (bool piped : {false, true}) {
      SCOPED_TRACE(std::string(p.name) + (piped ? ", input a pipe" : ", input a regular file"));
      Traced t = traced(p.name, input, piped);
      if (!t.traced) GTEST_SKIP() << "strace cannot trace here: " << t.run.err;
      EXPECT_EQ(t.run.status, 0) << t.run.err;
      EXPECT_GT(t.bytes, input.size() / 2);
      EXPECT_LE(t.writes, bound(t.bytes))
          << t.writes << " calls wrote " << t.bytes << " bytes, with buffers of " << bufsize;
    }
  }
}

TEST(Writes, ManyShortSectionsRemoved) { check(Shape::removal); }

TEST(Writes, RealisticFile) { check(Shape::realistic); }

}  // namespace
