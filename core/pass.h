// The fast ways through plain text: whole lines of the window decided on
// the spot, by the very functions that decide them line by line, and
// passed on as runs of input.
#ifndef TINTLIST_CORE_PASS_H
#define TINTLIST_CORE_PASS_H

#include <cstdint>
#include <string_view>

#include "core/line.h"
#include "core/match.h"

// The fast way through plain text, with no line in hand: writes, as
// copyto would, the whole lines in the window up to the first line that
// copyto finds, and leaves out the empty lines in front of that line or
// at the end of what is in the window, and an empty line with a bare line
// feed where line ends are CR LF: the caller reads those one by one. Does
// nothing before the output's line ends are settled, nor on the first
// line of the input.
void linepass(Io& io, const Sought& sought);

// The fast way through the entries of the "[EXTENSIONS]" section, with no
// line in hand: handles, as entries() does, the whole lines in the window
// up to the first line whose verdict is neither to keep it nor to comment
// it out, and leaves out the empty lines in front of it or at the end of
// what is in the window, and an empty line with a bare line feed where
// line ends are CR LF. Empty lines that `newlines` counts from before are
// written in front of the first line that it writes; `commented` counts
// the entries it comments out.
void entrypass(Io& io, std::string_view assembler, std::uint64_t& newlines,
               std::uint64_t& commented);

// Drops the whole lines in the window up to the first header, with no
// line in hand.
void headerskip(Io& io);

#endif
