#include "core/ctrlz.h"

namespace {

char buf[bufsize];

bool onlyctrlz(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; i++)
    if (p[i] != ctrlzbyte) return false;
  return true;
}

}  // namespace

int lookbehindctrlz(const FdIn& f, const Reader& r) {
  if (r.ctrlz == noctrlz) return 0;
  if (r.src.map) {
    for (std::uint64_t off = f.start + r.ctrlz + 1;;) {
      long n = readat(f.fd, buf, sizeof buf, off);
      if (n < 0) return -1;
      if (n == 0) return 0;
      if (!onlyctrlz(buf, std::size_t(n))) return 1;
      off += std::uint64_t(n);
    }
  }
  // Read in pieces: the rest of the piece that held the mark, then what is
  // there already. A writer that is slow to send more is not waited for.
  std::uint64_t at = r.ctrlz + 1 - (f.total - f.lastn);
  if (at < f.lastn && !onlyctrlz(f.last + at, std::size_t(f.lastn - at))) return 1;
  for (;;) {
    long n = fdreadnow(f.fd, buf, sizeof buf);
    if (n == -2 || n == 0) return 0;
    if (n < 0) return -1;
    if (!onlyctrlz(buf, std::size_t(n))) return 1;
  }
}
