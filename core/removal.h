// What a removal tells: the line of -v, and the warning for a file type
// that belongs to no assembler now.
#ifndef TINTLIST_CORE_REMOVAL_H
#define TINTLIST_CORE_REMOVAL_H

#include <string_view>

#include "core/report.h"
#include "core/unmerge.h"

// The line of -v, such as "A.INI: removed (3 entries, 2 sections; ASM and
// ASI given back to AS77)"; `what` names the file, or standard input.
// RunResult::Updated and RunResult::Merged are a removal made, WouldUpdate one that
// --check finds, UpToDate a file with nothing of the assembler.
void tellremoval(std::string_view prog, std::string_view what, RunResult done, const Removal& r);

// For each of ASM and ASI that lost this assembler's entry and went back
// to no other, a warning that names the commented-out entries that could
// have given it back, with their lines, and says why none did.
void tellunowned(std::string_view prog, std::string_view what, const Removal& r);

#endif
