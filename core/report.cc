#include "core/report.h"

#include "core/ctrlz.h"
#include "core/message.h"

namespace {

// What the warnings say of a line in front of "[EXTENSIONS]", behind its
// number and text.
constexpr std::string_view infront =
    "stands in front of [EXTENSIONS] and stays there: an INI reader that takes the first "
    "section of a name reads it instead of the new one";
constexpr std::string_view infrontcase =
    "stands in front of [EXTENSIONS] and stays there: an INI reader that ignores letter case "
    "and takes the first section of a name reads it instead of [EXTENSIONS]";

}  // namespace

void sayresult(std::string_view prog, std::string_view what, RunResult done, const Outcome& o) {
  switch (done) {
    case RunResult::UpToDate:
      return complain(prog, {what, ": already up to date"});
    case RunResult::Instructions:
      return complain(prog, {what, ": no [EXTENSIONS] line: instructions written"});
    case RunResult::WouldWrite:
      return complain(prog, {what, ": no [EXTENSIONS] line: a run would write instructions"});
    case RunResult::Updated:
    case RunResult::WouldUpdate:
    case RunResult::Merged:
      break;
  }
  std::string_view verb = done == RunResult::Updated       ? "updated"
                          : done == RunResult::WouldUpdate ? "would be updated"
                                                      : "merged";
  char commented[24], removed[24];
  complain(prog, {what, ": ", verb, " (", decimal(commented, o.commented),
                  o.commented == 1 ? " entry" : " entries", " commented out, ",
                  decimal(removed, o.removed), o.removed == 1 ? " old section" : " old sections",
                  " removed, 2 sections added)"});
}

AfterRun afterrun(Io& io, FdIn& f, Outcome& o) {
  AfterRun a;
  if (!fdrelease(f, io.in.src.map != nullptr, readlooked(io.in))) {
    a.cutshort = true;
    o.fault = Fault::CutShort;
    o.status = exitfault;
    return a;
  }
  if (o.fault == Fault::Read || o.fault == Fault::CutShort) return a;
  a.ctrlz = io.in.ctrlz;
  if (o.fault == Fault::None || !o.merged) a.stray = lookbehindctrlz(f, io.in);
  return a;
}

void tellline(std::string_view prog, std::string_view what, const Quote& q, std::string_view rest,
              std::string_view more) {
  char number[24];
  complain(prog, {what, ": line ", decimal(number, q.line), ", '", q.shown(), "', ", rest, more});
}

void tellinfront(std::string_view prog, std::string_view what, const InFront& f) {
  const bool casefirst = f.othercase.line > 0 && (f.old.line == 0 || f.othercase.line < f.old.line);
  if (casefirst) tellline(prog, what, f.othercase, infrontcase);
  if (f.old.line > 0) tellline(prog, what, f.old, infront);
  if (f.othercase.line > 0 && !casefirst) tellline(prog, what, f.othercase, infrontcase);
}
