// The section copier.
#ifndef TINTLIST_CORE_COPYTO_H
#define TINTLIST_CORE_COPYTO_H

#include <string_view>

#include "core/io.h"
#include "core/match.h"

// Copies input to output, line by line, up to the first line that matches
// `pattern`, and leaves that line in hand unwritten. With `handed`, the line
// in hand is taken first, as if just read. Empty lines are written only in
// front of a further copied line: those in front of the found line and at
// the end of input are dropped. A byte-order mark (EF BB BF) at the start
// of the input is not part of what the first line begins with. Reads nothing
// from a terminal. Returns false when no line is found.
bool copyto(Io& io, std::string_view pattern, Match type, bool handed = false);

#endif
