// What a run tells beyond its failures: the line of -v, and the line most
// likely meant where a merge cannot do what was meant, found in input
// read again.
#ifndef TINTLIST_CORE_REPORT_H
#define TINTLIST_CORE_REPORT_H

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

// The near miss of the input of a run that `f` read, when it can be read
// again (a regular file), through `io`; `f` is left where the run left it.
NearMiss nearmissagain(Io& io, FdIn& f, std::string_view suffix, bool merged,
                       std::string_view cutshort);

// Tells of it: "`what`: line N, 'its text', " and `rest`, `more`.
void tellnearmiss(std::string_view prog, std::string_view what, const NearMiss& m,
                  std::string_view rest, std::string_view more = {});

#endif
