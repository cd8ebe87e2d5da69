// Updating a file in place: the step around a run that opens the file,
// runs the core on it into a temporary file, compares, and replaces.
#ifndef TINTLIST_CORE_INPLACE_H
#define TINTLIST_CORE_INPLACE_H

#include "core/cmdline.h"
#include "core/line.h"
#include "core/profile.h"

// Merges into file `name` itself. The file is replaced whole by the
// merged text, atomically, or left as it was: when the text is the same,
// and on any failure, which one line on standard error reports. A file
// without an "[EXTENSIONS]" line is left as it was, as a failure. With
// c.backup the old content is kept as `name` with ".bak" behind it. With
// c.check nothing is written: the status tells whether the merge would
// change the file (exitchange) or not. With c.verbose one line on
// standard error tells what was done. Returns the exit status.
int inplace(const ProcessorProfile& p, const Command& c, const char* name, Io& io);

#endif
