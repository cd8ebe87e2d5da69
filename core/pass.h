// The fast ways through plain text: whole lines of the window decided on
// the spot, by the very functions that decide them line by line, and
// passed on as runs of input.
#ifndef TINTLIST_CORE_PASS_H
#define TINTLIST_CORE_PASS_H

#include <cstdint>
#include <string_view>

#include "core/line.h"
#include "core/match.h"
#include "core/nearmiss.h"

// The fast way through plain text, with no line in hand: writes, as
// copyto would, the whole lines in the window up to the first line that
// copyto finds, and leaves out the empty lines in front of that line or
// at the end of what is in the window, and an empty line with a bare line
// feed where line ends are CR LF: the caller reads those one by one. Does
// nothing before the output's line ends are settled, nor on the first
// line of the input. Counts in `seen` the lines it passes, and notes
// those that copyto notes (nearmiss.h), for `sought` and `old` sections
// that are headers.
void linepass(Io& io, const HeaderPattern& sought, const HeaderPattern& old, InFront& seen);

// The fast way through the entries of the "[EXTENSIONS]" section, with no
// line in hand: handles, as entries() does, the whole lines in the window
// up to the first header, and leaves out the empty lines in front of it or
// at the end of what is in the window, and an empty line with a bare line feed where
// line ends are CR LF. Empty lines that `emptypending` counts from before are
// written in front of the first line that it writes; `commented` counts
// the entries it comments out.
void entrypass(Io& io, std::string_view assembler, std::uint64_t& emptypending,
               std::uint64_t& commented);

// The fast way through the rest of the file in a merge, with no line in
// hand: handles, as copywithout() does, the whole lines in the window,
// dropping the sections whose header is sought (with the empty lines in
// front of them), and leaves out the empty lines at the end of what is in
// the window, and an empty line with a bare line feed where line ends are
// CR LF. `inoldsection` says whether it starts, and whether it ended, in a
// section that goes; `emptypending` counts the empty lines pending, as for
// entrypass; `removed` counts the sections it began to drop.
void sectionpass(Io& io, const HeaderPattern& old, std::uint64_t& emptypending, bool& inoldsection,
                 std::uint64_t& removed);

#endif
