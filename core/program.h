// A program: the core run on the process's command line and standard
// streams, or on a file in place.
#ifndef TINTLIST_CORE_PROGRAM_H
#define TINTLIST_CORE_PROGRAM_H

#include "core/profile.h"

// The whole program: reads the command line; writes the usage text on
// standard error after one line that says what is wrong, or the help or
// the version on standard output; or updates a file in place; or runs the
// core as a filter, refusing to when standard input and standard output
// are one file. A failure is reported once on standard error. Returns the
// exit status.
int programmain(const ProcessorProfile& p, int argc, char** argv);

#endif
