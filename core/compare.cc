#include "core/compare.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/platform.h"

namespace {

// Records the first failure and its errno; returns -1 with errno set, or
// `done` when some bytes were taken before it.
long failed(Compare& c, CompareFault f, long done) {
  if (c.fault == CompareFault::None) {
    c.fault = f;
    c.error = errno;
  }
  errno = c.error;
  return done > 0 ? done : -1;
}

char filebuf[bufsize];

// Writes all of buf[0, n) to `to`.
bool writeall(Sink& to, const char* buf, std::size_t n) {
  while (n > 0) {
    long w = to.write(to.ctx, buf, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    buf += w;
    n -= std::size_t(w);
  }
  return true;
}

// The output differs from the file at `at`: brings the other sink in, with
// the file's first `at` bytes.
bool diverge(Compare& c, std::uint64_t at) {
  c.differs = true;
  c.same = at;
  if (!c.open) return true;
  c.tofd = -1;
  if (!c.open(c.ctx, c.to, c.tofd)) {
    failed(c, CompareFault::Open, 0);
    return false;
  }
  if (c.tofd >= 0) {
    // Copied as it stands in the file, where the system can without a look.
    if (copyfrom(c.file, c.base, c.tofd, at)) return true;
    // A copy that stopped short is a file cut short: read it to tell.
    failed(c, errno == EIO ? CompareFault::Read : CompareFault::Write, 0);
    return false;
  }
  for (std::uint64_t off = 0; off < at;) {
    long r = readat(c.file, filebuf, std::size_t(std::min<std::uint64_t>(sizeof filebuf, at - off)),
                    c.base + off);
    if (r <= 0) {
      if (r == 0) errno = EIO;
      failed(c, CompareFault::Read, 0);
      return false;
    }
    if (!writeall(c.to, filebuf, std::size_t(r))) {
      failed(c, CompareFault::Write, 0);
      return false;
    }
    off += std::uint64_t(r);
  }
  return true;
}

// How many of the first `n` bytes of output at `p`, the output from
// c.same on, are the file's; at most what the file holds there. -1 when
// the file cannot be read.
long samebytes(Compare& c, const char* p, std::size_t n) {
  if (c.same >= c.size) return 0;
  n = std::size_t(std::min<std::uint64_t>(n, c.size - c.same));
  if (const Reader* r = c.in) {
    const std::uint64_t from = r->offset, to = r->offset + r->end;
    if (p >= r->buf && p < r->buf + r->end) {
      // Input passed on: the same bytes when they come from the same offset.
      std::size_t k = std::min<std::size_t>(n, std::size_t(r->buf + r->end - p));
      if (from + std::uint64_t(p - r->buf) == c.same) return long(k);
    }
    if (c.same >= from && c.same < to) {
      std::size_t k = std::min<std::size_t>(n, std::size_t(to - c.same));
      const char* q = r->buf + (c.same - from);
      if (std::memcmp(q, p, k) == 0) return long(k);
      std::size_t m = 0;
      while (q[m] == p[m]) m++;
      return long(m);
    }
  }
  std::size_t want = std::min(sizeof filebuf, n);
  long got = readat(c.file, filebuf, want, c.base + c.same);
  if (got <= 0) return got;
  std::size_t k = std::size_t(got);
  if (std::memcmp(filebuf, p, k) == 0) return long(k);
  std::size_t m = 0;
  while (filebuf[m] == p[m]) m++;
  return long(m);
}

// Compares buf[0, n) while the output is the same as the file; returns how
// much of it was the same, and brings the other sink in at a difference.
// -1 on a failure.
long compare(Compare& c, const char* buf, std::size_t n) {
  std::size_t k = 0;
  while (k < n) {
    long m = samebytes(c, buf + k, n - k);
    if (m < 0) {
      failed(c, CompareFault::Read, 0);
      return -1;
    }
    if (m == 0) {
      // A byte that differs, or the file's end.
      if (!diverge(c, c.same)) return -1;
      break;
    }
    c.same += std::uint64_t(m);
    k += std::size_t(m);
  }
  return long(k);
}

}  // namespace

void compareinit(Compare& c, int file, std::uint64_t size, const Reader* in,
                 bool (*open)(void* ctx, Sink& to, int& tofd), void* ctx) {
  c = Compare{file, 0, size, in, open, ctx, Sink{}, -1, 0, false, CompareFault::None, 0};
}

long comparewrite(void* ctx, const char* buf, std::size_t n) {
  Compare& c = *static_cast<Compare*>(ctx);
  if (c.fault != CompareFault::None) return failed(c, c.fault, 0);
  std::size_t k = 0;
  if (!c.differs) {
    long m = compare(c, buf, n);
    if (m < 0) return -1;
    k = std::size_t(m);
    if (k == n) return long(n);
  }
  if (!c.open) return long(n);
  long w = c.to.write(c.to.ctx, buf + k, n - k);
  if (w < 0 && errno == EINTR) return k > 0 ? long(k) : -1;
  if (w < 0) return failed(c, CompareFault::Write, long(k));
  return long(k) + w;
}

long comparewritev(void* ctx, const Piece* pieces, int n) {
  Compare& c = *static_cast<Compare*>(ctx);
  if (c.fault != CompareFault::None) return failed(c, c.fault, 0);
  if (c.differs && c.open && c.to.writev) {
    long w = c.to.writev(c.to.ctx, pieces, n);
    if (w < 0 && errno != EINTR) return failed(c, CompareFault::Write, 0);
    return w;
  }
  if (c.differs && !c.open) {
    // Taken and dropped, all at once.
    long all = 0;
    for (int i = 0; i < n; i++) all += long(pieces[i].size);
    return all;
  }
  // Piece by piece while they are the same; the rest of the piece that
  // differs goes out as one write, and the writer hands the others again.
  long done = 0;
  for (int i = 0; i < n; i++) {
    if (c.differs) return done > 0 ? done : comparewrite(ctx, pieces[i].data, pieces[i].size);
    long w = comparewrite(ctx, pieces[i].data, pieces[i].size);
    if (w < 0) return done > 0 ? done : -1;
    done += w;
    if (std::size_t(w) < pieces[i].size) return done;
  }
  return done;
}

int comparesettle(void* ctx) {
  Compare& c = *static_cast<Compare*>(ctx);
  return c.to.settle ? c.to.settle(c.to.ctx) : 0;
}

bool compareend(Compare& c) {
  if (c.fault != CompareFault::None) return false;
  if (c.differs || c.same == c.size) return true;
  return diverge(c, c.same);
}
