// The floor that the benchmarks measure the programs against copies its
// input byte for byte and counts its line feeds, whether it maps a regular
// file or reads a pipe, on every shape of file, and a mapped file goes out
// a window at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/genini.h"
#include "process.h"

extern char** environ;

namespace {

constexpr std::size_t window = 1 << 20;

struct Copy {
  int status = -1;  // exit status, or 128 + signal number
  std::string out, err;
};

// Runs `floor --count` behind `front` (such as a tracer), its standard
// input the descriptor `in`.
Copy runfloor(int in, std::vector<std::string> front = {}) {
  TempFile out, err;
  std::vector<std::string> cmd = std::move(front);
  cmd.push_back(TINTLIST_FLOOR);
  cmd.push_back("--count");
  std::vector<char*> argv;
  for (std::string& s : cmd) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.path.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&fa, 2, err.path.c_str(), O_WRONLY | O_TRUNC, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("posix_spawnp");
  int ws;
  while (waitpid(pid, &ws, 0) < 0)
    if (errno != EINTR) throw std::runtime_error("waitpid");
  Copy c;
  c.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  c.out = readfile(out.path);
  c.err = readfile(err.path);
  return c;
}

// The floor on `input` as a regular file, from byte `from` on.
Copy mapped(const std::string& input, off_t from = 0) {
  TempFile in(input);
  int fd = open(in.path.c_str(), O_RDONLY);
  if (fd < 0 || lseek(fd, from, SEEK_SET) != from) throw std::runtime_error("open");
  Copy c = runfloor(fd);
  close(fd);
  return c;
}

// The floor on `input` written to it through a pipe.
Copy piped(const std::string& input) {
  FedPipe p(input);
  return runfloor(p.fd);
}

std::string linefeeds(const std::string& s) {
  return std::to_string(std::count(s.begin(), s.end(), '\n')) + "\n";
}

// A generated file that ends inside a window and inside a block of 16.
std::string generatedfile() {
  GenOptions opt;
  opt.size = 3 * window + 4099;
  return generated(opt);
}

void expectcopy(const Copy& c, const std::string& input) {
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.out.size(), input.size());
  EXPECT_TRUE(c.out == input) << "the copy differs from the input";
  EXPECT_EQ(c.err, linefeeds(input));
}

TEST(Floor, CopiesAMappedFile) {
  std::string input = generatedfile();
  expectcopy(mapped(input), input);
}

TEST(Floor, CopiesAPipe) {
  std::string input = generatedfile();
  expectcopy(piped(input), input);
}

TEST(Floor, CopiesEveryShape) {
  // The yardstick of every shape the benchmark measures on: CR LF line
  // ends, bare line feeds and runs of one-byte lines among them.
  for (const ShapeName& s : shapes) {
    SCOPED_TRACE(s.name);
    GenOptions opt;
    opt.shape = s.shape;
    opt.size = 2 * window + 4099;
    std::string input = generated(opt);
    expectcopy(mapped(input), input);
  }
}

TEST(Floor, CopiesFromWhereTheInputStands) {
  // Not at a page's start: the window is mapped from the page before.
  std::string input = generatedfile();
  expectcopy(mapped(input, 5001), input.substr(5001));
  expectcopy(mapped(input, off_t(window) + 4096), input.substr(window + 4096));
}

TEST(Floor, CountsEveryByteALineFeed) {
  // As many line feeds in each lane of 16 bytes as there can be, over
  // more than a window.
  std::string input(window + 33, '\n');
  expectcopy(mapped(input), input);
  expectcopy(piped(input), input);
}

TEST(Floor, CopiesNothing) {
  expectcopy(mapped(""), "");
  expectcopy(piped(""), "");
}

TEST(Floor, WritesAMappedFileAWindowAtATime) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  std::string input = generatedfile();
  TempFile in(input), trace;
  int fd = open(in.path.c_str(), O_RDONLY);
  std::vector<std::string> strace = {"strace", "-o", trace.path, "-e", "trace=execve,write", "--"};
#ifdef TINTLIST_SANITIZED
  // The leak checker gives up on a traced program and fails the run.
  strace.insert(strace.begin(), {"env", "ASAN_OPTIONS=detect_leaks=0"});
#endif
  Copy c = runfloor(fd, strace);
  close(fd);
  bool traced = false;
  long writes = 0;
  std::istringstream lines(readfile(trace.path));
  for (std::string l; std::getline(lines, l);) {
    traced = traced || l.starts_with("execve(");
    writes += l.starts_with("write(1,");
  }
  if (!traced) GTEST_SKIP() << "strace cannot trace here: " << c.err;
  expectcopy(c, input);
  EXPECT_EQ(writes, long((input.size() + window - 1) / window));
}

}  // namespace
