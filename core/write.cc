#include "core/write.h"

#include <cerrno>
#include <cstring>

#include "core/letters.h"

// A run this long goes out from where it stands, where the sink can write
// pieces; a shorter one is copied. The short copy takes those shorter
// than this (shortpiece, less only where the buffer is small); a longer
// one costs less as one more piece of a writev than copied.
constexpr std::size_t longrun = 256;
static_assert(longrun >= shortpiece, "no run that goes out as a piece is copied block by block");

// Sets w.shortbelow, w.piecesbelow and w.crpiecesbelow as the run
// stands: where none goes on, the room for the longest short run, with
// what its copy writes behind it and the text, where runs that short would
// be copied anyway; the pieces that leave room in the table for one more,
// the part of lineout in front of it and the rest of lineout behind them;
// and those that leave room for a carriage return behind it too, where
// every run shortpiece long goes out as a piece.
static void setgates(Writer& w) {
  static_assert(bufsize > shortpiece + copyblock + 2);
  const bool norun = w.uncopiedbeg == w.uncopiedend;
  w.shortbelow = norun && w.piecefrom >= shortpiece ? bufsize - (shortpiece + copyblock + 2) + 1 : 0;
  w.piecesbelow = norun ? maxpieces - 2 : 0;
  w.crpiecesbelow = norun && w.piecefrom <= shortpiece ? maxpieces - 3 : 0;
}

void writeinit(Writer& w, Sink sink) {
  w.sink = sink;
  w.piecefrom = !sink.writev ? ~std::size_t(0) : sink.inputapart ? 1 : longrun;
  w.uncopiedbeg = w.uncopiedend = nullptr;
  w.outn = 0;
  w.npieces = w.pending = w.cut = 0;
  w.crlf = systemcrlf;
  w.eolsettled = w.stopped = false;
  w.fault = Fault::None;
  w.error = 0;
  setgates(w);
}

// Whether anything more may be taken.
static bool taking(const Writer& w) { return !w.stopped; }

// A failure stops the writer too.
static void writefail(Writer& w, Fault f, int error) {
  if (w.fault != Fault::None) return;
  w.fault = f;
  w.error = error;
  w.stopped = true;
}

// Writes n bytes at p to the sink.
static void writeout(Writer& w, const char* p, std::size_t n) {
  while (n > 0 && w.fault == Fault::None) {
    long k = w.sink.write(w.sink.ctx, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      // Bytes that are gone when they are written, or the sink's word that
      // the input was cut short under our feet.
      writefail(w, errno == EFAULT ? Fault::CutShort : Fault::Write, errno);
      return;
    }
    p += k;
    n -= std::size_t(k);
  }
}

// Writes the pieces waiting and the rest of the output buffer.
static void writepieces(Writer& w) {
  // The bytes not yet written: all of lineout is among them.
  std::size_t left = w.pending + w.outn;
  if (w.outn > w.cut) w.pieces[w.npieces++] = {w.lineout + w.cut, w.outn - w.cut};
  Piece* p = w.pieces;
  int n = int(w.npieces);
  while (n > 0 && w.fault == Fault::None) {
    long k = w.sink.writev(w.sink.ctx, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      writefail(w, errno == EFAULT ? Fault::CutShort : Fault::Write, errno);
      break;
    }
    // Most often all of them; else past what was written, which may end
    // inside a piece.
    std::size_t done = std::size_t(k);
    if (done == left) break;
    left -= done;
    for (; n > 0 && done >= p->size; n--, p++) done -= p->size;
    if (n > 0) {
      p->data += done;
      p->size -= done;
    }
  }
  w.npieces = w.pending = w.cut = 0;
}

// Writes out what waits: the pieces, or the output buffer.
static void drain(Writer& w) {
  if (w.npieces > 0)
    writepieces(w);
  else
    writeout(w, w.lineout, w.outn);
  w.outn = 0;
}

// Writes n bytes at p behind what is gathered, as the comment in write.h
// says.
static void gather(Writer& w, const char* p, std::size_t n) {
  if (w.outn > 0 && n > bufsize - w.outn) {
    std::size_t room = bufsize - w.outn;
    std::memcpy(w.lineout + w.outn, p, room);
    w.outn = bufsize;
    drain(w);
    p += room;
    n -= room;
  }
  if (n >= bufsize) {
    if (w.npieces > 0) drain(w);
    writeout(w, p, n);
  } else {
    std::memcpy(w.lineout + w.outn, p, n);
    w.outn += n;
  }
}

// Input bytes [p, p + n), at least w.piecefrom of them, wait as a piece
// behind what is gathered.
static void waitaspiece(Writer& w, const char* p, std::size_t n) {
  if (w.npieces + 3 > maxpieces) drain(w);
  w.npieces = addpiece(w, p, n);
  w.pending += n;
  if (w.pending >= piecesworth) drain(w);
}

// Ends the run: it goes into the output buffer or out, or waits as a piece.
static void endrun(Writer& w) {
  if (w.uncopiedend == w.uncopiedbeg) return;
  std::size_t n = std::size_t(w.uncopiedend - w.uncopiedbeg);
  if (n >= w.piecefrom)
    waitaspiece(w, w.uncopiedbeg, n);
  else
    gather(w, w.uncopiedbeg, n);
  w.uncopiedbeg = w.uncopiedend = nullptr;
  setgates(w);
}

void releaseinput(Writer& w) {
  endrun(w);
  if (w.npieces > 0) drain(w);
}

void putinputslow(Writer& w, std::string_view s) {
  if (s.empty() || !taking(w)) return;
  endrun(w);
  w.uncopiedbeg = s.data();
  w.uncopiedend = s.data() + s.size();
  w.shortbelow = w.piecesbelow = w.crpiecesbelow = 0;
}

// What putinputtextslow does where s does not simply wait as a piece.
[[gnu::noinline]] static void putinputtextrest(Writer& w, std::string_view s,
                                               std::string_view t) {
  // Where no run is going on, s would start one that ends here: one too
  // short to go out as a piece would be copied behind what is gathered,
  // and where it fits there with the text, both are copied at once; one
  // long enough waits as a piece at once.
  const bool norun = w.uncopiedbeg == w.uncopiedend;
  if (norun && s.size() < w.piecefrom && s.size() + t.size() <= bufsize - w.outn) {
    char* o = w.lineout + w.outn;
    std::memcpy(o, s.data(), s.size());
    storeshort(o + s.size(), t);
    w.outn += s.size() + t.size();
    return;
  }
  // What follows is not the input behind s: the run ends here, and the
  // text goes behind it, where the output buffer has room. (Where the end
  // of the run failed to go out, nothing gathered is written any more.)
  if (norun && s.size() >= w.piecefrom) {
    if (!taking(w)) return;
    waitaspiece(w, s.data(), s.size());
  } else {
    putinput(w, s);
    if (!taking(w)) return;
    endrun(w);
  }
  if (t.size() <= bufsize - w.outn) {
    storeshort(w.lineout + w.outn, t);
    w.outn += t.size();
  } else {
    put(w, t);
  }
}

// Most of what comes here waits as a piece at once.
void putinputtextslow(Writer& w, std::string_view s, std::string_view t) {
  if (!waitwithtext(w, s, t)) putinputtextrest(w, s, t);
}

void putinputcrslow(Writer& w, std::string_view s) { putinputtextrest(w, s, "\r"); }

void put(Writer& w, std::string_view s) {
  if (s.empty() || !taking(w)) return;
  endrun(w);
  gather(w, s.data(), s.size());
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
  w.eolsettled = true;
  put(w, eoltext(w));
}

void puteols(Writer& w, std::uint64_t n) {
  if (n == 0) return;
  w.eolsettled = true;
  if (!taking(w)) return;
  endrun(w);
  // Straight into the output buffer, a buffer at a time.
  const std::size_t eol = w.crlf ? 2 : 1;
  while (n > 0 && w.fault == Fault::None) {
    if (bufsize - w.outn < eol) drain(w);
    std::size_t k = (bufsize - w.outn) / eol;
    if (k > n) k = std::size_t(n);
    char* o = w.lineout + w.outn;
    for (std::size_t i = 0; i < k; i++) {
      if (w.crlf) *o++ = '\r';
      *o++ = '\n';
    }
    w.outn += k * eol;
    n -= k;
  }
}

void eolprovisional(Writer& w, bool crlf) {
  if (!w.eolsettled) w.crlf = crlf;
}

void eolsettle(Writer& w, bool crlf) {
  if (w.eolsettled) return;
  w.eolsettled = true;
  w.crlf = crlf;
}

void writestop(Writer& w) { w.stopped = true; }

bool writeflush(Writer& w) {
  endrun(w);
  drain(w);
  // Waited for even after a failure: nothing may still be writing once
  // the flush is done.
  if (w.sink.settle && w.sink.settle(w.sink.ctx) != 0)
    writefail(w, errno == EFAULT ? Fault::CutShort : Fault::Write, errno);
  return w.fault == Fault::None;
}
