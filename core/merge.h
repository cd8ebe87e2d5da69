// The merge driver: one run of the core, from the input to the keyword
// section, and what happened.
#ifndef TINTLIST_CORE_MERGE_H
#define TINTLIST_CORE_MERGE_H

#include <string_view>

#include "core/line.h"
#include "core/nearmiss.h"
#include "core/profile.h"

// Exit statuses.
inline constexpr int exitok = 0, exitusage = 1, exitfault = 2;
// With --check: a merge would change a file, or standard input.
inline constexpr int exitchange = 1;

// What a run did.
struct Outcome {
  int status = exitok;        // exitok, or exitfault after a failure
  Fault fault = Fault::None;  // the first failure
  int error = 0;              // its errno
  bool merged = false;        // the input held an "[EXTENSIONS]" line: a merge
  bool hadline = false;       // a line of input was read
  // A merge: the entries of other assemblers commented out, and the old
  // sections of this one removed.
  std::uint64_t commented = 0;
  std::uint64_t removed = 0;
  // The lines in front of the "[EXTENSIONS]" line, or of the end of input
  // in instruction mode, that the warnings name.
  InFront infront;
};

// Runs the program of profile `p`, for assembler `a`, on `io`. In merge
// mode (the input holds an "[EXTENSIONS]" line) the configuration file is
// copied through with that section rewritten for this assembler, a fresh
// colour section behind it and this assembler's old sections removed
// (each from its header to the next header or the end of input, with the
// empty lines in front of it); in instruction mode the input is copied as
// it is and instructions for the user follow. Both end with the keyword
// section.
Outcome run(const ProcessorProfile& p, const Assembler& a, Io& io);

// The steps of a run, in order; `name` is the assembler's name, "AS" and
// its suffix.

// Instruction mode: what to paste where.
void instructions(Writer& w, const Assembler& a, std::string_view name);

// Merge mode: writes the "[EXTENSIONS]" line in hand and this assembler's
// three entries, then filters the rest of the section, up to the next
// header, which is held: each line as entryverdict says. The section is
// closed with one empty line. Returns how many entries it commented out.
std::uint64_t entries(Io& io, const Assembler& a, std::string_view name);

// The colour section.
void colours(Writer& w, std::string_view name);


#endif
