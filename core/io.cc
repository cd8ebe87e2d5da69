#include "core/io.h"

#include "core/pass.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

void ioinit(Io& io, Source in, Sink out) {
  io.in = in;
  io.out = out;
  io.buf = io.linein;
  io.offset = 0;
  io.beg = io.scan = io.end = 0;
  io.ended = false;
  io.head = 0;
  io.whole = io.eol = false;
  io.next = 0;
  io.passbeg = io.passend = 0;
  io.outn = 0;
  io.crlf = io.eolseen = io.eolset = false;
  io.fault = Fault::None;
  io.error = 0;
  io.fresh = true;
  io.merged = false;
  io.ctrlz = noctrlz;
}

void iofail(Io& io, Fault f, int error) {
  if (io.fault != Fault::None) return;
  io.fault = f;
  io.error = error;
  io.ended = true;
}

// Input

// Ends the input at the first Ctrl-Z in buf[from, end): it is the old
// end-of-file mark, and nothing behind it is input.
static void ctrlz(Io& io, std::size_t from) {
  if (const void* z = std::memchr(io.buf + from, '\x1a', io.end - from)) {
    io.end = std::size_t(static_cast<const char*>(z) - io.buf);
    io.ended = true;
    io.ctrlz = io.offset + io.end;
  }
}

// Brings more input in behind buf[beg, end), which then starts at buf[0].
// Returns false when there is no room for more: the unread input fills the
// whole buffer.
static bool fill(Io& io) {
  endrun(io);
  if (io.in.map) {
    std::size_t had = io.end - io.beg, len;
    bool last;
    const char* p = io.in.map(io.in.ctx, io.offset + io.beg, mapsize, &len, &last);
    if (!p && io.offset == 0 && io.end == 0) {
      // Not to be mapped after all: read it.
      io.in.map = nullptr;
      return fill(io);
    }
    if (!p || len < had) {
      // Or the file was cut short under our feet.
      iofail(io, Fault::Read, p ? EFAULT : errno);
      return true;
    }
    io.offset += io.beg;
    io.buf = p;
    io.scan -= io.beg;
    io.beg = 0;
    io.end = len;
    io.ended = last;
    ctrlz(io, had);
    return io.ended || io.end > had;
  }
  if (io.beg > 0) {
    std::memmove(io.linein, io.linein + io.beg, io.end - io.beg);
    io.offset += io.beg;
    io.end -= io.beg;
    io.scan -= io.beg;
    io.beg = 0;
  }
  if (io.end == bufsize) return false;
  long n;
  do n = io.in.read(io.in.ctx, io.linein + io.end, bufsize - io.end);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    iofail(io, Fault::Read, errno);
  } else if (n == 0) {
    io.ended = true;
  } else {
    std::size_t had = io.end;
    io.end += std::size_t(n);
    ctrlz(io, had);
  }
  return true;
}

// Finds the next line feed at or after beg; returns its index or end.
static std::size_t findlf(Io& io) {
  const char* p = findnl(io.buf + io.scan, io.buf + io.end);
  io.scan = p ? std::size_t(p - io.buf) : io.end;
  return io.scan;
}

// Whether the line that ends at `stop` (its line feed, or the end of
// input, which ends a line as a line feed does) has a carriage return in
// front of its end. The first line end read decides the line ends until
// the output has its first line.
static bool crat(Io& io, std::size_t stop) {
  bool cr = stop > io.beg && io.buf[stop - 1] == '\r';
  if (!io.eolseen) {
    io.eolseen = true;
    io.crlf = cr;
  }
  return cr;
}

// Where the content of a line that ends at `stop` ends: in front of a
// carriage return that belongs to a CR LF line end.
static std::size_t contentend(Io& io, std::size_t stop) {
  return crat(io, stop) && io.crlf ? stop - 1 : stop;
}

// The first line end the output gets from the input, `cr` telling its
// kind, sets the line ends of the whole output.
static void settleeol(Io& io, bool cr) {
  if (io.eolset) return;
  io.eolset = true;
  io.crlf = cr;
}

bool linenextslow(Io& io) {
  for (;;) {
    if (io.fault != Fault::None) return false;
    std::size_t lf = findlf(io);
    if (lf < io.end || (io.ended && io.beg < io.end)) {
      io.head = contentend(io, lf) - io.beg;
      io.whole = true;
      io.eol = lf < io.end;
      io.next = io.eol ? lf + 1 : lf;
      return true;
    }
    if (io.ended) return false;
    if (!fill(io)) {
      // Longer than the buffer: hand on its beginning, and keep back a
      // final carriage return, which may stand in front of the line feed.
      io.head = io.end - (io.buf[io.end - 1] == '\r');
      io.whole = io.eol = false;
      return true;
    }
  }
}

// Passes the rest of a line that did not fit in the buffer, writing it or not.
static void linerest(Io& io, bool copy) {
  io.beg += io.head;
  io.scan = io.beg;
  for (;;) {
    std::size_t lf = findlf(io);
    if (lf < io.end || io.ended) {
      if (copy) {
        settleeol(io, crat(io, lf));
        put(io, {io.buf + io.beg, contentend(io, lf) - io.beg});
      } else {
        crat(io, lf);
      }
      io.eol = lf < io.end;
      io.beg = io.scan = io.eol ? lf + 1 : lf;
      return;
    }
    std::size_t n = io.end - io.beg;
    if (n > 0 && io.buf[io.end - 1] == '\r') n--;
    if (copy) put(io, {io.buf + io.beg, n});
    io.beg += n;
    io.scan = io.beg;
    fill(io);
  }
}

void linecopyslow(Io& io) {
  if (!io.eolset && io.whole) {
    std::size_t stop = io.eol ? io.next - 1 : io.next;
    bool cr = stop > io.beg && io.buf[stop - 1] == '\r';
    settleeol(io, cr);
    io.head = stop - io.beg - (cr && io.crlf);
  }
  if (io.whole && io.eol && io.next - io.beg - io.head == (io.crlf ? 2u : 1u)) {
    // Its line end is the one to write: the line goes on as it stands.
    put(io, {io.buf + io.beg, io.next - io.beg});
    io.beg = io.scan = io.next;
    return;
  }
  put(io, linehead(io));
  if (io.whole) {
    io.beg = io.scan = io.next;
  } else {
    linerest(io, true);
  }
  puteol(io);
}

void linedrop(Io& io) {
  if (io.whole) {
    io.beg = io.scan = io.next;
  } else {
    linerest(io, false);
  }
}
