// A unified diff applied to the text it was made from, as strictly as
// patch applies one with no fuzz and no offset: for the tests and the fuzz
// targets, which check that a diff gives what it shows.
#ifndef TINTLIST_SUPPORT_APPLYDIFF_H
#define TINTLIST_SUPPORT_APPLYDIFF_H

#include <string>
#include <string_view>

// Applies `diff` (its "---" and "+++" lines, then its hunks) to `old`:
// every hunk where its head says, each line of context and each removed
// line the very line of `old` there, the counts of the head those of its
// lines, and "\ No newline at end of file" only behind a last line. An
// empty diff leaves `old` as it is. Returns false, saying why in `why`,
// when the diff does not apply so.
bool applydiff(std::string_view old, std::string_view diff, std::string& out, std::string& why);

#endif
