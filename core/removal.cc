#include "core/removal.h"

#include <string>

#include "core/message.h"

void tellremoval(std::string_view prog, std::string_view what, RunResult done, const Removal& r) {
  if (done == RunResult::UpToDate) return complain(prog, {what, ": nothing to remove"});
  const bool would = done == RunResult::WouldUpdate;
  const Owner& m = r.owners[0];
  const Owner& i = r.owners[1];
  // ASM and ASI given back to one assembler, to two, or one of them only.
  const bool both = m.given && i.given, one = both && m.assembler() == i.assembler();
  const Owner& first = m.given ? m : i;
  char entries[24], sections[24];
  complain(prog, {what, would ? ": would be removed (" : ": removed (", decimal(entries, r.entries),
                  r.entries == 1 ? " entry, " : " entries, ", decimal(sections, r.sections),
                  r.sections == 1 ? " section" : " sections",
                  !m.given && !i.given ? ""
                  : one               ? "; ASM and ASI"
                  : m.given           ? "; ASM"
                                      : "; ASI",
                  !m.given && !i.given ? ""
                  : would             ? " would be given back to "
                                      : " given back to ",
                  first.assembler(), both && !one ? " and ASI to " : "",
                  both && !one ? i.assembler() : "", ")"});
}

void tellunowned(std::string_view prog, std::string_view what, const Removal& r) {
  for (const Owner& o : r.owners) {
    if (!o.freed || o.given) continue;
    // The candidates, with their lines: all of them, or those that hold
    // their keyword section where more than one does.
    int held = 0, unknown = 0;
    for (int i = 0; i < o.count; i++) {
      held += o.candidates[i].holds;
      unknown += !o.candidates[i].known;
    }
    std::string list;
    for (int i = 0; i < o.count; i++) {
      const Candidate& c = o.candidates[i];
      if (held > 1 && !c.holds) continue;
      char number[24];
      if (!list.empty()) list += ", ";
      list += "line ";
      list += decimal(number, c.line);
      list += ", '";
      list += c.shown();
      list += "'";
    }
    const std::string_view type = filetypes[&o - r.owners];
    if (!o.seen)
      complain(prog, {what, ": ", type, " may belong to no assembler now: [EXTENSIONS] goes on "
                      "further than could be looked at ahead, as the input cannot be read again; "
                      "read the file itself (< FILE or -i FILE)"});
    else if (o.count == 0 && !o.more)
      complain(prog, {what, ": ", type, " belongs to no assembler now: no entry commented out in "
                      "[EXTENSIONS] names another assembler"});
    else if (o.more)
      complain(prog, {what, ": ", type, " belongs to no assembler now: ", list, ", and more: "
                      "too many entries commented out name other assemblers to choose one; "
                      "take the ';' off the one meant"});
    else if (held > 1)
      complain(prog, {what, ": ", type, " belongs to no assembler now: ", list,
                      ": these entries commented out name assemblers whose keyword sections the "
                      "file holds; take the ';' off the one meant"});
    else if (unknown > 0)
      complain(prog, {what, ": ", type, " belongs to no assembler now: ", list,
                      ": whether the file holds the keyword sections of the assemblers that these "
                      "entries commented out name is not known, as the input cannot be read "
                      "again; read the file itself (< FILE or -i FILE)"});
    else
      complain(prog, {what, ": ", type, " belongs to no assembler now: ", list,
                      ": the file holds the keyword section of no assembler that these entries "
                      "commented out name"});
  }
}
