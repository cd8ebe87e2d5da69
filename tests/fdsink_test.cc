// The sink of a descriptor (fdsink) on a regular file: what it is handed,
// in pieces of every length and on every boundary of its buffers, is in
// the file, in order, once it has settled; two sinks at once, each on its
// own file, and a sink written again once it has settled; a write that
// fails, told once, with nothing written behind it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/platform.h"
#include "helpers.h"

namespace {

// The file's bytes.
std::string contents(int fd) {
  std::string s;
  char buf[1 << 16];
  lseek(fd, 0, SEEK_SET);
  for (long n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, std::size_t(n));
  return s;
}

// The threads of this process, or -1 where the system does not tell.
int threads() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "Threads:" && status >> word) return std::stoi(word);
  return -1;
}

TEST(FdSink, PiecesOnEveryBoundary) {
  constexpr std::size_t m = mapsize;  // each buffer
  constexpr std::size_t d = fdsinkfrom;  // what goes out as it comes
  std::mt19937 rng(27);
  std::string text(d + 12 * m, 0);
  for (char& c : text) c = char(rng());
  // Each case is its calls, each call the sizes of its pieces; a call of
  // one piece is made by write, the others by writev. Most begin with
  // what goes out as it comes, so that the rest is copied into the
  // buffers.
  using Calls = std::vector<std::vector<std::size_t>>;
  struct Case {
    const char* what;
    Calls calls;
  };
  Calls small;
  small.push_back({d});
  for (int i = 0; i < 300; i++) small.push_back({1 + rng() % 20000, rng() % 3, 1 + rng() % 50000});
  // Every length from none to past the short copies, one piece after the
  // other, in one call and one call each.
  Calls lengths{{d}};
  lengths.push_back({});
  for (std::size_t k = 0; k <= 40; k++) lengths.back().push_back(k);
  for (std::size_t k = 1; k <= 40; k++) lengths.push_back({k});
  const Case cases[] = {
      {"nothing", {}},
      {"less than a buffer", {{1000}}},
      {"all as it comes", {{d - 1}, {1}}},
      {"all as it comes and one byte", {{d}, {1}}},
      {"one buffer, ending on its end", {{d}, {m}}},
      {"one buffer, its end inside a piece", {{d}, {m / 2, m / 2 + 1}}},
      {"two buffers, pieces ending and starting on each end", {{d / 2, d / 2}, {m - 1, 1, 1, m - 1}}},
      {"three buffers and a bit, empty pieces among them", {{d}, {0, 5, 0, m - 5, 0}, {m, 0}, {m + 3}}},
      {"a piece of several buffers", {{d}, {3 * m + 7}, {1}}},
      {"pieces of several buffers, one call", {{d + 1}, {2 * m - 1, 1, 4 * m}}},
      {"many buffers, in short pieces", small},
      {"pieces of every short length", lengths},
  };
  for (const Case& c : cases) {
    std::FILE* f = std::tmpfile();
    ASSERT_TRUE(f);
    const int fd = fileno(f);
    FdOut out;
    Sink s = fdsink(out, fd);
    std::size_t at = 0;
    for (const std::vector<std::size_t>& call : c.calls) {
      std::vector<Piece> pieces;
      std::size_t n = 0;
      for (std::size_t size : call) {
        pieces.push_back({text.data() + at + n, size});
        n += size;
      }
      ASSERT_LE(at + n, text.size()) << c.what;
      long k = 0;
      if (pieces.size() > 1 && s.writev) {
        k = s.writev(s.ctx, pieces.data(), int(pieces.size()));
      } else {
        for (const Piece& p : pieces) k += p.size > 0 ? s.write(s.ctx, p.data, p.size) : 0;
      }
      // Each call here is short enough to be taken whole.
      ASSERT_EQ(k, long(n)) << c.what;
      at += n;
    }
    if (s.settle) {
      EXPECT_EQ(s.settle(s.ctx), 0) << c.what;
    }
    const std::string got = contents(fd);
    std::fclose(f);
    EXPECT_EQ(got.size(), at) << c.what;
    EXPECT_TRUE(got == text.substr(0, at)) << c.what;
  }
}

TEST(FdSink, TwoAtOnceAndAgainOnceSettled) {
  constexpr std::size_t m = mapsize;
  std::mt19937 rng(28);
  std::string text[2];
  for (std::string& t : text) {
    t.resize(fdsinkfrom + 5 * m + 77);
    for (char& c : t) c = char(rng());
  }
  const int before = threads();
  std::FILE* f[2] = {std::tmpfile(), std::tmpfile()};
  ASSERT_TRUE(f[0] && f[1]);
  FdOut out[2];
  Sink s[2] = {fdsink(out[0], fileno(f[0])), fdsink(out[1], fileno(f[1]))};
  // Each written as many times, in turns, in pieces of every length; the
  // second time after each has settled, which starts it over.
  std::string want[2];
  for (int round = 0; round < 2; round++) {
    std::size_t at[2] = {0, 0};
    while (at[0] < text[0].size() || at[1] < text[1].size()) {
      for (int i = 0; i < 2; i++) {
        const std::size_t n = std::min<std::size_t>(1 + rng() % (m / 3), text[i].size() - at[i]);
        if (n == 0) continue;
        ASSERT_EQ(s[i].write(s[i].ctx, text[i].data() + at[i], n), long(n)) << round << " " << i;
        at[i] += n;
      }
    }
    for (int i = 0; i < 2; i++) {
      want[i] += text[i];
      ASSERT_TRUE(s[i].settle);
      EXPECT_EQ(s[i].settle(s[i].ctx), 0) << round << " " << i;
      EXPECT_TRUE(contents(fileno(f[i])) == want[i]) << round << " " << i;
    }
    // A settled sink keeps no thread.
    if (before >= 0) {
      EXPECT_EQ(threads(), before) << round;
    }
  }
  for (std::FILE* g : f) std::fclose(g);
}

// The files this process writes limited to `n` bytes while it stands,
// with the signal of a write past the limit ignored, as the programs
// ignore it: such a write fails with EFBIG, one that reaches the limit
// writes up to it.
struct FileSizeLimit {
  explicit FileSizeLimit(std::uint64_t n) {
    getrlimit(RLIMIT_FSIZE, &was);
    rlimit now = was;
    now.rlim_cur = rlim_t(n);
    ok = n <= was.rlim_max && setrlimit(RLIMIT_FSIZE, &now) == 0;
    sigxfsz = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, sigxfsz);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  rlimit was;
  bool ok;
  void (*sigxfsz)(int);
};

// A write that fails, in what goes out as it comes or in any buffer the
// thread writes (the first, its end, one further on, the one in front of
// the last, the last, which only the settle finds), in output that ends
// inside a buffer and on a buffer's end: the first failure is told once,
// by the call that finds it or by the settle, as EFBIG; the file holds the
// bytes in front of the limit and nothing behind it; and behind a failure
// of the thread, a write once the sink has settled fails too, writing
// nothing, even where the file could take it.
TEST(FdSink, AFailedWriteIsToldOnceAndNothingFollowsIt) {
  constexpr std::size_t m = mapsize;
  constexpr std::size_t d = fdsinkfrom;
  std::mt19937 rng(29);
  std::string text(d + 8 * m + 123, 0);
  for (char& c : text) c = char(rng());
  struct Case {
    const char* what;
    std::uint64_t limit;
  };
  const Case cases[] = {
      {"in what goes out as it comes", d / 2},
      {"in the first buffer", d + m / 2},
      {"at the end of the first buffer", d + m},
      {"a byte into the second buffer", d + m + 1},
      {"further on", d + 3 * m + 7},
      {"in the buffer in front of the last", d + 7 * m - 5},
      {"in the last buffer, not full", d + 8 * m + 100},
      {"nowhere", text.size()},
  };
  for (std::size_t size : {text.size(), d + 8 * m}) {
    // Calls a buffer long, which end on the buffers' ends, and calls that
    // end anywhere.
    for (std::size_t call : {m, m / 3 + 1}) {
      for (const Case& c : cases) {
        const std::string what = std::string(c.what) + ", " + std::to_string(size) +
                                 " bytes in calls of " + std::to_string(call);
        std::FILE* f = std::tmpfile();
        ASSERT_TRUE(f);
        const int fd = fileno(f);
        int told = 0, error = 0;
        FdOut out;
        Sink s = fdsink(out, fd);
        ASSERT_TRUE(s.settle);
        {
          FileSizeLimit limit(c.limit);
          ASSERT_TRUE(limit.ok) << "the file size cannot be limited here";
          // As the writer writes: what goes out as it comes first, then
          // calls of `call` bytes, each taken whole or in part, until one
          // fails.
          for (std::size_t at = 0; at < size && told == 0;) {
            const std::size_t n = std::min(at == 0 ? d : call, size - at);
            for (std::size_t done = 0; done < n;) {
              const long k = s.write(s.ctx, text.data() + at + done, n - done);
              if (k < 0) {
                told++;
                error = errno;
                break;
              }
              ASSERT_GT(k, 0) << what;
              done += std::size_t(k);
            }
            at += n;
          }
          if (s.settle(s.ctx) != 0) {
            told++;
            error = errno;
          }
          // Settled, the sink has nothing more to tell.
          EXPECT_EQ(s.settle(s.ctx), 0) << what;
        }
        const bool fails = c.limit < size;
        if (fails && c.limit >= d) {
          errno = 0;
          EXPECT_EQ(s.write(s.ctx, text.data(), 10), -1) << what;
          EXPECT_EQ(errno, EFBIG) << what;
          EXPECT_EQ(s.settle(s.ctx), 0) << what;
        }
        const std::string got = contents(fd);
        std::fclose(f);
        EXPECT_EQ(told, fails ? 1 : 0) << what;
        if (fails) {
          EXPECT_EQ(error, EFBIG) << what;
        }
        EXPECT_EQ(got.size(), std::min<std::uint64_t>(c.limit, size)) << what;
        EXPECT_TRUE(text.starts_with(got)) << what;
      }
    }
  }
}

}  // namespace
