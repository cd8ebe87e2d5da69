// Reading: the input from a byte source, a window of it at a time, cut
// into lines.
//
// The input in hand is a window: the fixed buffer `linein` that reads
// fill, or a window of a mapped input. Input ends at the first Ctrl-Z,
// and the end of input ends a last line as a line feed would. A line's end
// is its line feed; it is CR LF when a carriage return stands in front of
// it and line ends are read as CR LF. Until told otherwise (eolreadas), line
// ends are read as the first one of the input is.
//
// The reader never moves its window on its own: when the line in hand is
// not all in the window, the layer above says when more may come in
// (readmore), once nothing else points into the window any more.
#ifndef TINTLIST_CORE_READ_H
#define TINTLIST_CORE_READ_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/scan.h"
#include "core/text.h"

// A byte source: read returns the number of bytes read, 0 at the end, or
// -1 with errno set. A source whose bytes can be looked at where they are
// (a file mapped into memory, bytes in memory) also has `map`, which is
// used instead: it returns where the input from offset `off` on is, at
// least as many bytes as an earlier call from the same offset gave and at
// most `want`, in *len, valid until the next call, with *last set when they
// reach the end of input; or null with errno set, EFAULT when the input
// was cut short while it was read. `terminal` is set when the source is an
// interactive terminal, which the copier never reads.
struct Source {
  long (*read)(void* ctx, char* buf, std::size_t n);
  const char* (*map)(void* ctx, std::uint64_t off, std::size_t want, std::size_t* len,
                     bool* last);
  void* ctx;
  bool terminal;
};

// How much of a mapped input is looked at at a time.
inline constexpr std::size_t mapsize = 16 * bufsize;

struct Reader {
  // The window: buf[0, end), linein or a window of a mapped input, which
  // starts at input offset `offset`. The buffer comes first, so that the
  // other fields stand beside the writer's (see write.h).
  char linein[bufsize];
  Source src;
  const char* buf;
  std::uint64_t offset;
  std::size_t beg;   // the line in hand, or the unread input, starts here
  std::size_t scan;  // buf[beg, scan) holds no line feed
  std::size_t end;   // cut at a Ctrl-Z once one is found
  bool ended;        // nothing more will come in: end of input, Ctrl-Z or failure

  // The line in hand: its first `headsize` bytes of content are at buf + beg.
  bool handagain;    // handed again by the next linefind: a caller left it for the next
  std::size_t headsize;
  bool headiswhole;  // the head is all of the line's content
  bool eol;          // headiswhole, and it ended with a line feed
  std::size_t next;  // headiswhole: where the line after it starts
  bool anyline;      // a line has been handed

  bool crlf;     // a carriage return in front of a line feed belongs to the line end
  bool eolseen;  // the first line end of the input has been read

  Fault fault;   // the first failure; after it nothing more is read
  int error;     // its errno

  // The input offset of the Ctrl-Z that ended the input, or noctrlz. What
  // follows it is not read; the caller may look at it.
  std::uint64_t ctrlz;
};

inline constexpr std::uint64_t noctrlz = ~std::uint64_t(0);

void readinit(Reader& r, Source src);

// Hands the next line (the line in hand, if any, must be read past
// first), or the line held, when it is all in the window or
// the input ends: returns true with the line in hand. False when more
// input must come in first, or at the end of input (r.ended).
bool linefind(Reader& r);

// Brings more input in behind the unread input, which then starts at
// buf[0]. Returns false when there is no room for more: the unread input
// fills the whole buffer.
bool readmore(Reader& r);

// With no room for more, the line in hand is the beginning of a line
// longer than the buffer: its first bytes, with a final carriage return
// kept back, as it may stand in front of the line feed.
void linelong(Reader& r);

// The next piece of the rest of a long line, after its head: the bytes up
// to its line feed and whether a carriage return stands in front of it,
// when the line ends in the window; else the bytes in the window (a final
// carriage return kept back). Returns true when the line ended; the line
// after it is then the unread input.
bool restpiece(Reader& r, std::string_view* piece, bool* cr);

// Reads past the line in hand: the line after it is the unread input (of
// a line longer than the buffer, the rest behind its head, for restpiece).
inline void linepast(Reader& r) {
  if (r.headiswhole) {
    r.beg = r.scan = r.next;
  } else {
    r.beg += r.headsize;
    r.scan = r.beg;
  }
}

// The line in hand is handed again by the next linefind.
inline void linehold(Reader& r) { r.handagain = true; }

// Reads line ends as CR LF, or not, from now on: the line in hand is
// looked at again with them.
void eolreadas(Reader& r, bool crlf);

// The lines up to `to`, where a line starts, are done: the unread input
// starts there. With no line in hand.
inline void readpast(Reader& r, const char* to) {
  r.beg = r.scan = std::size_t(to - r.buf);
}

// Input ends at the Ctrl-Z at `z`, in the window, which a look found.
inline void readcut(Reader& r, const char* z) {
  r.end = std::size_t(z - r.buf);
  r.ended = true;
  r.ctrlz = r.offset + r.end;
}

// The window's unread input, with no line in hand.
inline const char* unread(const Reader& r) { return r.buf + r.beg; }
inline const char* windowend(const Reader& r) { return r.buf + r.end; }

// Whether the line in hand starts the input.
inline bool linefirst(const Reader& r) { return r.offset + r.beg == 0; }

// The input offset up to which the reader has looked.
inline std::uint64_t readlooked(const Reader& r) { return r.offset + r.end; }

void readfail(Reader& r, Fault f, int error);

// Most lines are short and all in the window: they are found here, the
// rest in linefindslow.
bool linefindslow(Reader& r);
inline bool linefind(Reader& r) {
  if (r.handagain) {
    r.handagain = false;
    return true;
  }
  if (r.eolseen && r.fault == Fault::None) {
    const char* p = findend(r.buf + r.scan, r.buf + r.end);
    if (p && *p == '\n') {
      std::size_t lf = std::size_t(p - r.buf);
      bool cr = endsincr({r.buf + r.beg, lf - r.beg});
      r.scan = lf;
      r.headsize = lf - r.beg - (cr && r.crlf);
      r.headiswhole = r.eol = true;
      r.next = lf + 1;
      r.anyline = true;
      return true;
    }
  }
  return linefindslow(r);
}

#endif
