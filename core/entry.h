// The entries of the "[EXTENSIONS]" section, and which of them a merge
// drops or comments out.
#ifndef TINTLIST_CORE_ENTRY_H
#define TINTLIST_CORE_ENTRY_H

#include <string_view>

// Whether a line begins with "ASM" or "ASI", in any letter case: an entry
// of an assembler, which is commented out unless it names this one.
bool isasmorasi(std::string_view line);

// Whether an entry names assembler `ASxx`: ";For ASxx", or "ASM=ASxx" and
// "ASI=ASxx" in any letter case, commented out or not, the name whole.
bool namesthis(std::string_view line, std::string_view ASxx);

#endif
