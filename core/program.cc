#include "core/program.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/cmdline.h"
#include "core/compare.h"
#include "core/diff.h"
#include "core/filesystem.h"
#include "core/inplace.h"
#include "core/line.h"
#include "core/merge.h"
#include "core/message.h"
#include "core/platform.h"
#include "core/removal.h"
#include "core/report.h"
#include "core/texts.h"
#include "core/unmerge.h"

namespace {


// Writes the text `write` makes on descriptor `fd`, through `w`: the usage
// text, the help, the version.
template <class Writes>
bool writeto(Writer& w, int fd, const ProcessorProfile& p, Writes write) {
  writeinit(w, Sink{fdwrite, &fd});
  write(w, p);
  return writeflush(w);
}

// Reads the input again at an offset, for a removal's look ahead.
struct Again {
  int fd;
  std::uint64_t base;
};
long readagain(void* ctx, char* buf, std::size_t n, std::uint64_t off) {
  const Again& a = *static_cast<const Again*>(ctx);
  return readat(a.fd, buf, n, a.base + off);
}

// Standard input to `out` (standard output, or -o's file); with c.check,
// standard input compared with what a run makes of it, and nothing
// written but with c.diff the diff, to `shown`.
int filter(const ProcessorProfile& p, const Command& c, Io& io, Sink out, Writer& shown) {
  int in = 0;
  Compare cmp;
  Diff diff;
  // The output is compared with the input as it stands in the file, which
  // a removal also looks at ahead.
  std::uint64_t at = 0, size = 0;
  const bool file = isregularfd(in, at, size);
  size = size > at ? size - at : 0;
  if (c.check && !file) {
    complain(p.name, {c.diff ? msg::diffneedsafile : msg::checkneedsafile});
    return exitfault;
  }
  if (c.diff) {
    diffinit(diff, in, at, size, &io.in, &shown, "-");
  } else if (c.check) {
    compareinit(cmp, in, size, &io.in, nullptr, nullptr);
    cmp.base = at;
  }
  FdIn fin;
  Source src = fdsource(fin, in);
  ioinit(io, src, c.diff ? diffsink(diff) : c.check ? comparesink(cmp) : out);
  Again again{in, at};
  const Ahead ahead{readagain, &again};
  Removal removal;
  Outcome o = c.remove ? unmerge(c.assembler, io, file ? &ahead : nullptr, removal)
                       : run(p, c.assembler, io);
  AfterRun after = afterrun(io, fin, o);
  // A removal changes the file only where it takes something out.
  const bool show = !c.remove || removal.any();
  if (c.diff && o.fault == Fault::None && !diffend(diff, show)) {
    complain(p.name, {diff.fault == DiffFault::Read ? msg::stdinprefix : msg::cannotholddiff,
                      diff.error == EIO && diff.fault == DiffFault::Read ? msg::cutshort
                                                                          : std::strerror(diff.error)});
    return exitfault;
  }
  if (c.check && !c.diff && o.fault == Fault::None) compareend(cmp);
  if (c.check && cmp.fault == CompareFault::Read) {
    complain(p.name, {msg::stdinprefix, std::strerror(cmp.error)});
    return exitfault;
  }
  if (o.fault == Fault::Write && c.output) {
    complain(p.name, {c.output, msg::cannotwritenewfile, std::strerror(o.error)});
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
    char z[24];
    complain(p.name, {msg::stdinctrlz, decimal(z, after.ctrlz), msg::endedtheinput});
  }
  // Input was read, and nothing of it merged: most likely the user meant
  // a merge, and the line most likely meant is named. Empty input and a
  // terminal ask for the instructions. In a merge, the lines in front of
  // [EXTENSIONS] that an INI reader may read instead are told; a removal
  // takes this assembler's out.
  const std::string_view why = c.remove  ? msg::noextensionsremove
                               : c.check ? msg::noextensionswould
                                         : msg::noextensionswritten;
  if (o.merged)
    tellinfront(p.name, msg::stdinname, o.infront);
  else if (o.infront.meant.line > 0)
    tellline(p.name, msg::stdinname, o.infront.meant, msg::thenis, why);
  else if (o.hadline)
    complain(p.name, {msg::stdinprefix, why});
  const bool differs = c.remove ? removal.any() : c.diff ? diff.differs : cmp.differs;
  if (c.remove) tellunowned(p.name, msg::stdinname, removal);
  if (c.verbose && c.remove) {
    tellremoval(p.name, msg::stdinname,
                !differs ? RunResult::UpToDate : c.check ? RunResult::WouldUpdate : RunResult::Merged, removal);
  } else if (c.verbose) {
    RunResult done = !o.merged  ? (c.check ? RunResult::WouldWrite : RunResult::Instructions)
                     : !c.check ? RunResult::Merged
                     : differs  ? RunResult::WouldUpdate
                                : RunResult::UpToDate;
    sayresult(p.name, msg::stdinname, done, o);
  }
  if (c.check) return differs ? exitchange : exitok;
  return o.status;
}

}  // namespace

int programmain(const ProcessorProfile& p, int argc, char** argv) {
  systemargs(argc, argv);
  stdbinary();
  startsignals();
  Command c;
  readcommand(p, argc, argv, c, isfile);
  // The run's input and output: their buffers, on the stack; and what
  // --diff shows, on standard output or in -o's file.
  Io io;
  static Writer shown;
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
    case Action::InPlace:
    case Action::Filter:
      break;
  }
  // The output, or with --diff the diffs, go to -o's file in place of
  // standard output; it is made only when everything went well.
  static Output output;
  static FdOut stdoutput;
  Sink out = fdsink(stdoutput, 1);
  if (c.output) {
    if (int status = outputopen(p, c.output, output, out); status != exitok) return status;
  } else if (!c.check && c.action == Action::Filter) {
    if (samefile(0, 1)) {
      complain(p.name, {msg::inputisoutput});
      return exitfault;
    }
    pipewindow(1);
  }
  writeinit(shown, out);
  int status = exitok;
  if (c.action == Action::InPlace) {
    // Each file on its own: a failure leaves the others to be updated,
    // and the status is the worst of them.
    Updated u;
    for (const char* file : c.files) {
      if (c.output && outputis(output, file)) {
        complain(p.name, {file, msg::isdifffile});
        status = exitfault;
        continue;
      }
      status = std::max(status, inplace(p, c, file, io, u, &shown));
    }
  } else {
    status = filter(p, c, io, out, shown);
  }
  const bool written = writeflush(shown);
  if (!written) {
    if (c.output)
      complain(p.name, {c.output, msg::cannotwriteit, std::strerror(shown.error)});
    else
      complain(p.name, {msg::stdoutprefix, std::strerror(shown.error)});
    status = exitfault;
  }
  // The diffs are each written whole, once its file is done: those of the
  // files that went well are kept. A filter's output is kept only whole.
  if (c.output) status = std::max(status, outputclose(output, written && (c.diff || status < exitfault)));
  return status;
}
