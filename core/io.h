// The text layer: lines read from a byte source through the fixed buffer
// `linein`, and text written to a byte sink through the fixed buffer
// `lineout`.
//
// A line is whole whatever its length: the reader looks at its beginning,
// and the caller then copies or drops it as one, while a line longer than
// the buffer streams through in pieces. Input ends at the first Ctrl-Z, and
// the end of input ends a last line as a line feed would. A line's end is
// its line feed; it is CR LF when a carriage return stands in front of it.
//
// The line ends of the output are those of the first line that it takes
// from the input (of the input's first line end, when it takes none, and
// LF for input without any). Where they are LF, a carriage return is data
// like any other byte; where they are CR LF, a carriage return in front of
// a line feed belongs to the line end, and a bare line feed is written as
// CR LF. Every line copied is written with a line end.
#ifndef TINTLIST_CORE_IO_H
#define TINTLIST_CORE_IO_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// A byte source: read returns the number of bytes read, 0 at the end, or
// -1 with errno set. A source whose bytes can be looked at where they are
// (a file mapped into memory, bytes in memory) also has `map`, which is
// used instead: it returns where the input from offset `off` on is, at
// least as many bytes as an earlier call from the same offset gave and at
// most `want`, in *len, valid until the next call, with *last set when they
// reach the end of input; or null with errno set. `terminal` is set when
// the source is an interactive terminal, which the copier never reads.
struct Source {
  long (*read)(void* ctx, char* buf, std::size_t n);
  const char* (*map)(void* ctx, std::uint64_t off, std::size_t want, std::size_t* len,
                     bool* last);
  void* ctx;
  bool terminal;
};

// A byte sink: write returns the number of bytes written (at least one),
// or -1 with errno set.
struct Sink {
  long (*write)(void* ctx, const char* buf, std::size_t n);
  void* ctx;
};

// A failure to read or write. A read failure with error EFAULT is a mapped
// file that another program cut short while it was read.
enum class Fault { None, Read, Write };

// The size of each of the two buffers. A build may choose a small one, so
// that short inputs take the paths of lines longer than the buffer; it must
// hold the longest line beginning that the core tests.
#ifndef TINTLIST_BUFSIZE
#define TINTLIST_BUFSIZE (64 * 1024)
#endif
inline constexpr std::size_t bufsize = TINTLIST_BUFSIZE;
static_assert(bufsize >= 64);

// How much of a mapped input is looked at at a time.
inline constexpr std::size_t mapsize = 16 * bufsize;

struct Io {
  Source in;
  Sink out;

  // The input in hand is buf[0, end): linein, or a window of a mapped input,
  // which starts at input offset `offset`.
  char linein[bufsize];
  const char* buf;
  std::uint64_t offset;
  std::size_t beg;   // the line in hand, or the unread input, starts here
  std::size_t scan;  // buf[beg, scan) holds no line feed
  std::size_t end;
  bool ended;        // nothing more will be read: end of input, Ctrl-Z or failure

  // The line in hand: its first `head` bytes of content are at buf + beg.
  std::size_t head;
  bool whole;        // head is all of the line's content
  bool eol;          // whole, and it ended with a line feed
  std::size_t next;  // whole: where the line after it starts

  // Output waiting to be written: buf[passbeg, passend), text that is the
  // input as it stands, or else lineout[0, outn).
  std::size_t passbeg, passend;
  char lineout[bufsize];
  std::size_t outn;
  bool crlf;     // line ends are CR LF
  bool eolseen;  // the first line end of the input has been read
  bool eolset;   // the output's line ends are settled: it has a line end

  Fault fault;  // the first failure; after it nothing more is read or written
  int error;    // its errno

  bool fresh;   // no line has been read yet: the copier looks past a byte-order mark
  // The input offset of the Ctrl-Z that ended the input, or noctrlz. What
  // follows it is not read; the caller may look at it.
  std::uint64_t ctrlz;
  bool merged;  // set by the run: the input held an "[EXTENSIONS]" line
};

inline constexpr std::uint64_t noctrlz = ~std::uint64_t(0);

// Makes `io` ready to run on `in` and `out`.
void ioinit(Io& io, Source in, Sink out);

// Reads the beginning of the next line and holds the line in hand; false at
// the end of input. The line in hand must be copied or dropped before the
// next call.
bool linenext(Io& io);

// The beginning of the line in hand, without its line end: all of it when
// the line fits in the buffer, its first bufsize - 1 bytes or more otherwise.
inline std::string_view linehead(const Io& io) { return {io.buf + io.beg, io.head}; }

// An empty line holds nothing but its line end.
inline bool lineempty(const Io& io) { return io.head == 0; }

// Writes the line in hand whole, with a line end.
void linecopy(Io& io);

// Reads past the line in hand without writing it.
void linedrop(Io& io);

// Writes text; every line end it ends with must come from puteol.
void put(Io& io, std::string_view s);
// Writes text with a to z upper-cased.
void putupper(Io& io, std::string_view s);
// Writes one line end.
void puteol(Io& io);

// Writes the concatenation of `parts` and a line end.
template <class... Parts>
void putline(Io& io, Parts... parts) {
  (put(io, std::string_view(parts)), ...);
  puteol(io);
}

// Most lines are short, and most of what is written is input passed on
// unchanged: the common cases of reading a line, copying one and putting
// input bytes are inline, the rest is in the functions they call.
bool linenextslow(Io& io);
void linecopyslow(Io& io);
void putslow(Io& io, std::string_view s);

// The first line feed in [p, e), or null. Most lines are short: the first
// sixteen bytes are looked at here.
inline const char* findnl(const char* p, const char* e) {
#ifdef __SSE2__
  if (e - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (int bits = _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))))
      return p + __builtin_ctz(unsigned(bits));
    p += 16;
  }
#endif
  return static_cast<const char*>(std::memchr(p, '\n', std::size_t(e - p)));
}

inline bool linenext(Io& io) {
  if (io.eolseen && io.fault == Fault::None) {
    const char* p = findnl(io.buf + io.scan, io.buf + io.end);
    if (p) {
      std::size_t lf = std::size_t(p - io.buf);
      bool cr = lf > io.beg && io.buf[lf - 1] == '\r';
      io.scan = lf;
      io.head = lf - io.beg - (cr && io.crlf);
      io.whole = io.eol = true;
      io.next = lf + 1;
      return true;
    }
  }
  return linenextslow(io);
}

inline void linecopy(Io& io) {
  if (io.eolset && io.whole && io.eol && io.next - io.beg - io.head == (io.crlf ? 2u : 1u)) {
    // Its line end is the one to write: the line goes on as it stands.
    put(io, {io.buf + io.beg, io.next - io.beg});
    io.beg = io.scan = io.next;
    return;
  }
  linecopyslow(io);
}

inline void put(Io& io, std::string_view s) {
  if (s.data() == io.buf + io.passend && io.passend > io.passbeg && io.fault == Fault::None) {
    // The very bytes that follow the run: it goes on.
    io.passend += s.size();
    return;
  }
  putslow(io, s);
}

// Writes out what is buffered. Returns false if anything could not be read
// or written.
bool ioflush(Io& io);

#endif
