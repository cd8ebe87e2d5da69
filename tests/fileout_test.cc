// Output to a regular file, which a thread writes behind the run once its
// beginning has gone out as it came: the same bytes as written into a pipe, for
// outputs that fill its buffers no, one, two, three and many times, also
// while each of the thread's writes is slow, and where the thread cannot be
// started; a write of the thread that fails, at its first buffer or a later
// one, told as a write that fails at once is, with nothing written after
// it; and input cut short while the thread writes, of which no byte that
// is gone goes out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>
#include <sstream>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

#include "bench/genini.h"
#include "core/platform.h"
#include "process.h"

namespace {

const std::string prog = "tintlist-m8";

// Runs the program on `input` (a regular file), its output into a regular
// file, behind `front`; the output is returned as out. While it runs,
// `during` is called with the names of the two files.
Proc intofile(const std::string& input, const std::vector<std::string>& front = {},
              const std::function<void(const std::string& in, const std::string& out)>& during = {}) {
  TempFile in(input), out;
  int fd = open(in.path.c_str(), O_RDONLY);
  int o = open(out.path.c_str(), O_WRONLY | O_TRUNC);
  Proc p = runbehind(front, prog, {}, fd, o, [&](int) {
    if (during) during(in.path, out.path);
  });
  close(fd);
  close(o);
  p.out = readfile(out.path);
  return p;
}

// The same into a pipe, written as it comes.
Proc intopipe(const std::string& input) {
  TempFile in(input);
  int fd = open(in.path.c_str(), O_RDONLY);
  std::string out;
  Proc p = runpiped(prog, {}, fd, {}, [&](std::string_view piece) { out += piece; });
  close(fd);
  p.out = out;
  return p;
}

std::string input(Shape shape, std::uint64_t size) {
  GenOptions opt;
  opt.size = size;
  opt.shape = shape;
  opt.seed = 27;
  return generated(opt);
}

TEST(FileOut, SameAsIntoAPipe) {
  if (std::getenv("TINTLIST_RUNNER")) GTEST_SKIP() << "an emulator's programs write as they come";
  constexpr std::uint64_t m = mapsize, d = fdsinkfrom;
  // Sizes about what goes out as it comes, and past it about one, two,
  // three and many buffers.
  for (Shape shape : {Shape::realistic, Shape::commented, Shape::dropped}) {
    for (std::uint64_t size : {d - m / 2, d + m / 2, d + m + m / 3, d + 2 * m + 5, d + 3 * m + m / 2, d + 20 * m}) {
      const std::string in = input(shape, size);
      const Proc want = intopipe(in), got = intofile(in);
      const std::string what = std::to_string(int(shape)) + " " + std::to_string(size);
      ASSERT_EQ(want.status, 0) << what << want.err;
      EXPECT_EQ(got.status, 0) << what << got.err;
      EXPECT_EQ(got.err, "") << what;
      EXPECT_EQ(got.out.size(), want.out.size()) << what;
      EXPECT_TRUE(got.out == want.out) << what;
    }
  }
}

// Each of the thread's writes slow: the run fills the other buffer
// meanwhile, and waits before it fills the one being written.
TEST(FileOut, SameWhileEachWriteIsSlow) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here, or would trace an emulator";
  const std::string in = input(Shape::realistic, fdsinkfrom + 5 * mapsize + 1000);
  const Proc want = intopipe(in);
  const Proc got = intofile(in, strace({"-e", "inject=write:delay_enter=100000"}));
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out.size(), want.out.size());
  EXPECT_TRUE(got.out == want.out);
}

// The thread's writes of standard output in a run of `in`, counted by strace.
long threadwrites(const std::string& in) {
  TempFile log;
  intofile(in, strace({"-e", "trace=write"}, log.path));
  std::istringstream lines(readfile(log.path));
  long n = 0;
  for (std::string l; std::getline(lines, l);)
    if (l.find("write(1,") != std::string::npos) n++;
  return n;
}

TEST(FileOut, AFailedWriteIsTold) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here, or would trace an emulator";
#ifdef TINTLIST_SANITIZED
  GTEST_SKIP() << "the sanitizers' own writes are counted";
#endif
  const std::string in = input(Shape::commented, fdsinkfrom + 5 * mapsize);
  const Proc want = intopipe(in);
  const long writes = threadwrites(in);
  ASSERT_GE(writes, 4);
  struct Case {
    std::string what;
    std::vector<std::string> front;
    std::string error;
  };
  // The file-size limit within the thread's first buffer or second (the
  // writes as it comes end within a window's worth of fdsinkfrom), and a
  // few further on; its second write failed, and its last, which only the
  // wait at the end finds. (strace counts the calls of each thread: the
  // first write of the run's own thread is the message.)
  const Case cases[] = {
      {"the limit in the first buffers",
       {TINTLIST_LIMITFSIZE, "-n", std::to_string(fdsinkfrom + mapsize + mapsize / 10)},
       "File too large"},
      {"the limit further on",
       {TINTLIST_LIMITFSIZE, "-n", std::to_string(fdsinkfrom + 3 * mapsize + mapsize / 2)},
       "File too large"},
      {"second", strace({"-e", "inject=write:error=ENOSPC:when=2"}), "No space left on device"},
      {"last", strace({"-e", "inject=write:error=ENOSPC:when=" + std::to_string(writes)}),
       "No space left on device"},
  };
  for (const Case& c : cases) {
    const Proc got = intofile(in, c.front);
    EXPECT_EQ(got.status, 2) << c.what;
    EXPECT_EQ(got.err, prog + ": standard output: " + c.error + "\n") << c.what;
    // What went out is the output's beginning: none of the buffers behind
    // the one that failed.
    EXPECT_LT(got.out.size(), want.out.size()) << c.what;
    EXPECT_TRUE(want.out.starts_with(got.out)) << c.what << ": " << got.out.size() << " bytes";
  }
}

// Where the buffers cannot be mapped or the thread cannot be made, the
// output goes out as it comes, all of it, by the run alone: no other
// thread makes a call. (The run stops after a minute, should it wait for
// a thread that is not there.)
TEST(FileOut, WrittenAsItComesWhereTheThreadCannotStart) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here, or would trace an emulator";
  const std::string in = input(Shape::realistic, fdsinkfrom + 5 * mapsize);
  const Proc want = intopipe(in);
  ASSERT_EQ(want.status, 0) << want.err;
  // The buffers are the first memory mapped, not of a file, once what
  // goes out as it comes has gone out.
  TempFile maps;
  intofile(in, strace({"-e", "trace=mmap,write,writev"}, maps.path));
  std::istringstream calls(readfile(maps.path));
  std::uint64_t out = 0;
  int n = 0, buffers = 0;
  for (std::string l; std::getline(calls, l) && buffers == 0;) {
    if (l.find("mmap(") != std::string::npos) {
      n++;
      if (out >= fdsinkfrom && l.find("MAP_ANONYMOUS") != std::string::npos) buffers = n;
    } else if (l.find("write(1,") != std::string::npos || l.find("writev(1,") != std::string::npos) {
      out += std::stoull(l.substr(l.rfind("= ") + 2));
    }
  }
  ASSERT_GT(buffers, 0) << "no mapping of the buffers";
  struct Case {
    const char* what;
    std::string calls, how;
  };
  const Case cases[] = {
      {"the buffers cannot be mapped", "mmap", "error=ENOMEM:when=" + std::to_string(buffers)},
      {"the thread cannot be made", "clone3,clone", "error=EAGAIN"},
  };
  for (const Case& c : cases) {
    TempFile log;
    // (strace injects into the calls it traces.)
    std::vector<std::string> front = {"timeout", "60"};
    for (const std::string& a : strace({"-e", "trace=write,writev," + c.calls, "-e",
                                        "inject=" + c.calls + ":" + c.how},
                                       log.path))
      front.push_back(a);
    const Proc got = intofile(in, front);
    EXPECT_EQ(got.status, 0) << c.what << ": " << got.err;
    EXPECT_EQ(got.err, "") << c.what;
    EXPECT_EQ(got.out.size(), want.out.size()) << c.what;
    EXPECT_TRUE(got.out == want.out) << c.what;
    // Each line of the trace begins with the id of the thread that made
    // the call.
    const std::string trace = readfile(log.path);
    EXPECT_NE(trace.find("(INJECTED)"), std::string::npos) << c.what;
    std::set<std::string> threads;
    std::istringstream lines(trace);
    for (std::string l; std::getline(lines, l);) threads.insert(l.substr(0, l.find(' ')));
    EXPECT_EQ(threads.size(), 1u) << c.what;
  }
}

// The input cut short while the thread writes a buffer slowly and the run
// fills the other: the run goes on from pages that are gone, which read
// as zero bytes, into that buffer, which is not written. It fails as a
// run whose input was cut short, and what went out is the output's
// beginning, written before the cut, with none of those zero bytes.
TEST(FileOut, InputCutShortWhileTheThreadWrites) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here, or would trace an emulator";
  const std::string in = input(Shape::realistic, fdsinkfrom + 12 * mapsize);
  const Proc want = intopipe(in);
  ASSERT_EQ(want.status, 0) << want.err;
  ASSERT_EQ(want.out.find('\0'), std::string::npos);
  // The thread's second write waits half a second: once its first is in
  // the file, the input is cut in front of where the run is.
  const Proc got = intofile(in, strace({"-e", "inject=write:delay_enter=500000:when=2"}),
                            [&](const std::string& input, const std::string& output) {
                              struct stat st;
                              for (int i = 0; i < 10000; i++) {
                                if (stat(output.c_str(), &st) == 0 &&
                                    std::uint64_t(st.st_size) >= fdsinkfrom + mapsize)
                                  break;
                                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                              }
                              ASSERT_EQ(truncate(input.c_str(), off_t(fdsinkfrom)), 0);
                            });
  EXPECT_EQ(got.status, 2) << got.err;
  EXPECT_EQ(got.err, prog + ": standard input: the file was cut short while it was read\n");
  EXPECT_EQ(got.out.find('\0'), std::string::npos) << got.out.size() << " bytes written";
  EXPECT_GE(got.out.size(), fdsinkfrom + mapsize);
  EXPECT_TRUE(want.out.starts_with(got.out)) << got.out.size() << " bytes written";
}

}  // namespace
