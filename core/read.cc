#include "core/read.h"

#include <cerrno>
#include <cstring>

void readinit(Reader& r, Source src) {
  r.src = src;
  r.buf = r.linein;
  r.offset = 0;
  r.beg = r.scan = r.end = 0;
  r.ended = false;
  r.handagain = false;
  r.headsize = 0;
  r.headiswhole = r.eol = false;
  r.next = 0;
  r.anyline = false;
  r.crlf = r.eolseen = false;
  r.fault = Fault::None;
  r.error = 0;
  r.ctrlz = noctrlz;
}

void readfail(Reader& r, Fault f, int error) {
  if (r.fault != Fault::None) return;
  r.fault = f;
  r.error = error;
  r.ended = true;
}

bool readmore(Reader& r) {
  if (r.ended) return true;
  if (r.src.map) {
    std::size_t had = r.end - r.beg, len;
    bool last;
    const char* p = r.src.map(r.src.ctx, r.offset + r.beg, mapsize, &len, &last);
    if (!p && r.offset == 0 && r.end == 0) {
      // Not to be mapped after all: read it.
      r.src.map = nullptr;
      return readmore(r);
    }
    if (!p || len < had) {
      // Fewer bytes than before at the same offset: the file was cut short
      // under our feet.
      if (!p && errno != EFAULT)
        readfail(r, Fault::Read, errno);
      else
        readfail(r, Fault::CutShort, EFAULT);
      return true;
    }
    r.offset += r.beg;
    r.buf = p;
    r.scan -= r.beg;
    r.beg = 0;
    r.end = len;
    r.ended = last;
    return r.ended || r.end > had;
  }
  if (r.beg > 0) {
    std::memmove(r.linein, r.linein + r.beg, r.end - r.beg);
    r.offset += r.beg;
    r.end -= r.beg;
    r.scan -= r.beg;
    r.beg = 0;
  }
  if (r.end == bufsize) return false;
  long n;
  do n = r.src.read(r.src.ctx, r.linein + r.end, bufsize - r.end);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    readfail(r, Fault::Read, errno);
  } else if (n == 0) {
    r.ended = true;
  } else {
    r.end += std::size_t(n);
  }
  return true;
}

// Finds the next line feed at or after scan; returns its index or end. A
// Ctrl-Z found first ends the input there.
static std::size_t findlf(Reader& r) {
  const char* p = findend(r.buf + r.scan, r.buf + r.end);
  if (p && *p == ctrlzbyte) readcut(r, p);
  r.scan = p ? std::size_t(p - r.buf) : r.end;
  return r.scan;
}

// Whether the line that ends at `stop` (its line feed, or the end of
// input, which ends a line as a line feed does) has a carriage return in
// front of its end. The first line end read decides how line ends are
// read, until the layer above says otherwise; where the end of input ends
// that line, there is none to go by, and the system's serve unless a
// carriage return ends it.
static bool crat(Reader& r, std::size_t from, std::size_t stop) {
  bool cr = endsincr({r.buf + from, stop - from});
  if (!r.eolseen) {
    r.eolseen = true;
    r.crlf = cr || (stop == r.end && systemcrlf);
  }
  return cr;
}

bool linefindslow(Reader& r) {
  if (r.fault != Fault::None) return false;
  std::size_t lf = findlf(r);
  if (lf < r.end || (r.ended && r.beg < r.end)) {
    r.headsize = lf - r.beg - (crat(r, r.beg, lf) && r.crlf);
    r.headiswhole = true;
    r.eol = lf < r.end;
    r.next = r.eol ? lf + 1 : lf;
    r.anyline = true;
    return true;
  }
  return false;
}

void linelong(Reader& r) {
  r.headsize = r.end - r.beg - endsincr({r.buf + r.beg, r.end - r.beg});
  r.headiswhole = r.eol = false;
  r.anyline = true;
}

bool restpiece(Reader& r, std::string_view* piece, bool* cr) {
  std::size_t lf = findlf(r);
  if (lf < r.end || r.ended) {
    *cr = crat(r, r.beg, lf);
    *piece = {r.buf + r.beg, lf - r.beg};
    r.eol = lf < r.end;
    r.beg = r.scan = r.eol ? lf + 1 : lf;
    return true;
  }
  std::size_t n = r.end - r.beg;
  if (endsincr({r.buf + r.beg, r.end - r.beg})) n--;
  *piece = {r.buf + r.beg, n};
  *cr = false;
  r.beg += n;
  r.scan = r.beg;
  return false;
}

void eolreadas(Reader& r, bool crlf) {
  r.eolseen = true;
  r.crlf = crlf;
  if (r.headiswhole) {
    std::size_t stop = r.eol ? r.next - 1 : r.next;
    bool cr = endsincr({r.buf + r.beg, stop - r.beg});
    r.headsize = stop - r.beg - (cr && crlf);
  }
}
