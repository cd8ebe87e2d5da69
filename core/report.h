// The steps after a run, which a filter and an update in place share: the
// input let go of, the look behind the Ctrl-Z that ended it, the line
// most likely meant where a merge cannot do what was meant (found in input
// read again), and the line of -v.
#ifndef TINTLIST_CORE_REPORT_H
#define TINTLIST_CORE_REPORT_H

#include <cstdint>
#include <string_view>

#include "core/line.h"
#include "core/merge.h"
#include "core/nearmiss.h"
#include "core/platform.h"

// What happened to a file, or to standard input.
enum class Done {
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
void tellrun(std::string_view prog, std::string_view what, Done done, const Outcome& o);

// What the steps after a run found.
struct AfterRun {
  bool cutshort = false;  // the input was cut short while it was read
  int stray = 0;          // strayafterctrlz's answer; 0 when not asked
  std::uint64_t ctrlz = 0;  // the offset of the Ctrl-Z that ended the input
  NearMiss miss;          // the near miss, when one was looked for
};

// The steps after run `o` of `io` on input `f`, for assembler suffix
// `suffix`: lets go of the input, and when it was cut short sets o.fault
// and o.status so. Unless the input failed, looks behind the Ctrl-Z that
// ended it (when the run had no other failure, or merged nothing), and for
// the near miss (in a merge that had no failure; else when a line was
// read).
AfterRun afterrun(Io& io, FdIn& f, Outcome& o, std::string_view suffix);

// The near miss of the input of a run that `f` read, when it can be read
// again (a regular file), through `io`; `f` is left where the run left it.
NearMiss nearmissagain(Io& io, FdIn& f, std::string_view suffix, bool merged);

// Tells of it: "`what`: line N, 'its text', " and `rest`, `more`.
void tellnearmiss(std::string_view prog, std::string_view what, const NearMiss& m,
                  std::string_view rest, std::string_view more = {});

#endif
