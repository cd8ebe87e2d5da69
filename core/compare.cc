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

char filebuf[1 << 16];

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
  if (!c.open(c.ctx, c.to)) {
    failed(c, CompareFault::Open, 0);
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

}  // namespace

void compareinit(Compare& c, int file, std::uint64_t size, bool (*open)(void* ctx, Sink& to),
                 void* ctx) {
  c = Compare{file, 0, size, open, ctx, Sink{}, 0, false, CompareFault::None, 0};
}

long comparewrite(void* ctx, const char* buf, std::size_t n) {
  Compare& c = *static_cast<Compare*>(ctx);
  if (c.fault != CompareFault::None) return failed(c, c.fault, 0);
  std::size_t k = 0;
  if (!c.differs) {
    while (k < n) {
      std::size_t want = std::min(sizeof filebuf, n - k);
      long r = c.same < c.size ? readat(c.file, filebuf, want, c.base + c.same) : 0;
      if (r < 0) return failed(c, CompareFault::Read, long(k));
      std::size_t m = 0;
      if (std::memcmp(filebuf, buf + k, std::size_t(r)) == 0)
        m = std::size_t(r);
      else
        while (filebuf[m] == buf[k + m]) m++;
      c.same += m;
      k += m;
      if (m < want) {
        // A byte that differs, or the file's end.
        if (!diverge(c, c.same)) return k > 0 ? long(k) : -1;
        break;
      }
    }
    if (k == n) return long(n);
  }
  if (!c.open) return long(n);
  long w = c.to.write(c.to.ctx, buf + k, n - k);
  if (w < 0 && errno == EINTR) return k > 0 ? long(k) : -1;
  if (w < 0) return failed(c, CompareFault::Write, long(k));
  return long(k) + w;
}

bool compareend(Compare& c) {
  if (c.fault != CompareFault::None) return false;
  if (c.differs || c.same == c.size) return true;
  return diverge(c, c.same);
}
