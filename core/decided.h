// What is written for a decided line, said once for the line-by-line code
// (merge.cc, copyto.cc) and the fast ways (pass.cc), which keep the lines
// that stay as they stand in their own way: one at a time, or as runs of
// input.
#ifndef TINTLIST_CORE_DECIDED_H
#define TINTLIST_CORE_DECIDED_H

#include <cstdint>
#include <string_view>

#include "core/entry.h"
#include "core/write.h"

// In front of a line that stays, behind lines that went: the `emptypending`
// empty lines waiting. (A line dropped writes nothing: the empty lines in
// front of it wait for the next line that stays.)
inline void putwaiting(Writer& w, std::uint64_t& emptypending) {
  if (emptypending == 0) return;
  puteols(w, emptypending);
  emptypending = 0;
}

// What comments a line out.
inline constexpr std::string_view commentmark = ";";

// Input bytes `run` and the ";" behind them, where they are not copied on
// the spot: most such runs are long and wait as a piece at once, which is
// made here with the text known where it is compiled.
[[gnu::noinline]] inline void putinputcommentslow(Writer& w, std::string_view run) {
  if (!waitwithtext(w, run, commentmark)) putinputtextslow(w, run, commentmark);
}

// In front of a line of "[EXTENSIONS]" of verdict `v` that stays (Keep,
// Comment), behind the empty lines waiting: the ";" that comments it out,
// counted in `commented`.
inline void putentry(Writer& w, Verdict v, std::uint64_t& commented) {
  if (v == Verdict::Comment) {
    put(w, commentmark);
    commented++;
  }
}

// The same behind input bytes `run`, put first, which may be copied as
// putinputtext copies them (the copyblock bytes behind them are read).
inline void putinputentry(Writer& w, std::string_view run, Verdict v, std::uint64_t& commented) {
  if (v == Verdict::Comment) {
    putinputshortor(w, run, commentmark, [&] { putinputcommentslow(w, run); });
    commented++;
  } else {
    putinput(w, run);
  }
}

// A section that goes begins at its header: the empty lines waiting in
// front of it go with it, and it is counted in `removed`.
inline void dropsection(std::uint64_t& emptypending, std::uint64_t& removed) {
  emptypending = 0;
  removed++;
}

#endif
