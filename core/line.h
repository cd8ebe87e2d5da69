// The line in hand: lines read from the input and copied to the output or
// dropped, each whole whatever its length.
//
// The reader looks at a line's beginning, and the caller then copies or
// drops it as one, while a line longer than the buffer streams through in
// pieces. The line ends of the output are those of the first line that it
// takes from the input (of the input's first line end, when it takes none).
// Where the input fixes none (no line end, or a first line taken without
// one), they are the system's own: CR LF on Windows, LF elsewhere. Where
// they are LF, a carriage return is data like any other byte; where they are CR LF, a carriage return in
// front of a line feed belongs to the line end, and a bare line feed is
// written as CR LF. Every line copied is written with a line end.
#ifndef TINTLIST_CORE_LINE_H
#define TINTLIST_CORE_LINE_H

#include <string_view>

#include "core/read.h"
#include "core/write.h"

// A run's input and output.
struct Io {
  Reader in;
  Writer out;
};

// Makes `io` ready to run on `in` and `out`.
void ioinit(Io& io, Source in, Sink out);

// Reads the beginning of the next line and holds the line in hand; false at
// the end of input, or after a failure. The line in hand must be copied,
// dropped or held before the next call.
bool linenext(Io& io);

// The beginning of the line in hand, without its line end: all of it when
// the line fits in the buffer, its first bufsize - 1 bytes or more otherwise.
inline std::string_view linehead(const Io& io) { return {io.in.buf + io.in.beg, io.in.headsize}; }

// An empty line holds nothing but its line end.
inline bool lineempty(const Io& io) { return io.in.headsize == 0; }

// Writes the line in hand whole, with a line end.
void linecopy(Io& io);

// Writes the line in hand as it stands, its line end (or its lack of
// one) too, without its first `skip` bytes (at most its head). The first
// line so written settles the output's line ends as linecopy's would.
void linecopyraw(Io& io, std::size_t skip = 0);

// Reads past the line in hand without writing it.
void linedrop(Io& io);

// With no line in hand: brings in as much input as the window holds, for
// a look ahead at what follows.
void linefill(Io& io);

// Leaves the line in hand for the next linenext, which hands it again.
inline void linehold(Io& io) { linehold(io.in); }

// Whether the run failed; the first failure, and its errno.
inline bool iofailed(const Io& io) {
  return io.in.fault != Fault::None || io.out.fault != Fault::None;
}
inline Fault iofault(const Io& io) { return io.in.fault != Fault::None ? io.in.fault : io.out.fault; }
inline int ioerror(const Io& io) { return io.in.fault != Fault::None ? io.in.error : io.out.error; }

// Writes out what is buffered. Returns false if anything could not be read
// or written.
bool ioflush(Io& io);

// Most lines are short, and most of what is written is input passed on
// unchanged: the common cases of reading a line and copying one are
// inline, the rest is in the functions they call.
bool linenextslow(Io& io);
void linecopyslow(Io& io);
void linedropslow(Io& io);

inline void linedrop(Io& io) {
  if (io.in.headiswhole)
    linepast(io.in);
  else
    linedropslow(io);
}

inline bool linenext(Io& io) {
  if (io.out.fault == Fault::None && linefind(io.in)) return true;
  return linenextslow(io);
}

// Writes the line in hand as it stands, when its line end is the one to
// write (of the output's line ends, whether settled or not); returns
// whether it did.
inline bool copyasitstands(Io& io) {
  const Reader& r = io.in;
  if (!(r.headiswhole && r.eol && r.next - r.beg - r.headsize == (io.out.crlf ? 2u : 1u)))
    return false;
  putinput(io.out, {r.buf + r.beg, r.next - r.beg});
  linepast(io.in);
  return true;
}

inline void linecopy(Io& io) {
  if (io.out.eolsettled && copyasitstands(io)) return;
  linecopyslow(io);
}

#endif
