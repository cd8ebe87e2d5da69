// Writing: text to a byte sink through the fixed buffer `lineout`, and
// runs of input passed on as they stand.
//
// What a run writes is, in this order, the text gathered in the output
// buffer lineout[0, outn), and then the run [uncopiedbeg, uncopiedend): input bytes
// passed on as they stand, which are not copied while the run goes on. A
// run goes on while each piece of input put is the very bytes that follow
// it, as whole lines copied one after the other are. It ends when anything
// else is put, or when the layer above lets go of the input (releaseinput),
// before the bytes it points at move. Then a run that fits in the room left in the output buffer is
// copied there; a longer one first fills that room, the full buffer goes
// out in one write, and the rest of the run goes out straight from where
// it is when it is a buffer long or more, or into the output buffer
// otherwise. So every write is a full buffer or a piece of input at least
// a buffer long, whatever the input looks like: about output size /
// bufsize writes, and one more per large piece.
//
// Where the sink writes several pieces at once, a run that ends long goes
// out from where it stands instead of being copied: it waits as a piece,
// behind the part of the output buffer in front of it, and the pieces go
// out together once they hold a window's worth (or the output buffer is
// full), or before the input they point at moves.
//
// The output's line ends are the system's (systemcrlf) until they are
// settled (writeeol); the first line end written settles them as they
// stand.
#ifndef TINTLIST_CORE_WRITE_H
#define TINTLIST_CORE_WRITE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/text.h"

// A piece of output where it stands.
struct Piece {
  const char* data;
  std::size_t size;
};

// The most pieces written at once (the least that systems allow for a
// writev), and how much they gather before they go out, as much as a
// mapped window holds: writes as large as the window's, where runs are
// long.
inline constexpr std::size_t maxpieces = 1024;
inline constexpr std::size_t piecesworth = 16 * bufsize;

// A byte sink: write returns the number of bytes written (at least one),
// or -1 with errno set. A sink that can write several pieces at once also
// has `writev`, which writes `n` of them, at most maxpieces, in order, and
// returns as write does.
struct Sink {
  long (*write)(void* ctx, const char* buf, std::size_t n);
  void* ctx;
  long (*writev)(void* ctx, const Piece* pieces, int n) = nullptr;
  // With writev: every run of input, however short, goes out as a piece
  // where it stands, so that the sink can tell input passed on from the
  // rest by where its bytes are.
  bool inputapart = false;
  // Where the sink writes later than it is handed the bytes: waits until
  // all it took is written, and returns 0, or -1 with errno set for the
  // first failure it has not told yet. The writer calls it at its flush,
  // before anything else may touch what is written to.
  int (*settle)(void* ctx) = nullptr;
};

// Its buffer comes last, so that its other fields stand beside the
// reader's, which come behind the reader's buffer, as the line layer looks
// at both for every line.
struct Writer {
  Sink sink;
  // A run of input this long or longer goes out as a piece where it
  // stands: none where the sink writes no pieces, every one for a sink
  // that takes input apart.
  std::size_t piecefrom;
  // A run of input shorter than shortpiece, put with a text of its own
  // behind it, is copied on the spot (putinputtext) while fewer bytes than
  // this are gathered: the room for the longest such run, or none (0)
  // while a run goes on, or where runs that short go out as pieces, as
  // for a sink that takes input apart.
  std::size_t shortbelow;
  // A run of input at least piecefrom long, put with a text of one byte or
  // none behind it, waits as a piece at once (putinputtextslow) while
  // fewer pieces than this wait: room for it and what goes with it, or
  // none (0) while a run goes on.
  std::size_t piecesbelow;
  // The same for a run at least shortpiece long with a carriage return
  // behind it (putinputcr), which goes out as a piece of its own: one
  // fewer, or none (0) where such a run may be too short to go out as a
  // piece (the sink writes no pieces, or the buffer is small).
  std::size_t crpiecesbelow;
  const char* uncopiedbeg;  // the run of input passed on, not yet copied
  const char* uncopiedend;
  std::size_t outn;
  // Where the sink writes pieces: the output waiting, in order, is
  // pieces[0, npieces) (long runs of input where they stand, the carriage
  // returns put behind some of them, and the parts of lineout between
  // them), then lineout[cut, outn). Where there are pieces, some are input.
  Piece pieces[maxpieces];
  std::size_t npieces;
  std::size_t pending;  // the bytes of the pieces that are not parts of lineout
  std::size_t cut;
  bool crlf;        // line ends are CR LF
  bool eolsettled;  // the line ends are settled: the output has a line end
  bool stopped;     // nothing more is taken: what is gathered still goes out
  Fault fault;      // the first failure; it stops the writer, and nothing more is written
  int error;        // its errno
  char lineout[bufsize];
};

void writeinit(Writer& w, Sink sink);

// Writes text, gathered in the output buffer; every line end it ends with
// must come from puteol.
void put(Writer& w, std::string_view s);
// Writes text with a to z upper-cased.
void putupper(Writer& w, std::string_view s);
// Writes one line end.
void puteol(Writer& w);
// Writes `n` line ends: the empty lines that wait in front of a line.
void puteols(Writer& w, std::uint64_t n);

// Writes the concatenation of `parts` and a line end.
template <class... Parts>
void putline(Writer& w, Parts... parts) {
  (put(w, std::string_view(parts)), ...);
  puteol(w);
}

// Writes input bytes, which stay where they are until releaseinput: they go on
// the run, or start one.
void putinput(Writer& w, std::string_view s);

// Before the bytes of the input where they stand move: nothing waiting
// to be written may point at them any more. What the run holds goes into
// the output buffer, or out with what is waiting.
void releaseinput(Writer& w);

// Until the output's line ends are settled, writes them as CR LF or not.
void eolprovisional(Writer& w, bool crlf);
// Settles the output's line ends as CR LF or not, unless they are.
void eolsettle(Writer& w, bool crlf);

// Nothing more is taken from now on; what was taken before still goes out
// at the flush.
void writestop(Writer& w);

// Writes out what is buffered. Returns false if it could not be written.
bool writeflush(Writer& w);

// Most of what is written is input passed on unchanged: a piece that
// follows the run goes on it here, the rest in putinputslow.
void putinputslow(Writer& w, std::string_view s);
inline void putinput(Writer& w, std::string_view s) {
  if (s.data() == w.uncopiedend && w.uncopiedend != w.uncopiedbeg) {
    w.uncopiedend += s.size();
    return;
  }
  putinputslow(w, s);
}

// A run of input shorter than this, put with a text of its own behind it,
// is copied into the output buffer on the spot, as the run would end at
// once anyway; it is copied copyblock bytes at a time. (A buffer as small
// as a fuzz build's holds a few such runs too.)
inline constexpr std::size_t shortpiece = bufsize >= 4 * 256 ? 256 : bufsize / 4;
inline constexpr std::size_t copyblock = 32;

// Writes input bytes s, then text t of at most two bytes (a ";", the
// carriage return in front of a bare line feed, or none where what
// follows is not the input behind s): as putinput
// and put do, but where no run is going on and the output buffer has
// room, straight into the buffer: copyblock bytes at a time where s is
// shorter than shortpiece and the sink takes such copies (w.shortbelow),
// else in one copy where s is too short to go out as a piece; one long
// enough to go out as a piece waits as one at once. The
// copyblock bytes behind s must be readable. (It takes even when the
// writer stopped or failed, which never happens while the passes that
// call it run: a failed reader stops the writer before a pass, and what a
// failed writer gathers is never written.)
void putinputtextslow(Writer& w, std::string_view s, std::string_view t);
// Stores text t of at most two bytes at o.
inline void storeshort(char* o, std::string_view t) {
  if (t.size() > 0) o[0] = t[0];
  if (t.size() > 1) o[1] = t[1];
}
// Input bytes [p, p + n) go into the table behind what is gathered, where
// it has room for them: returns the count of pieces, which the caller
// stores (once: a piece stored could be any field's).
[[gnu::always_inline]] inline std::size_t addpiece(Writer& w, const char* p, std::size_t n) {
  Piece* q = w.pieces + w.npieces;
  const std::size_t cut = w.cut, outn = w.outn;
  if (outn > cut) {
    *q++ = {w.lineout + cut, outn - cut};
    w.cut = outn;
  }
  *q++ = {p, n};
  return std::size_t(q - w.pieces);
}

// The piece that putinputtextslow makes at once: where s is input long
// enough to go out as a piece, with no run going on and room for it among
// the pieces, and t is one byte or none, for which the output buffer has
// room, s waits as a piece, with no call, and t goes behind it. (The byte
// stored in front of the piece is behind what the piece takes from lineout
// in front of it.) Returns whether it took s and t.
[[gnu::always_inline]] inline bool waitwithtext(Writer& w, std::string_view s,
                                                std::string_view t) {
  if (!(s.size() >= w.piecefrom && w.npieces < w.piecesbelow && t.size() <= 1 &&
        w.pending + s.size() < piecesworth && w.outn + t.size() <= bufsize))
    return false;
  const std::size_t n = w.outn;
  if (t.size() > 0) w.lineout[n] = t[0];
  w.npieces = addpiece(w, s.data(), s.size());
  w.pending += s.size();
  w.outn = n + t.size();
  return true;
}

// Writes s and t as putinputtext does, by the short copy where it takes
// them, else by `slow`.
template <class Slow>
[[gnu::always_inline]] inline void putinputshortor(Writer& w, std::string_view s,
                                                   std::string_view t, Slow slow) {
  if (s.size() < shortpiece && w.outn < w.shortbelow) {
    // Most runs are shorter than a block: the first is copied before
    // the length is looked at. Most of the rest are shorter than four, so
    // the second, third and fourth are each copied where the run is
    // longer, before a loop is set up for more. (The count is read once:
    // the bytes stored could be any field's.)
    const std::size_t n = w.outn;
    char* o = w.lineout + n;
    auto block = [&](std::size_t i) { std::memcpy(o + i, s.data() + i, copyblock); };
    block(0);
    if (s.size() > copyblock) {
      block(copyblock);
      if (s.size() > 2 * copyblock) {
        block(2 * copyblock);
        if (s.size() > 3 * copyblock) {
          block(3 * copyblock);
          for (std::size_t i = 4 * copyblock; i < s.size(); i += copyblock) block(i);
        }
      }
    }
    storeshort(o + s.size(), t);
    w.outn = n + s.size() + t.size();
    return;
  }
  slow();
}
inline void putinputtext(Writer& w, std::string_view s, std::string_view t) {
  putinputshortor(w, s, t, [&] { putinputtextslow(w, s, t); });
}

// The carriage return written in front of a bare line feed, where it
// goes out as a piece of its own.
inline constexpr char carriagereturn[1] = {'\r'};

// The pieces that putinputcr makes at once: where s is input at least
// shortpiece long, with no run going on and room among the pieces for
// it, what is gathered in front of it and the carriage return, s waits as
// a piece, and the carriage return as one more behind it, with no byte
// stored in the output buffer. Returns whether it took them. (The fields
// are read once, in front of the stores: a piece stored could be any
// field's.)
[[gnu::always_inline]] inline bool waitwithcr(Writer& w, std::string_view s) {
  const std::size_t n = s.size(), pending = w.pending, cut = w.cut, outn = w.outn;
  std::size_t k = w.npieces;
  if (!(k < w.crpiecesbelow && pending + n < piecesworth)) return false;
  Piece* q = w.pieces + k;
  if (outn > cut) {
    *q++ = {w.lineout + cut, outn - cut};
    k++;
    w.cut = outn;
  }
  q[0] = {s.data(), n};
  q[1] = {carriagereturn, 1};
  w.npieces = k + 2;
  w.pending = pending + n + 1;
  return true;
}

// putinputtext with a carriage return for t, as in front of a bare line
// feed: the short copy and the pieces made at once both inline, with the
// text's length known where they are compiled; the rest out of line.
void putinputcrslow(Writer& w, std::string_view s);
inline void putinputcr(Writer& w, std::string_view s) {
  if (s.size() >= shortpiece) {
    if (!waitwithcr(w, s)) putinputcrslow(w, s);
    return;
  }
  putinputshortor(w, s, "\r", [&] { putinputcrslow(w, s); });
}

// The text of one line end, as puteol writes it.
inline std::string_view eoltext(const Writer& w) { return w.crlf ? "\r\n" : "\n"; }

#endif
