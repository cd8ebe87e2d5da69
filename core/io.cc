#include "core/io.h"

#include <cerrno>
#include <cstring>

void ioinit(Io& io, Source in, Sink out) {
  io.in = in;
  io.out = out;
  io.beg = io.scan = io.end = 0;
  io.ended = false;
  io.head = 0;
  io.whole = io.eol = false;
  io.next = 0;
  io.outn = 0;
  io.crlf = io.eolseen = false;
  io.bol = true;
  io.fault = Fault::None;
  io.error = 0;
}

static void fail(Io& io, Fault f, int error) {
  if (io.fault != Fault::None) return;
  io.fault = f;
  io.error = error;
  io.ended = true;
}

// Input

// Moves the unread input to the front of linein and reads more behind it.
static void fill(Io& io) {
  if (io.beg > 0) {
    std::memmove(io.linein, io.linein + io.beg, io.end - io.beg);
    io.end -= io.beg;
    io.scan -= io.beg;
    io.beg = 0;
  }
  if (io.ended || io.end == bufsize) return;
  long n;
  do n = io.in.read(io.in.ctx, io.linein + io.end, bufsize - io.end);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    fail(io, Fault::Read, errno);
    return;
  }
  if (n == 0) {
    io.ended = true;
    return;
  }
  // Ctrl-Z is the old end-of-file mark: nothing behind it is input.
  if (const void* z = std::memchr(io.linein + io.end, '\x1a', std::size_t(n))) {
    n = static_cast<const char*>(z) - (io.linein + io.end);
    io.ended = true;
  }
  io.end += std::size_t(n);
}

// Finds the next line feed at or after beg; returns its index or end.
static std::size_t findlf(Io& io) {
  const void* p = std::memchr(io.linein + io.scan, '\n', io.end - io.scan);
  io.scan = p ? std::size_t(static_cast<const char*>(p) - io.linein) : io.end;
  return io.scan;
}

// The content of a line ends at its line feed `lf`, or one before it when
// a carriage return stands there. The first line end decides the output's.
static std::size_t contentend(Io& io, std::size_t lf) {
  bool cr = lf > io.beg && io.linein[lf - 1] == '\r';
  if (!io.eolseen) {
    io.eolseen = true;
    io.crlf = cr;
  }
  return cr ? lf - 1 : lf;
}

bool linenext(Io& io) {
  for (;;) {
    if (io.fault != Fault::None) return false;
    std::size_t lf = findlf(io);
    if (lf < io.end) {
      io.head = contentend(io, lf) - io.beg;
      io.whole = io.eol = true;
      io.next = lf + 1;
      return true;
    }
    if (io.ended) {
      if (io.beg == io.end) return false;
      io.head = io.end - io.beg;
      io.whole = true;
      io.eol = false;
      io.next = io.end;
      return true;
    }
    if (io.beg == 0 && io.end == bufsize) {
      // Longer than the buffer: hand on its beginning, and keep back a
      // final carriage return, which may stand in front of the line feed.
      io.head = io.end - (io.linein[io.end - 1] == '\r');
      io.whole = io.eol = false;
      return true;
    }
    fill(io);
  }
}

// Passes the rest of a line that did not fit in linein, writing it or not.
static void linerest(Io& io, bool copy) {
  io.beg += io.head;
  io.scan = io.beg;
  for (;;) {
    std::size_t lf = findlf(io);
    if (lf < io.end) {
      std::size_t e = contentend(io, lf);
      if (copy) put(io, {io.linein + io.beg, e - io.beg});
      io.beg = io.scan = lf + 1;
      io.eol = true;
      return;
    }
    if (io.ended) {
      if (copy) put(io, {io.linein + io.beg, io.end - io.beg});
      io.beg = io.scan = io.end;
      io.eol = false;
      return;
    }
    std::size_t n = io.end - io.beg;
    if (n > 0 && io.linein[io.end - 1] == '\r') n--;
    if (copy) put(io, {io.linein + io.beg, n});
    io.beg += n;
    io.scan = io.beg;
    fill(io);
  }
}

void linecopy(Io& io) {
  put(io, linehead(io));
  if (io.whole) {
    io.beg = io.scan = io.next;
  } else {
    linerest(io, true);
  }
  if (io.eol) puteol(io);
}

void linedrop(Io& io) {
  if (io.whole) {
    io.beg = io.scan = io.next;
  } else {
    linerest(io, false);
  }
}

// Output

static void writeout(Io& io, const char* p, std::size_t n) {
  while (n > 0 && io.fault != Fault::Write) {
    long w = io.out.write(io.out.ctx, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      fail(io, Fault::Write, errno);
      return;
    }
    p += w;
    n -= std::size_t(w);
  }
}

static void drain(Io& io) {
  writeout(io, io.lineout, io.outn);
  io.outn = 0;
}

void put(Io& io, std::string_view s) {
  if (s.empty()) return;
  io.bol = false;
  if (io.fault != Fault::None) return;
  if (s.size() > bufsize - io.outn) {
    drain(io);
    if (s.size() >= bufsize) {
      writeout(io, s.data(), s.size());
      return;
    }
  }
  std::memcpy(io.lineout + io.outn, s.data(), s.size());
  io.outn += s.size();
}

void putupper(Io& io, std::string_view s) {
  if (s.empty()) return;
  io.bol = false;
  if (io.fault != Fault::None) return;
  for (char c : s) {
    if (io.outn == bufsize) drain(io);
    io.lineout[io.outn++] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
  }
}

void puteol(Io& io) {
  put(io, io.crlf ? std::string_view("\r\n") : std::string_view("\n"));
  io.bol = true;
}

void freshline(Io& io) {
  if (!io.bol) puteol(io);
}

bool ioflush(Io& io) {
  if (io.fault != Fault::Write) drain(io);
  return io.fault == Fault::None;
}
