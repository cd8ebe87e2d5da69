// What follows the Ctrl-Z that ended the input. Input ends at the first
// Ctrl-Z, the old end-of-file mark; a file that holds more than further
// marks behind it has text there that the run did not see.
#ifndef TINTLIST_CORE_CTRLZ_H
#define TINTLIST_CORE_CTRLZ_H

#include <cstdint>

#include "core/platform.h"
#include "core/read.h"

// Whether anything but Ctrl-Z follows the mark that ended the input of
// reader `r`, which read `f`: 1 when something does, 0 when nothing does (or no mark
// ended the input), -1 when that cannot be read (failreason() says why). A file
// is read where it is; of a pipe, what the run read behind the mark and
// what has come since, without waiting for more.
int lookbehindctrlz(const FdIn& f, const Reader& r);

#endif
