// Updating a file in place: the steps around a run that open and lock the
// file, complete or clear the journal of a run that was stopped, run the
// core on it into a temporary file made at the first difference, keep the
// old text for the backup, and replace the file if it is still what was
// read. Written once, over the system's calls of filesystem.h.
#ifndef TINTLIST_CORE_INPLACE_H
#define TINTLIST_CORE_INPLACE_H

#include "core/cmdline.h"
#include "core/compare.h"
#include "core/filesystem.h"
#include "core/line.h"
#include "core/profile.h"

// Merges into file `name` itself, through `io`, with `u` to hold the file
// while it is updated (what it held before is let go of). The file is
// replaced whole by the merged text, atomically, or left as it was: when
// the text is the same, and on any failure, which one line on standard
// error reports. A file without an "[EXTENSIONS]" line is left as it was,
// as a failure. With c.backup the old content is kept as `name` with
// ".bak" behind it. With c.check nothing is written: the status tells
// whether the merge would change the file (exitchange) or not. With
// c.verbose one line on standard error tells what was done. With c.diff,
// the change is also shown on `shown`, as a unified diff. With c.remove,
// the run is a removal: a file with nothing of the assembler is up to
// date. Returns the exit status.
int inplace(const ProcessorProfile& p, const Command& c, const char* name, Io& io, Updated& u,
            Writer* shown = nullptr);

// Standard output's bytes written to a file instead (-o), made as an
// update in place makes its new file: a temporary file beside it, named
// as the journal names it, flushed and renamed over it once everything is
// written, with all the file had kept. A file that is there is locked
// meanwhile, the journal of a run that was stopped done with, and it is
// left untouched when the output is its very text; one that is not there
// is made new, as a new file of this user is, and put in place only while
// no other file has taken its name.
struct Output {
  const ProcessorProfile* p = nullptr;
  const char* name = nullptr;
  Updated u;
  Compare cmp;  // a file that is there: the output compared with it
  FdOut fdout{};  // the new file's, which the sink writes through
};

// Opens file `name` for the output, or makes its new file, and sets `to`
// to the sink that the output then goes to. A file that is standard input
// is refused. Returns exitok, or the status of the failure it reported.
int outputopen(const ProcessorProfile& p, const char* name, Output& out, Sink& to);

// Whether file `name` is the one the output goes to.
bool outputis(const Output& out, const char* name);

// After the output: with `keep`, the file gets it; without, the file is
// left as it was. Returns the exit status.
int outputclose(Output& out, bool keep);

#endif
