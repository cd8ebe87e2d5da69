// The keyword section writer.
#ifndef TINTLIST_CORE_KEYWORDS_H
#define TINTLIST_CORE_KEYWORDS_H

#include <string_view>

#include "core/profile.h"
#include "core/write.h"

// Writes the register lines in the form the profile's listing names.
void showregs(Writer& w, const ProcessorProfile& p, const Assembler& a);

// Writes the instruction lines: each row of the variant (every row when it
// has no bit), upper-cased, except a row that repeats the name of the row
// before.
void showinstructions(Writer& w, const ProcessorProfile& p, const Assembler& a);

// Writes the directive lines.
void showdirectives(Writer& w, const ProcessorProfile& p);

// Writes the keyword section, the last thing of every run. It starts with a
// line end, which ends an unfinished last line or leaves an empty line.
void keywords(Writer& w, const ProcessorProfile& p, const Assembler& a, std::string_view name);

#endif
