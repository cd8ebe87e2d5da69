// Output, and the fast way through plain text.
//
// What a run writes is, in this order, the text gathered in the output
// buffer lineout[0, outn), and then the run buf[passbeg, passend): input
// bytes passed on as they stand, which are not copied while the run goes
// on. A run goes on while each piece put is the very bytes that follow it
// in the input buffer, as whole lines copied one after the other are. It
// ends when anything else is put, or before the bytes of the input buffer
// move (when more input comes in). Then a run that fits in the room left
// in the output buffer is copied there; a longer one first fills that
// room, the full buffer goes out in one write, and the rest of the run goes
// out straight from the input buffer when it is a buffer long or more, or
// into the output buffer otherwise. So every write is a full buffer or a
// piece of input at least a buffer long, whatever the input looks like:
// about output size / bufsize writes, and one more per large piece.
#include "core/pass.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/letters.h"

static void writeout(Io& io, const char* p, std::size_t n) {
  while (n > 0 && io.fault != Fault::Write) {
    long w = io.out.write(io.out.ctx, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      iofail(io, Fault::Write, errno);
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

// Writes n bytes at p behind what is gathered, as the comment above says.
static void gather(Io& io, const char* p, std::size_t n) {
  if (io.outn > 0 && n > bufsize - io.outn) {
    std::size_t room = bufsize - io.outn;
    std::memcpy(io.lineout + io.outn, p, room);
    io.outn = bufsize;
    drain(io);
    p += room;
    n -= room;
  }
  if (n >= bufsize) {
    writeout(io, p, n);
  } else {
    std::memcpy(io.lineout + io.outn, p, n);
    io.outn += n;
  }
}

void endrun(Io& io) {
  if (io.passend == io.passbeg) return;
  gather(io, io.buf + io.passbeg, io.passend - io.passbeg);
  // Mapped input bytes that are gone when they are written: the file was
  // cut short under our feet.
  if (io.fault == Fault::Write && io.error == EFAULT && io.in.map) io.fault = Fault::Read;
  io.passbeg = io.passend = 0;
}

void putslow(Io& io, std::string_view s) {
  if (s.empty() || io.fault != Fault::None) return;
  endrun(io);
  auto at = reinterpret_cast<std::uintptr_t>(s.data());
  auto from = reinterpret_cast<std::uintptr_t>(io.buf);
  if (at >= from && at - from + s.size() <= io.end) {
    // Input bytes: they start a run.
    io.passbeg = std::size_t(at - from);
    io.passend = io.passbeg + s.size();
    return;
  }
  gather(io, s.data(), s.size());
}

void putupper(Io& io, std::string_view s) {
  if (s.empty() || io.fault != Fault::None) return;
  endrun(io);
  for (char c : s) {
    if (io.outn == bufsize) drain(io);
    io.lineout[io.outn++] = upper(c);
  }
}

void puteol(Io& io) {
  io.eolset = true;
  put(io, io.crlf ? std::string_view("\r\n") : std::string_view("\n"));
}

bool ioflush(Io& io) {
  if (io.fault != Fault::Write) {
    endrun(io);
    drain(io);
  }
  return io.fault == Fault::None;
}

// The fast way through plain text.

void linepass(Io& io, std::string_view pattern, Match type) {
  if (!io.eolset || io.fault != Fault::None || pattern.empty()) return;
  const char* const start = io.buf + io.beg;
  const char* const e = io.buf + io.end;
  const char* from = start;  // what is not yet put starts here
  const char* stop = e;      // the line the pass stops at
  if (!io.crlf) {
    // Every line goes on as it stands: only the lines that begin with the
    // pattern's first byte need a look.
    const char* p = start;
    for (;;) {
      p = static_cast<const char*>(std::memchr(p, pattern[0], std::size_t(e - p)));
      if (!p) break;
      if (p == start || p[-1] == '\n') {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(e - p)));
        if (!lf || matches({p, std::size_t(lf - p)}, pattern, type)) {
          stop = p;
          break;
        }
        p = lf;
      }
      p++;
    }
    if (stop == e) {
      // Up to the last whole line. The pass reaches the end of the buffer
      // once before more input comes in, so this looks at the last line
      // once.
      while (stop > start && stop[-1] != '\n') stop--;
    }
    while (stop > start && stop[-1] == '\n' && (stop - 1 == start || stop[-2] == '\n')) stop--;
  } else {
    // Line by line: a line that ends in a bare line feed is written with
    // CR LF.
    for (const char* p = start;; ) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(e - p)));
      if (!lf) {
        stop = p;
        break;
      }
      bool cr = lf > p && lf[-1] == '\r';
      if (*p == pattern[0] && matches({p, std::size_t(lf - p - cr)}, pattern, type)) {
        stop = p;
        break;
      }
      if (!cr) {
        if (lf == p) {
          stop = p;
          break;
        }
        put(io, {from, std::size_t(lf - from)});
        puteol(io);
        from = lf + 1;
      }
      p = lf + 1;
    }
    while (stop - from >= 2 && stop[-1] == '\n' && stop[-2] == '\r' &&
           (stop - 2 == from || stop[-3] == '\n'))
      stop -= 2;
  }
  put(io, {from, std::size_t(stop - from)});
  io.beg = io.scan = std::size_t(stop - io.buf);
}
