// The pass-through: input that goes on to the output unchanged, kept as a
// run of bytes of the input buffer and written in large pieces, and the
// fast way through plain lines that makes such runs long.
#ifndef TINTLIST_CORE_PASS_H
#define TINTLIST_CORE_PASS_H

#include <cstdint>
#include <string_view>

#include "core/io.h"
#include "core/match.h"

// The fast way through plain text, with no line in hand: writes, as
// copyto would, the whole lines in the buffer up to the first line that
// matches `pattern`, and leaves out the empty lines in front of that line
// or at the end of what is in the buffer, and an empty line with a bare
// line feed where line ends are CR LF: the caller reads those one by one.
// Does nothing before the output's line ends are settled.
void linepass(Io& io, std::string_view pattern, Match type);

// The fast way through the entries of the "[EXTENSIONS]" section, with no
// line in hand: handles, as entries() does, the whole lines in the buffer
// up to the first line that is this assembler's entry or a header, and
// leaves out the empty lines in front of it or at the end of what is in the
// buffer, and an empty line with a bare line feed where line ends are CR
// LF. Empty lines that `newlines` counts from before are written in front
// of the first line that it writes.
void entrypass(Io& io, std::string_view ASxx, std::uint64_t& newlines);

// Drops the whole lines in the buffer up to the first one that begins with
// `c`, with no line in hand.
void lineskip(Io& io, char c);

// Ends the run of passed-on input, before the bytes of the input buffer
// move: what it holds goes into the output buffer or out.
void endrun(Io& io);

// Keeps the first failure of a run; after it nothing is read or written.
void iofail(Io& io, Fault f, int error);

#endif
