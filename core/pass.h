// The fast ways through plain text: whole lines of the window decided on
// the spot, by the very functions that decide them line by line, and
// passed on as runs of input.
#ifndef TINTLIST_CORE_PASS_H
#define TINTLIST_CORE_PASS_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "core/entry.h"
#include "core/line.h"
#include "core/match.h"
#include "core/nearmiss.h"
#include "core/scan.h"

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

// The forms of the marks that the passes look for (scan.h), fixed where
// each pass is compiled, once for each way its flags go; the scanner's
// tests look with every one of them.

// The headers that sectionpass drops: one first byte, with a byte further
// on compared as it stands, and for a section the bytes behind the
// pattern; a few lines begin with it. Their loose marks are every header,
// which ends a section that goes.
constexpr MarkForm soughtform(bool section, bool barelf) {
  return {1, 1, section, barelf, true, false, 0, true, true, 1};
}

// The entries that a merge does not keep as they stand, for entrypass: the
// first bytes that have a byte further on have one for every assembler.
// Not taken as rare: the lines of the section are entries, most of which
// begin with ";" or "A", so that nearly every block has one, and the look
// at each block is whole. The first bytes differ, and a byte further on is
// in either letter case only where it is for every assembler.
constexpr MarkForm entryform(bool barelf) {
  unsigned further = 0, exact = 0;
  for (std::size_t i = 0; i < std::size(entrylookfirsts); i++) {
    const ByteAt b = entryfurther(entrylookfirsts[i], "A");
    if (b.offset != 0) further |= 1u << i;
    if (!b.anycase) exact |= 1u << i;
  }
  return {int(std::size(entrylookfirsts)), further, false, barelf, false, false, entrylookanycase,
          false, true, exact};
}

// The lines that linepass notes in front of the one sought: the headers
// with the pattern's byte further on, with `old` also those with the old
// sections' byte further on, and with `blanks` the lines that begin with
// a space or a tab; the line feeds counted.
constexpr MarkForm notingform(bool blanks, bool old, bool barelf) {
  return {1 + int(old) + (blanks ? 2 : 0), old ? 3u : 1u, false, barelf, true, true};
}

#endif
