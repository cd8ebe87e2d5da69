#include "core/line.h"

void ioinit(Io& io, Source in, Sink out) {
  readinit(io.in, in);
  writeinit(io.out, out);
}

// Until the output has its own, it writes the line ends the input is read
// with.
static void eolfollowinput(Io& io) {
  if (io.in.eolseen) eolprovisional(io.out, io.in.crlf);
}

// The first line end the output takes from the input, `cr` telling its
// kind, sets the line ends of the whole output, and how the rest of the
// input is read.
static void eolsettleall(Io& io, bool cr) {
  if (io.out.eolsettled) return;
  eolsettle(io.out, cr);
  eolreadas(io.in, cr);
}

// Brings more input in, once the output points into the window no more.
// Returns false when there is no room for more; after a failure of either,
// nothing more is taken.
static bool more(Io& io) {
  releaseinput(io.out);
  bool room = readmore(io.in);
  if (io.in.fault != Fault::None) writestop(io.out);
  return room;
}

bool linenextslow(Io& io) {
  for (;;) {
    if (iofailed(io) || io.in.ended) return false;
    bool room = more(io);
    if (iofailed(io)) return false;
    if (linefind(io.in)) {
      eolfollowinput(io);
      return true;
    }
    if (!room) {
      linelong(io.in);
      return true;
    }
  }
}

// Passes the rest of a line that did not fit in the buffer, writing it or not.
static void linerest(Io& io, bool copy) {
  linepast(io.in);
  for (;;) {
    std::string_view piece;
    bool cr;
    bool ended = restpiece(io.in, &piece, &cr);
    if (ended) {
      // A last line without a line end has none to go by: the system's serve.
      if (copy) eolsettleall(io, cr || (!io.in.eol && systemcrlf));
      eolfollowinput(io);
      if (cr && io.in.crlf) piece.remove_suffix(1);
    }
    if (copy) putinput(io.out, piece);
    if (ended) return;
    more(io);
    if (iofailed(io)) return;
  }
}

void linecopyslow(Io& io) {
  Reader& r = io.in;
  if (!io.out.eolsettled && r.headiswhole) {
    std::size_t stop = r.eol ? r.next - 1 : r.next;
    eolsettleall(io, endsincr({r.buf + r.beg, stop - r.beg}) || (!r.eol && systemcrlf));
  }
  if (copyasitstands(io)) return;
  putinput(io.out, linehead(io));
  if (r.headiswhole)
    linepast(r);
  else
    linerest(io, true);
  puteol(io.out);
}

void linedropslow(Io& io) { linerest(io, false); }

void linecopyraw(Io& io, std::size_t skip) {
  Reader& r = io.in;
  if (!io.out.eolsettled && r.headiswhole) {
    std::size_t stop = r.eol ? r.next - 1 : r.next;
    eolsettleall(io, endsincr({r.buf + r.beg, stop - r.beg}) || (!r.eol && systemcrlf));
  }
  if (skip > r.headsize) skip = r.headsize;
  if (r.headiswhole) {
    putinput(io.out, {r.buf + r.beg + skip, r.next - r.beg - skip});
    linepast(r);
    return;
  }
  // Longer than the buffer: its head, then the rest as it comes, each
  // piece with its carriage return and the line feed that ends it.
  putinput(io.out, linehead(io).substr(skip));
  linepast(r);
  for (;;) {
    std::string_view piece;
    bool cr;
    bool ended = restpiece(r, &piece, &cr);
    if (ended) {
      eolsettleall(io, cr || (!r.eol && systemcrlf));
      eolfollowinput(io);
    }
    putinput(io.out, {piece.data(), piece.size() + (ended && r.eol)});
    if (ended) return;
    more(io);
    if (iofailed(io)) return;
  }
}

void linefill(Io& io) {
  while (!iofailed(io) && !io.in.ended && more(io)) {
  }
}

bool ioflush(Io& io) {
  writeflush(io.out);
  return !iofailed(io);
}
