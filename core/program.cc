#include "core/program.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/cmdline.h"
#include "core/compare.h"
#include "core/filesystem.h"
#include "core/inplace.h"
#include "core/line.h"
#include "core/merge.h"
#include "core/message.h"
#include "core/platform.h"
#include "core/report.h"
#include "core/texts.h"

namespace {


// Writes the text `write` makes on descriptor `fd`, through `w`: the usage
// text, the help, the version.
template <class Writes>
bool writeto(Writer& w, int fd, const ProcessorProfile& p, Writes write) {
  writeinit(w, Sink{fdwrite, &fd});
  write(w, p);
  return writeflush(w);
}

// Standard input to standard output; with c.check, standard input
// compared with what a merge makes of it, and nothing written.
int filter(const ProcessorProfile& p, const Command& c, Io& io) {
  int in = 0, out = 1;
  Compare cmp;
  if (c.check) {
    // The output is compared with the input as it stands in the file.
    std::uint64_t at, size;
    if (!isregularfd(in, at, size)) {
      complain(p.name, {msg::checkneedsafile});
      return exitfault;
    }
    compareinit(cmp, in, size > at ? size - at : 0, &io.in, nullptr, nullptr);
    cmp.base = at;
  } else if (samefile(in, out)) {
    complain(p.name, {msg::inputisoutput});
    return exitfault;
  }
  if (!c.check) pipewindow(out);
  FdIn fin;
  Source src = fdsource(fin, in);
  ioinit(io, src, c.check ? comparesink(cmp) : Sink{fdwrite, &out, fdwritev});
  Outcome o = run(p, c.assembler, io);
  AfterRun after = afterrun(io, fin, o);
  if (c.check && o.fault == Fault::None) compareend(cmp);
  if (c.check && cmp.fault == CompareFault::Read) {
    complain(p.name, {msg::stdinprefix, std::strerror(cmp.error)});
    return exitfault;
  }
  if (o.fault != Fault::None) {
    complain(p.name, {o.fault == Fault::Write ? msg::stdoutprefix : msg::stdinprefix,
                      o.fault == Fault::CutShort ? msg::cutshort : std::strerror(o.error)});
    return exitfault;
  }
  if (after.stray > 0) {
    // The output stands as the run made it: a filter cannot take back
    // what it wrote. The user is told what it left out.
    char at[24];
    complain(p.name, {msg::stdinctrlz, decimal(at, after.ctrlz), msg::endedtheinput});
  }
  // Input was read, and nothing of it merged: most likely the user meant
  // a merge, and the line most likely meant is named. Empty input and a
  // terminal ask for the instructions. In a merge, the lines in front of
  // [EXTENSIONS] that an INI reader may read instead are told.
  const std::string_view why = c.check ? msg::noextensionswould : msg::noextensionswritten;
  if (o.merged)
    tellinfront(p.name, msg::stdinname, o.infront);
  else if (o.infront.meant.line > 0)
    tellline(p.name, msg::stdinname, o.infront.meant, msg::thenis, why);
  else if (o.hadline)
    complain(p.name, {msg::stdinprefix, why});
  if (c.verbose) {
    RunResult done = !o.merged  ? (c.check ? RunResult::WouldWrite : RunResult::Instructions)
                : !c.check ? RunResult::Merged
                : cmp.differs ? RunResult::WouldUpdate
                              : RunResult::UpToDate;
    sayresult(p.name, msg::stdinname, done, o);
  }
  if (c.check) return cmp.differs ? exitchange : exitok;
  return o.status;
}

}  // namespace

int programmain(const ProcessorProfile& p, int argc, char** argv) {
  systemargs(argc, argv);
  stdbinary();
  startsignals();
  Command c;
  readcommand(p, argc, argv, c, isfile);
  // The run's input and output: their buffers, on the stack.
  Io io;
  switch (c.action) {
    case Action::Wrong:
      complain(p.name, whatiswrong(c));
      writeto(io.out, 2, p, usage);
      // With --check, 1 is kept for "a merge would change it".
      return c.check ? exitfault : exitusage;
    case Action::Help:
    case Action::Version:
      if (writeto(io.out, 1, p, c.action == Action::Help ? help : version)) return exitok;
      complain(p.name, {msg::stdoutprefix, std::strerror(io.out.error)});
      return exitfault;
    case Action::InPlace: {
      // Each file on its own: a failure leaves the others to be updated,
      // and the status is the worst of them.
      int status = exitok;
      Updated u;
      for (const char* file : c.files) status = std::max(status, inplace(p, c, file, io, u));
      return status;
    }
    case Action::Filter:
      break;
  }
  return filter(p, c, io);
}
