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
#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/entry.h"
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

// The fast ways through plain text.
//
// They look for marks, the bytes that may end a pass: the first byte of a
// line that begins with one of a few bytes (and, for a pattern, has the
// pattern's byte at `k`, the last of its first eight), and where line ends
// are CR LF, a line feed without a carriage return in front of it. Every
// other byte goes on as it stands, sixteen bytes at a look where the
// processor can.

struct Marks {
  const char* start;  // a line starts here
  char first[4];      // what a marked line begins with
  bool usek;
  std::size_t k;
  char ck;
  bool crlf;
};

static bool ismark(const Marks& m, const char* q, const char* e) {
  bool bol = q == m.start || q[-1] == '\n';
  if (bol && (*q == m.first[0] || *q == m.first[1] || *q == m.first[2] || *q == m.first[3]) &&
      (!m.usek || q + m.k >= e || q[m.k] == m.ck))
    return true;
  return m.crlf && *q == '\n' && (q == m.start || q[-1] != '\r');
}

// Finds the marks of a buffer in order. It looks at sixteen bytes at a
// time and keeps the marks of the last block it looked at, as marks come
// close together where they come often.
class Scanner {
 public:
  Scanner(const Marks& m, const char* e) : m_(m), e_(e) {
#ifdef __SSE2__
    nl_ = _mm_set1_epi8('\n');
    cr_ = _mm_set1_epi8('\r');
    ck_ = _mm_set1_epi8(m.ck);
    for (int i = 0; i < 4; i++) f_[i] = _mm_set1_epi8(m.first[i]);
#endif
  }

  // The first mark in [p, e), or e.
  const char* next(const char* p) {
#ifdef __SSE2__
    if (p == m_.start && p < e_) {
      if (ismark(m_, p, e_)) return p;
      p++;
    }
    if (block_ && p >= block_ && p < block_ + 16) {
      // The marks of this block at p and after.
      unsigned left = bits_ & (~0u << (p - block_));
      if (left) return block_ + __builtin_ctz(left);
      p = block_ + 16;
    }
    while (e_ - p >= std::ptrdiff_t(16 + m_.k)) {
      block_ = p;
      bits_ = look(p);
      if (bits_) return p + __builtin_ctz(bits_);
      p += 16;
    }
    block_ = nullptr;
#endif
    for (; p < e_; p++)
      if (ismark(m_, p, e_)) return p;
    return e_;
  }

 private:
#ifdef __SSE2__
  unsigned look(const char* p) const {
    __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
    __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i first = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(cur, f_[0]), _mm_cmpeq_epi8(cur, f_[1])),
                                 _mm_or_si128(_mm_cmpeq_epi8(cur, f_[2]), _mm_cmpeq_epi8(cur, f_[3])));
    __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(prev, nl_), first);
    if (m_.usek) {
      __m128i atk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m_.k));
      hit = _mm_and_si128(hit, _mm_cmpeq_epi8(atk, ck_));
    }
    if (m_.crlf)
      hit = _mm_or_si128(hit, _mm_andnot_si128(_mm_cmpeq_epi8(prev, cr_), _mm_cmpeq_epi8(cur, nl_)));
    return unsigned(_mm_movemask_epi8(hit));
  }
  __m128i nl_, cr_, ck_, f_[4];
  const char* block_ = nullptr;
  unsigned bits_ = 0;
#endif
  Marks m_;
  const char* e_;
};

// Where a pass that reached the end of the buffer stops: at the start of
// its last line, which is not all in the buffer. A pass reaches the end
// once before more input comes in, so this looks at that line once.
static const char* lastline(const char* from, const char* e) {
  while (e > from && e[-1] != '\n') e--;
  return e;
}

// Back in front of the empty lines that stand before `stop`.
static const char* beforeempty(const Io& io, const char* from, const char* stop) {
  std::size_t n = io.crlf ? 2 : 1;
  while (std::size_t(stop - from) >= n && stop[-1] == '\n' && (n == 1 || stop[-2] == '\r') &&
         (stop - n == from || *(stop - n - 1) == '\n'))
    stop -= std::ptrdiff_t(n);
  return stop;
}

// A line feed where line ends are CR LF that has no carriage return in
// front of it.
static bool barelf(const Io& io, const char* start, const char* p) {
  return *p == '\n' && io.crlf && (p == start || p[-1] != '\r');
}

// The head of the line that starts at p, when its end is in the buffer.
static bool headat(const Io& io, const char* p, const char* e, std::string_view* head) {
  const char* lf = findnl(p, e);
  if (!lf) return false;
  std::size_t cr = io.crlf && lf > p && lf[-1] == '\r';
  *head = {p, std::size_t(lf - p) - cr};
  return true;
}

// What a pass does with a marked line that begins with one of the bytes
// looked for.
enum class Verdict {
  Pass,     // it goes on as it stands
  Comment,  // it goes on behind a ";"
  Stop,     // the pass ends in front of it
};

// The pass of linepass and entrypass: whole lines up to the first that
// `decide` stops at (or that is not all in the buffer, or is an empty line
// that ends in a bare line feed where line ends are CR LF), without the
// empty lines in front of it. The `newlines` empty lines pending from
// before are written in front of the first line it writes.
template <class Decide>
static void pass(Io& io, const Marks& m, std::uint64_t& newlines, Decide decide) {
  const char* const start = io.buf + io.beg;
  const char* const e = io.buf + io.end;
  Scanner marks(m, e);
  const char* from = start;  // what is not yet put starts here
  const char* stop;          // the line the pass stops at
  auto keep = [&](const char* to) {
    for (; newlines > 0; newlines--) puteol(io);
    put(io, {from, std::size_t(to - from)});
  };
  for (const char* p = start;; p++) {
    p = marks.next(p);
    if (p == e) {
      stop = lastline(from, e);
      break;
    }
    if (barelf(io, start, p)) {
      // Written with CR LF; an empty line is the caller's, who may drop it.
      if (p == start || p[-1] == '\n') {
        stop = p;
        break;
      }
      keep(p);
      puteol(io);
      from = p + 1;
      continue;
    }
    std::string_view head;
    Verdict v = headat(io, p, e, &head) ? decide(head) : Verdict::Stop;
    if (v == Verdict::Stop) {
      stop = p;
      break;
    }
    if (v == Verdict::Comment) {
      keep(p);
      put(io, ";");
      from = p;
    }
  }
  stop = beforeempty(io, from, stop);
  if (stop > from) keep(stop);
  io.beg = io.scan = std::size_t(stop - io.buf);
}

void linepass(Io& io, std::string_view pattern, Match type) {
  if (!io.eolset || io.fault != Fault::None || pattern.empty()) return;
  // Lines that begin like the pattern: its first byte, and its byte at k.
  std::size_t k = (pattern.size() < 8 ? pattern.size() : 8) - 1;
  char c = pattern[0];
  std::uint64_t none = 0;
  pass(io, {io.buf + io.beg, {c, c, c, c}, true, k, pattern[k], io.crlf}, none,
       [&](std::string_view head) {
         return matches(head, pattern, type) ? Verdict::Stop : Verdict::Pass;
       });
}

void entrypass(Io& io, std::string_view ASxx, std::uint64_t& newlines) {
  if (!io.eolset || io.fault != Fault::None) return;
  // Lines that may be an assembler's entry, or a header.
  pass(io, {io.buf + io.beg, {';', 'A', 'a', '['}, false, 0, 0, io.crlf}, newlines,
       [&](std::string_view head) {
         if (head[0] == '[' || namesthis(head, ASxx)) return Verdict::Stop;
         return isasmorasi(head) ? Verdict::Comment : Verdict::Pass;
       });
}

void lineskip(Io& io, char c) {
  if (io.fault != Fault::None) return;
  const char* const start = io.buf + io.beg;
  const char* const e = io.buf + io.end;
  const char* p = Scanner({start, {c, c, c, c}, false, 0, 0, false}, e).next(start);
  if (p == e) p = lastline(start, e);
  io.beg = io.scan = std::size_t(p - io.buf);
}
