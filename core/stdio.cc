#include "core/stdio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/ctrlz.h"
#include "core/inplace.h"
#include "core/io.h"
#include "core/merge.h"
#include "core/message.h"
#include "core/platform.h"
#include "core/settle.h"

namespace {

const char* const cutshort = "the file was cut short while it was read";

Io io;

// Writes the text `write` makes on descriptor `fd`: the usage text, the
// help, the version.
template <class Writer>
bool writeto(int fd, const ProcessorProfile& p, Writer write) {
  ioinit(io, Source{}, Sink{fdwrite, &fd});
  write(io, p);
  return ioflush(io);
}

// Standard input to standard output.
int filter(const ProcessorProfile& p, const Settled& s) {
  int in = 0, out = 1;
  if (samefile(in, out)) {
    complain(p.name, {"standard input and standard output are the same file; "
                      "write the result to another file"});
    return exitfault;
  }
  char busline[msgsize];
  FdIn fin;
  Source src = fdsource(fin, in, {busline, message(busline, p.name, {"standard input: ", cutshort})});
  ioinit(io, src, Sink{fdwrite, &out});
  int status = run(p, s, io);
  fdrelease(fin, io);
  if (io.fault != Fault::None) {
    complain(p.name, {io.fault == Fault::Read ? "standard input: " : "standard output: ",
                      io.fault == Fault::Read && io.error == EFAULT ? cutshort
                                                                    : std::strerror(io.error)});
    return exitfault;
  }
  if (strayafterctrlz(fin, io) > 0) {
    // The output stands as the run made it: a filter cannot take back
    // what it wrote. The user is told what it left out.
    char at[64];
    std::snprintf(at, sizeof at, "%llu", static_cast<unsigned long long>(io.ctrlz));
    complain(p.name, {"standard input: the Ctrl-Z at offset ", at,
                      " ended the input; what follows it was not read"});
  }
  if (!io.merged && !io.fresh) {
    // Input was read, and nothing of it merged: most likely the user meant
    // a merge. Empty input and a terminal ask for the instructions.
    complain(p.name, {"standard input: no [EXTENSIONS] line (it must begin the line, in "
                      "capitals): instructions written instead of a merge"});
  }
  return status;
}

}  // namespace

int runstd(const ProcessorProfile& p, int argc, char** argv) {
  stdbinary();
  startsignals();
  Command c;
  settle(p, argc, argv, c);
  switch (c.action) {
    case Action::Wrong:
      complain(p.name, {c.wrong[0], c.wrong[1], c.wrong[2], c.wrong[3], c.wrong[4]});
      writeto(2, p, usage);
      return exitusage;
    case Action::Help:
    case Action::Version:
      if (writeto(1, p, c.action == Action::Help ? help : version)) return exitok;
      complain(p.name, {"standard output: ", std::strerror(io.error)});
      return exitfault;
    case Action::InPlace:
      return inplace(p, c, io);
    case Action::Filter:
      break;
  }
  return filter(p, c.settled);
}
