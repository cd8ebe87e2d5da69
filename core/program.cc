#include "core/program.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/cmdline.h"
#include "core/compare.h"
#include "core/ctrlz.h"
#include "core/inplace.h"
#include "core/line.h"
#include "core/merge.h"
#include "core/message.h"
#include "core/platform.h"
#include "core/report.h"

namespace {

const char* const cutshort = "the file was cut short while it was read";

Io io;

// Writes the text `write` makes on descriptor `fd`: the usage text, the
// help, the version.
template <class Writes>
bool writeto(int fd, const ProcessorProfile& p, Writes write) {
  writeinit(io.out, Sink{fdwrite, &fd});
  write(io.out, p);
  return writeflush(io.out);
}

// Standard input to standard output; with c.check, standard input
// compared with what a merge makes of it, and nothing written.
int filter(const ProcessorProfile& p, const Command& c) {
  int in = 0, out = 1;
  Compare cmp;
  if (c.check) {
    // The output is compared with the input as it stands in the file.
    std::uint64_t at, size;
    if (!fileat(in, at, size)) {
      complain(p.name, {"standard input: --check compares a merge with its input, which must be "
                        "a file: use < FILE or -i FILE"});
      return exitfault;
    }
    compareinit(cmp, in, size > at ? size - at : 0, nullptr, nullptr);
    cmp.base = at;
  } else if (samefile(in, out)) {
    complain(p.name, {"standard input and standard output are the same file; "
                      "write the result to another file"});
    return exitfault;
  }
  char cutshortline[msgsize];
  std::string_view cutshortsaid = {cutshortline, message(cutshortline, p.name, {"standard input: ", cutshort})};
  FdIn fin;
  Source src = fdsource(fin, in, cutshortsaid);
  ioinit(io, src, c.check ? Sink{comparewrite, &cmp, nullptr} : Sink{fdwrite, &out, fdwritev});
  Outcome o = run(p, c.assembler, io);
  if (!fdrelease(fin, io.in.src.map != nullptr, readlooked(io.in)) && o.fault == Fault::None) {
    o.fault = Fault::CutShort;
    o.status = exitfault;
  }
  if (c.check && o.fault == Fault::None) compareend(cmp);
  if (c.check && cmp.fault == CompareFault::Read) {
    complain(p.name, {"standard input: ", std::strerror(cmp.error)});
    return exitfault;
  }
  if (o.fault != Fault::None) {
    complain(p.name, {o.fault == Fault::Write ? "standard output: " : "standard input: ",
                      o.fault == Fault::CutShort ? cutshort : std::strerror(o.error)});
    return exitfault;
  }
  if (strayafterctrlz(fin, io.in) > 0) {
    // The output stands as the run made it: a filter cannot take back
    // what it wrote. The user is told what it left out.
    char at[64];
    std::snprintf(at, sizeof at, "%llu", static_cast<unsigned long long>(io.in.ctrlz));
    complain(p.name, {"standard input: the Ctrl-Z at offset ", at,
                      " ended the input; what follows it was not read"});
  }
  // Input was read, and nothing of it merged: most likely the user meant
  // a merge. Empty input and a terminal ask for the instructions. In a
  // merge, a section of this assembler in front of [EXTENSIONS] is told.
  const std::string_view why =
      c.check ? "no [EXTENSIONS] line (it must begin the line, in capitals): a run would write "
                "instructions instead of a merge"
              : "no [EXTENSIONS] line (it must begin the line, in capitals): instructions written "
                "instead of a merge";
  if (o.merged || o.readline) {
    NearMiss m = nearmissagain(io, fin, c.assembler.suffix, o.merged, cutshortsaid);
    if (m.line > 0)
      tellnearmiss(p.name, "standard input", m, o.merged ? infront : "is ", o.merged ? "" : why);
    else if (!o.merged)
      complain(p.name, {"standard input: ", why});
  }
  if (c.verbose) {
    Done done = !o.merged  ? (c.check ? Done::WouldWrite : Done::Instructions)
                : !c.check ? Done::Merged
                : cmp.differs ? Done::WouldUpdate
                              : Done::UpToDate;
    tellrun(p.name, "standard input", done, o);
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
  switch (c.action) {
    case Action::Wrong:
      complain(p.name, whatiswrong(c));
      writeto(2, p, usage);
      // With --check, 1 is kept for "a merge would change it".
      return c.check ? exitfault : exitusage;
    case Action::Help:
    case Action::Version:
      if (writeto(1, p, c.action == Action::Help ? help : version)) return exitok;
      complain(p.name, {"standard output: ", std::strerror(io.out.error)});
      return exitfault;
    case Action::InPlace: {
      // Each file on its own: a failure leaves the others to be updated,
      // and the status is the worst of them.
      int status = exitok;
      for (const char* file : c.files) status = std::max(status, inplace(p, c, file, io));
      return status;
    }
    case Action::Filter:
      break;
  }
  return filter(p, c);
}
