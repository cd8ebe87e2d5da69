/*
 * Finishes a run and words its result. afterrun lets go of the input and may still turn the run's
 * outcome into a fault, so o is final only once it returns. The other functions change nothing:
 * they turn an outcome, or the lines noted in it, into messages for complain.
 */
#include "core/report.h"

#include "core/ctrlz.h"
#include "core/message.h"
#include "core/texts.h"

void sayresult(std::string_view prog, std::string_view what, RunResult done, const Outcome& o) {
  switch (done) {
    case RunResult::UpToDate:
      return complain(prog, {what, msg::alreadyuptodate});
    case RunResult::Instructions:
      return complain(prog, {what, msg::saidinstructions});
    case RunResult::WouldWrite:
      return complain(prog, {what, msg::saidwouldwrite});
    case RunResult::Updated:
    case RunResult::WouldUpdate:
    case RunResult::Merged:
      break;
  }
  // Only the three results that broke out of the switch come here, so merged is what remains.
  std::string_view verb = done == RunResult::Updated       ? msg::updated
                          : done == RunResult::WouldUpdate ? msg::wouldbeupdated
                                                      : msg::merged;
  char commented[24], removed[24];
  complain(prog, {what, ": ", verb, " (", decimal(commented, o.commented),
                  o.commented == 1 ? msg::oneentry : msg::manyentries, msg::commentedout,
                  decimal(removed, o.removed),
                  o.removed == 1 ? msg::oneoldsection : msg::manyoldsections, msg::removedadded});
}

AfterRun afterrun(Io& io, FdIn& f, Outcome& o) {
  AfterRun a;
  // A failed release replaces whatever fault o held, and returns with ctrlz and stray still 0.
  if (!fdrelease(f, io.in.src.map != nullptr, readlooked(io.in))) {
    a.cutshort = true;
    o.fault = Fault::CutShort;
    o.status = exitfault;
    return a;
  }
  if (o.fault == Fault::Read || o.fault == Fault::CutShort) return a;
  a.ctrlz = io.in.ctrlz;
  // Another fault after something was merged skips this look, so stray stays 0.
  if (o.fault == Fault::None || !o.merged) a.stray = lookbehindctrlz(f, io.in);
  return a;
}

void tellline(std::string_view prog, std::string_view what, const Quote& q, std::string_view rest,
              std::string_view more) {
  char number[24];
  complain(prog,
           {what, msg::lineprefix, decimal(number, q.line), ", '", q.shown(), "', ", rest, more});
}

void tellinfront(std::string_view prog, std::string_view what, const InFront& f) {
  const bool casefirst = f.othercase.line > 0 && (f.old.line == 0 || f.othercase.line < f.old.line);
  if (casefirst) tellline(prog, what, f.othercase, msg::infrontothercase);
  if (f.old.line > 0) tellline(prog, what, f.old, msg::infrontold);
  if (f.othercase.line > 0 && !casefirst) tellline(prog, what, f.othercase, msg::infrontothercase);
}
