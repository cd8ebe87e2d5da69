// Running a program on the process's own standard streams.
#ifndef TINTLIST_CORE_STDIO_H
#define TINTLIST_CORE_STDIO_H

#include "core/profile.h"

// The whole program: refuses to run when standard input and standard output
// are one file, runs the core on the standard streams, and reports a
// failure to read or write once on standard error. Returns the exit status.
int runstd(const ProcessorProfile& p, int argc, char** argv);

#endif
