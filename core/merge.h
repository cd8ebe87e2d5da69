// The merge driver: one run of a program, from its command line to its
// exit status.
#ifndef TINTLIST_CORE_MERGE_H
#define TINTLIST_CORE_MERGE_H

#include <string_view>

#include "core/io.h"
#include "core/profile.h"
#include "core/settle.h"

// Exit statuses.
inline constexpr int exitok = 0, exitusage = 1, exitfault = 2;

// Runs the program of profile `p`, settled as `s`, on `io`. In merge
// mode (the input holds an "[EXTENSIONS]" line) the configuration file is
// copied through with that section rewritten for this assembler, a fresh
// colour section behind it and this assembler's old sections removed; in
// instruction mode the input is copied as it is and instructions for the
// user follow. Both end with the keyword section. Returns the exit status;
// on exitfault, io.fault and io.error tell what failed. Sets io.merged in
// merge mode.
int run(const ProcessorProfile& p, const Settled& s, Io& io);

// The steps of a run, in order.

// Instruction mode: what to paste where.
void instructions(Io& io, const Settled& s);

// Merge mode: writes the "[EXTENSIONS]" line in hand and this assembler's
// three entries, then filters the rest of the section, up to the next
// header: this assembler's old entries are dropped and other assemblers'
// entries are commented out. The section is closed with one empty line.
// Returns true when it ended at a header, which is left in hand.
bool entries(Io& io, const Settled& s, std::string_view ASxx);

void colours(Io& io, std::string_view ASxx);

// Merge mode: copies the rest of the input without the colour and keyword
// sections of assembler `ASxx`, each from its header to the next header or
// the end of input, and without the empty lines in front of them. With
// `handed`, the line in hand comes first.
void removeold(Io& io, std::string_view ASxx, bool handed);

#endif
