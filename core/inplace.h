// Updating a file in place: the steps around a run that open and lock the
// file, complete or clear the journal of a run that was stopped, run the
// core on it into a temporary file made at the first difference, keep the
// old text for the backup, and replace the file if it is still what was
// read. Written once, over the system's calls of filesystem.h.
#ifndef TINTLIST_CORE_INPLACE_H
#define TINTLIST_CORE_INPLACE_H

#include "core/cmdline.h"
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
// c.verbose one line on standard error tells what was done. Returns the
// exit status.
int inplace(const ProcessorProfile& p, const Command& c, const char* name, Io& io, Updated& u);

#endif
