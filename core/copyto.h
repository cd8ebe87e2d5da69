// The section copier.
#ifndef TINTLIST_CORE_COPYTO_H
#define TINTLIST_CORE_COPYTO_H

#include "core/line.h"
#include "core/match.h"
#include "core/nearmiss.h"

// Copies input to output, line by line, up to the first line that is the
// one sought, and leaves that line in hand unwritten. A line held comes
// first. Empty lines are written only in front of a further copied line:
// those in front of the found line and at the end of input are dropped.
// Reads nothing from a terminal. Returns false when no line is found.
// `seen` counts the lines copied and notes the near misses of `s` and the
// headers of sections `old` among them (nearmiss.h); `s` and `old` are
// headers.
bool copyto(Io& io, const HeaderPattern& s, const HeaderPattern& old, InFront& seen);

// Copies the rest of the input as copyto does, a line held first, without
// the sections whose header is the one sought: each from its header to the
// next header or the end of input, with the empty lines in front of it.
// Returns how many sections it left out.
std::uint64_t copywithout(Io& io, const HeaderPattern& old);

#endif
