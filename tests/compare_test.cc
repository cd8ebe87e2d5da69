// The comparing sink: the other sink is brought in only at the first byte
// that differs, and then gets the whole output, the equal part copied
// from the file.
#include "core/compare.h"

#include "core/read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// A file holding `text`, removed with the object.
struct File {
  explicit File(const std::string& text) {
    char tmpl[] = "/tmp/tintlist-compare-XXXXXX";
    fd = mkstemp(tmpl);
    path = tmpl;
    EXPECT_EQ(write(fd, text.data(), text.size()), long(text.size()));
  }
  ~File() {
    close(fd);
    unlink(path.c_str());
  }
  int fd;
  std::string path;
};

struct Opened {
  int calls = 0;
  bool fails = false;
  int fd = -1;  // the descriptor the equal part is copied into, or -1: through the sink
  std::string got;
};

long take(void* ctx, const char* buf, std::size_t n) {
  // A sink that takes at most 1000 bytes a call, as a pipe may.
  n = n > 1000 ? 1000 : n;
  static_cast<Opened*>(ctx)->got.append(buf, n);
  return long(n);
}

bool opentaker(void* ctx, Sink& to, int& tofd) {
  Opened& o = *static_cast<Opened*>(ctx);
  tofd = o.fd;
  o.calls++;
  if (o.fails) {
    errno = EROFS;
    return false;
  }
  to = Sink{take, &o};
  return true;
}

long full(void*, const char*, std::size_t) {
  errno = ENOSPC;
  return -1;
}

// A new sink that cannot be written: a full disk.
bool openfull(void* ctx, Sink& to, int& tofd) {
  static_cast<Opened*>(ctx)->calls++;
  tofd = -1;
  to = Sink{full, nullptr};
  return true;
}

// Writes `out` in pieces of `piece` bytes, as the core would.
bool writeall(Compare& c, const std::string& out, std::size_t piece) {
  for (std::size_t at = 0; at < out.size();) {
    long w = comparewrite(&c, out.data() + at, std::min(piece, out.size() - at));
    if (w <= 0) return false;
    at += std::size_t(w);
  }
  return compareend(c);
}

TEST(Compare, OtherSinkOnlyFromTheFirstDifference) {
  const std::string big(200000, 'x');
  std::string late = big;
  late[150000] = 'y';
  struct Case {
    const char* what;
    std::string file, out;
  };
  const std::vector<Case> cases = {
      {"the same", "abc\ndef\n", "abc\ndef\n"},
      {"both empty", "", ""},
      {"the same, larger than a read", big, big},
      {"the first byte", "abc\n", "xbc\n"},
      {"the last byte", "abc\n", "abc\r"},
      {"late in a large file", big, late},
      {"output shorter", "abc\ndef\n", "abc\n"},
      {"output empty", "abc\n", ""},
      {"output longer", "abc\n", "abc\ndef\n"},
      {"file empty", "", "abc\n"},
  };
  for (const Case& c : cases)
    for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(1) << 20}) {
      File f(c.file);
      Opened o;
      Compare cmp;
      compareinit(cmp, f.fd, c.file.size(), nullptr, opentaker, &o);
      ASSERT_TRUE(writeall(cmp, c.out, piece)) << c.what;
      bool same = c.file == c.out;
      EXPECT_EQ(cmp.differs, !same) << c.what;
      EXPECT_EQ(o.calls, same ? 0 : 1) << c.what << ", pieces of " << piece;
      EXPECT_EQ(o.got, same ? "" : c.out) << c.what << ", pieces of " << piece;
      EXPECT_EQ(lseek(f.fd, 0, SEEK_CUR), long(c.file.size())) << "the file's offset moved";
    }
}

TEST(Compare, WithoutAnotherSinkItOnlyTells) {
  File f("abc\ndef\n");
  Compare cmp;
  compareinit(cmp, f.fd, 8, nullptr, nullptr, nullptr);
  EXPECT_TRUE(writeall(cmp, "abc\nxyz and more\n", 3));
  EXPECT_TRUE(cmp.differs);
  EXPECT_EQ(cmp.same, 4u);
  // Pieces behind the difference are taken whole, and dropped.
  const Piece pieces[] = {{"more ", 5}, {"and more\n", 9}};
  EXPECT_EQ(comparewritev(&cmp, pieces, 2), 14);
  EXPECT_EQ(cmp.same, 4u);
}

TEST(Compare, FailuresAreKept) {
  File f("abc\n");
  Opened o;
  o.fails = true;
  Compare cmp;
  compareinit(cmp, f.fd, 4, nullptr, opentaker, &o);
  EXPECT_EQ(comparewrite(&cmp, "ab", 2), 2);
  EXPECT_EQ(comparewrite(&cmp, "x\n", 2), -1);
  EXPECT_EQ(cmp.fault, CompareFault::Open);
  EXPECT_EQ(cmp.error, EROFS);
  EXPECT_EQ(comparewrite(&cmp, "\n", 1), -1) << "nothing more after a failure";
  EXPECT_EQ(errno, EROFS);
  EXPECT_FALSE(compareend(cmp));
  // A file that cannot be read.
  Compare bad;
  compareinit(bad, -1, 4, nullptr, opentaker, &o);
  EXPECT_EQ(comparewrite(&bad, "abc\n", 4), -1);
  EXPECT_EQ(bad.fault, CompareFault::Read);
  EXPECT_EQ(bad.error, EBADF);
  // The equal part cannot be had when the new sink comes in: the file was
  // cut short meanwhile (read, or copied file to file), or the new sink
  // fails.
  struct Case {
    const char* what;
    bool cut;     // the file is cut short once the equal part was compared
    bool tofile;  // the equal part is copied file to file
    CompareFault fault;
    int error;
  };
  const Case cases[] = {
      {"cut short, read", true, false, CompareFault::Read, EIO},
      {"cut short, copied", true, true, CompareFault::Read, EIO},
      {"the new sink fails", false, false, CompareFault::Write, ENOSPC},
  };
  for (const Case& c : cases) {
    File g("abcdef\n"), into("");
    Opened t;
    t.fd = c.tofile ? into.fd : -1;
    Compare cut;
    compareinit(cut, g.fd, 7, nullptr, c.cut ? opentaker : openfull, &t);
    EXPECT_EQ(comparewrite(&cut, "abcd", 4), 4) << c.what;
    if (c.cut) {
      ASSERT_EQ(ftruncate(g.fd, 2), 0);
    }
    EXPECT_EQ(comparewrite(&cut, "X\n", 2), -1) << c.what;
    EXPECT_EQ(cut.fault, c.fault) << c.what;
    EXPECT_EQ(cut.error, c.error) << c.what;
    EXPECT_FALSE(compareend(cut)) << c.what;
  }
}

// A sink brought in that writes behind: settled by the comparing sink's
// settle, which tells its failure; one that needs none, and a comparison
// that brought none in, settle at once.
struct Behind {
  bool settles;  // the sink has a settle
  int error;     // what its settle fails with, or 0
  int calls = 0;
};

int settlebehind(void* ctx) {
  Behind& b = *static_cast<Behind*>(ctx);
  b.calls++;
  errno = b.error;
  return b.error != 0 ? -1 : 0;
}

bool openbehind(void* ctx, Sink& to, int& tofd) {
  Behind& b = *static_cast<Behind*>(ctx);
  tofd = -1;
  to = Sink{[](void*, const char*, std::size_t n) { return long(n); }, &b, nullptr, false,
            b.settles ? settlebehind : nullptr};
  return true;
}

TEST(Compare, SettleIsTheOtherSinks) {
  struct Case {
    const char* what;
    std::string out;  // the output, against the file "abc\n"
    bool open;        // another sink is brought in at a difference
    bool settles;
    int error;
    int calls;        // of the other sink's settle
  };
  const Case cases[] = {
      {"the same", "abc\n", true, true, 0, 0},
      {"differs, settled", "abd\n", true, true, 0, 1},
      {"differs, its settle fails", "abd\n", true, true, ENOSPC, 1},
      {"differs, a sink without a settle", "abd\n", true, false, ENOSPC, 0},
      {"differs, no other sink", "abd\n", false, true, ENOSPC, 0},
  };
  for (const Case& c : cases) {
    File f("abc\n");
    Behind b{c.settles, c.error};
    Compare cmp;
    compareinit(cmp, f.fd, 4, nullptr, c.open ? openbehind : nullptr, &b);
    const Sink s = comparesink(cmp);
    ASSERT_TRUE(writeall(cmp, c.out, 2)) << c.what;
    ASSERT_TRUE(s.settle) << c.what;
    errno = 0;
    const bool fails = c.calls > 0 && c.error != 0;
    EXPECT_EQ(s.settle(s.ctx), fails ? -1 : 0) << c.what;
    if (fails) {
      EXPECT_EQ(errno, c.error) << c.what;
    }
    EXPECT_EQ(b.calls, c.calls) << c.what;
  }
}

// The file's bytes in the reader's window are not read again: input passed
// on from its own offset is the same without a look, other output is
// compared with the window, and only what lies outside it is read.
TEST(Compare, BytesInHandAreNotReadAgain) {
  static Reader r;
  const std::string text = "abc\ndef\nghi\n";
  readinit(r, Source{});
  r.buf = text.data();
  r.offset = 0;
  r.end = 8;  // the window holds the first two lines
  Compare cmp;
  // The file cannot be read at all: any read fails with EBADF.
  compareinit(cmp, -1, text.size(), &r, nullptr, nullptr);
  EXPECT_EQ(comparewrite(&cmp, text.data(), 4), 4);  // input at its own offset
  const std::string second = "def\n";
  EXPECT_EQ(comparewrite(&cmp, second.data(), 4), 4);  // compared with the window
  EXPECT_FALSE(cmp.differs);
  EXPECT_EQ(cmp.fault, CompareFault::None);
  EXPECT_EQ(cmp.same, 8u);
  // Input from another offset that differs from the file there.
  Compare other;
  compareinit(other, -1, text.size(), &r, nullptr, nullptr);
  EXPECT_EQ(comparewrite(&other, text.data() + 4, 4), 4);
  EXPECT_TRUE(other.differs);
  EXPECT_EQ(other.same, 0u);
  // Behind the window, the file is read.
  EXPECT_EQ(comparewrite(&cmp, "ghi\n", 4), -1);
  EXPECT_EQ(cmp.fault, CompareFault::Read);
  EXPECT_EQ(cmp.error, EBADF);
}

// The equal part goes straight from file to file, where the new sink
// has a descriptor; the rest through the sink.
TEST(Compare, EqualPartCopiedFileToFile) {
  File f("abc\ndef\n"), into("");
  Opened o;
  o.fd = into.fd;
  Compare cmp;
  compareinit(cmp, f.fd, 8, nullptr, opentaker, &o);
  ASSERT_TRUE(writeall(cmp, "abc\nxyz\n", 3));
  EXPECT_EQ(o.got, "xyz\n");
  char got[16] = {};
  EXPECT_EQ(pread(into.fd, got, sizeof got, 0), 4);
  EXPECT_STREQ(got, "abc\n");
  EXPECT_EQ(lseek(f.fd, 0, SEEK_CUR), 8) << "the file's offset moved";
}

}  // namespace
