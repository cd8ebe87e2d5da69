#include "core/write.h"

#include <cerrno>
#include <cstring>

#include "core/letters.h"

void writeinit(Writer& w, Sink sink) {
  w.sink = sink;
  w.runbeg = w.runend = nullptr;
  w.outn = 0;
  w.crlf = systemcrlf;
  w.settled = w.stopped = false;
  w.fault = Fault::None;
  w.error = 0;
}

// Whether anything more may be taken.
static bool taking(const Writer& w) { return !w.stopped && w.fault == Fault::None; }

static void writefail(Writer& w, Fault f, int error) {
  if (w.fault != Fault::None) return;
  w.fault = f;
  w.error = error;
}

// Writes n bytes at p to the sink; `input` when they are input bytes where
// they stand, which a mapped input cut short takes away.
static void writeout(Writer& w, const char* p, std::size_t n, bool input) {
  while (n > 0 && w.fault == Fault::None) {
    long k = w.sink.write(w.sink.ctx, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      // Input bytes that are gone when they are written: the file was cut
      // short under our feet.
      writefail(w, input && errno == EFAULT ? Fault::CutShort : Fault::Write, errno);
      return;
    }
    p += k;
    n -= std::size_t(k);
  }
}

static void drain(Writer& w) {
  writeout(w, w.lineout, w.outn, false);
  w.outn = 0;
}

// Writes n bytes at p behind what is gathered, as the comment in write.h
// says.
static void gather(Writer& w, const char* p, std::size_t n, bool input) {
  if (w.outn > 0 && n > bufsize - w.outn) {
    std::size_t room = bufsize - w.outn;
    std::memcpy(w.lineout + w.outn, p, room);
    w.outn = bufsize;
    drain(w);
    p += room;
    n -= room;
  }
  if (n >= bufsize) {
    writeout(w, p, n, input);
  } else {
    std::memcpy(w.lineout + w.outn, p, n);
    w.outn += n;
  }
}

void endrun(Writer& w) {
  if (w.runend == w.runbeg) return;
  gather(w, w.runbeg, std::size_t(w.runend - w.runbeg), true);
  w.runbeg = w.runend = nullptr;
}

void putinputslow(Writer& w, std::string_view s) {
  if (s.empty() || !taking(w)) return;
  endrun(w);
  w.runbeg = s.data();
  w.runend = s.data() + s.size();
}

void put(Writer& w, std::string_view s) {
  if (s.empty() || !taking(w)) return;
  endrun(w);
  gather(w, s.data(), s.size(), false);
}

void putupper(Writer& w, std::string_view s) {
  if (s.empty() || !taking(w)) return;
  endrun(w);
  for (char c : s) {
    if (w.outn == bufsize) drain(w);
    w.lineout[w.outn++] = upper(c);
  }
}

void puteol(Writer& w) {
  w.settled = true;
  put(w, w.crlf ? std::string_view("\r\n") : std::string_view("\n"));
}

void lineends(Writer& w, bool crlf) {
  if (!w.settled) w.crlf = crlf;
}

void settleeol(Writer& w, bool crlf) {
  if (w.settled) return;
  w.settled = true;
  w.crlf = crlf;
}

void writestop(Writer& w) { w.stopped = true; }

bool writeflush(Writer& w) {
  endrun(w);
  drain(w);
  return w.fault == Fault::None;
}
