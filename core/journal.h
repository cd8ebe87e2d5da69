// The names of an update's journal files: each names the FILE it serves
// and its role, so that no name of one FILE can be taken for another's.
//
//   <FILE>.<program>-<random>.new.tmp   the new text, beside where links lead
//   <FILE>.<program>-<random>.old.tmp   the old text kept for the backup,
//                                       beside the name given
//
// The two files of one run share the random part. A FILE name too long to
// take the rest is cut, between its UTF-8 characters, and a digest of the
// whole name stands behind the cut, so that two long names that begin
// alike still differ.
#ifndef TINTLIST_CORE_JOURNAL_H
#define TINTLIST_CORE_JOURNAL_H

#include <cstddef>
#include <string_view>

#include "core/filesystem.h"

// The length of the random part.
inline constexpr std::size_t randomlength = 6;

// Forms in `out` the name of the journal file of `role` for the file
// named `file` in its folder, of program `prog`, with random part `random`.
void journalname(char (&out)[nameroom], std::string_view file, std::string_view prog,
                 std::string_view random, Role role);

// Whether `name` is the name of a journal file of `role` for `file` and
// `prog`; its random part then goes to `random`.
bool isjournal(std::string_view name, std::string_view file, std::string_view prog, Role role,
               char (&random)[randomlength + 1]);

#endif
