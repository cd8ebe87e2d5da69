// The keyword section writer.
#ifndef TINTLIST_CORE_KEYWORDS_H
#define TINTLIST_CORE_KEYWORDS_H

#include <string_view>

#include "core/io.h"
#include "core/profile.h"
#include "core/settle.h"

// Writes the register lines in the form the profile's listing names.
void showregs(Io& io, const ProcessorProfile& p, const Settled& s);

// Writes the instruction lines: each row eligible under the mask, upper-cased,
// except a row that repeats the name of the row before.
void showinstructions(Io& io, const ProcessorProfile& p, const Settled& s);

// Writes the directive lines.
void showdirectives(Io& io, const ProcessorProfile& p);

// Writes the keyword section, the last thing of every run. It starts with a
// line end, which ends an unfinished last line or leaves an empty line.
void keywords(Io& io, const ProcessorProfile& p, const Settled& s, std::string_view ASxx);

#endif
