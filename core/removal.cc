/*
 * Words the outcome of a removal for the user. Both functions read one Removal and print through
 * complain. tellremoval sums up the counts and names the new owners, while tellunowned warns of
 * each file type that was freed but given to nobody. Both rely on the order of r.owners: ASM
 * first, then ASI.
 */
#include "core/removal.h"

#include <string>

#include "core/message.h"
#include "core/texts.h"

void tellremoval(std::string_view prog, std::string_view what, RunResult done, const Removal& r) {
  if (done == RunResult::UpToDate) return complain(prog, {what, msg::nothingtoremove});
  const bool would = done == RunResult::WouldUpdate;
  const Owner& m = r.owners[0];
  const Owner& i = r.owners[1];
  // ASM and ASI given back to one assembler, to two, or one of them only.
  const bool both = m.given && i.given, one = both && m.assembler() == i.assembler();
  // Given back to two assemblers, ASM's is named here and ASI's is added at the end of the line;
  // given back to one, its name appears once.
  const Owner& first = m.given ? m : i;
  char entries[24], sections[24];
  complain(prog, {what, would ? msg::wouldberemovedopen : msg::removedopen, decimal(entries, r.entries),
                  r.entries == 1 ? msg::oneentrycomma : msg::manyentriescomma, decimal(sections, r.sections),
                  r.sections == 1 ? msg::onesection : msg::manysections,
                  !m.given && !i.given ? ""
                  : one               ? msg::asmandasi
                  : m.given           ? msg::asmonly
                                      : msg::asionly,
                  !m.given && !i.given ? ""
                  : would             ? msg::wouldbegivenback
                                      : msg::givenback,
                  first.assembler(), both && !one ? msg::andasito : "",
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
      // With two of three candidates holding, held is 2 and the third is left out; with held at 0
      // or 1, all are listed.
      if (held > 1 && !c.holds) continue;
      char number[24];
      if (!list.empty()) list += ", ";
      list += msg::linename;
      list += decimal(number, c.line);
      list += ", '";
      list += c.shown();
      list += "'";
    }
    // The place of o in r.owners picks its name, so filetypes must keep the same order.
    const std::string_view type = filetypes[&o - r.owners];
    // The first case that fits words the warning, so the order matters: two holders beside an
    // unknown candidate give severalcandidates, not candidatesunknown.
    if (!o.seen)
      complain(prog, {what, ": ", type, msg::mayownnone});
    else if (o.count == 0 && !o.more)
      complain(prog, {what, ": ", type, msg::nooneowns, msg::nonecommented});
    else if (o.more)
      complain(prog, {what, ": ", type, msg::nooneowns, list, msg::toomanycandidates});
    else if (held > 1)
      complain(prog, {what, ": ", type, msg::nooneowns, list, msg::severalcandidates});
    else if (unknown > 0)
      complain(prog, {what, ": ", type, msg::nooneowns, list, msg::candidatesunknown});
    else
      complain(prog, {what, ": ", type, msg::nooneowns, list, msg::nocandidateheld});
  }
}
