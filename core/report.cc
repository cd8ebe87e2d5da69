#include "core/report.h"

#include "core/ctrlz.h"
#include "core/message.h"

namespace {

// A sink that takes everything and keeps nothing.
long nowhere(void*, const char*, std::size_t n) { return long(n); }

}  // namespace

void tellrun(std::string_view prog, std::string_view what, Done done, const Outcome& o) {
  switch (done) {
    case Done::UpToDate:
      return complain(prog, {what, ": already up to date"});
    case Done::Instructions:
      return complain(prog, {what, ": no [EXTENSIONS] line: instructions written"});
    case Done::WouldWrite:
      return complain(prog, {what, ": no [EXTENSIONS] line: a run would write instructions"});
    case Done::Updated:
    case Done::WouldUpdate:
    case Done::Merged:
      break;
  }
  std::string_view verb = done == Done::Updated       ? "updated"
                          : done == Done::WouldUpdate ? "would be updated"
                                                      : "merged";
  char commented[24], removed[24];
  complain(prog, {what, ": ", verb, " (", decimal(commented, o.commented),
                  o.commented == 1 ? " entry" : " entries", " commented out, ",
                  decimal(removed, o.removed), o.removed == 1 ? " old section" : " old sections",
                  " removed, 2 sections added)"});
}

AfterRun afterrun(Io& io, FdIn& f, Outcome& o, std::string_view suffix) {
  AfterRun a;
  if (!fdrelease(f, io.in.src.map != nullptr, readlooked(io.in))) {
    a.cutshort = true;
    o.fault = Fault::CutShort;
    o.status = exitfault;
    return a;
  }
  if (o.fault == Fault::Read || o.fault == Fault::CutShort) return a;
  a.ctrlz = io.in.ctrlz;
  if (o.fault == Fault::None || !o.merged) a.stray = strayafterctrlz(f, io.in);
  if (o.merged ? o.fault == Fault::None : o.readline)
    a.miss = nearmissagain(io, f, suffix, o.merged);
  return a;
}

NearMiss nearmissagain(Io& io, FdIn& f, std::string_view suffix, bool merged) {
  if (!fdagain(f)) return {};
  FdIn again;
  Source src = fdsource(again, f.fd);
  src.terminal = false;
  ioinit(io, src, Sink{nowhere, nullptr});
  NearMiss m = nearmiss(io, suffix, merged);
  fdrelease(again, io.in.src.map != nullptr, readlooked(io.in));
  fdresume(f);
  return m;
}

void tellnearmiss(std::string_view prog, std::string_view what, const NearMiss& m,
                  std::string_view rest, std::string_view more) {
  char number[24];
  complain(prog, {what, ": line ", decimal(number, m.line), ", '", m.shown(), "', ", rest, more});
}
