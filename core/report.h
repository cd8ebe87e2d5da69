// The steps after a run, which a filter and an update in place share: the
// input let go of, the look behind the Ctrl-Z that ended it, the warnings
// that name the lines noted in front of "[EXTENSIONS]", and the line of -v.
#ifndef TINTLIST_CORE_REPORT_H
#define TINTLIST_CORE_REPORT_H

#include <cstdint>
#include <string_view>

#include "core/line.h"
#include "core/merge.h"
#include "core/nearmiss.h"
#include "core/platform.h"

// What happened to a file, or to standard input.
enum class RunResult {
  Updated,       // -i: the file was replaced by the merge
  WouldUpdate,   // --check: a merge would change it
  UpToDate,      // already what a merge makes
  Merged,        // a filter merged it
  Instructions,  // a filter wrote instructions: nothing to merge into
  WouldWrite,    // --check: a filter would write instructions
};

// The line of -v on standard error, such as "A.INI: updated (2 entries
// commented out, 1 old section removed, 2 sections added)"; `what` names
// the file, or standard input.
void sayresult(std::string_view prog, std::string_view what, RunResult done, const Outcome& o);

// What the steps after a run found.
struct AfterRun {
  bool cutshort = false;    // the input was cut short while it was read
  int stray = 0;            // lookbehindctrlz's answer; 0 when not asked
  std::uint64_t ctrlz = 0;  // the offset of the Ctrl-Z that ended the input
};

// The steps after run `o` of `io` on input `f`: lets go of the input, and
// when it was cut short sets o.fault and o.status so. Unless the input
// failed, looks behind the Ctrl-Z that ended it (when the run had no other
// failure, or merged nothing).
AfterRun afterrun(Io& io, FdIn& f, Outcome& o);

// Tells of line `q`: "`what`: line N, 'its text', " and `rest`, `more`.
void tellline(std::string_view prog, std::string_view what, const Quote& q, std::string_view rest,
              std::string_view more = {});

// Tells of the lines of a merge that stand in front of "[EXTENSIONS]",
// where an INI reader that takes the first section of a name reads them
// instead of those the merge writes: a section of this assembler, and a
// header "[EXTENSIONS]" in other letter case; in the order they come.
void tellinfront(std::string_view prog, std::string_view what, const InFront& f);

#endif
