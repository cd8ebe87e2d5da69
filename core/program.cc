#include "core/program.h"

#include <cerrno>
#include <cstring>

#include "core/cmdline.h"
#include "core/inplace.h"
#include "core/line.h"
#include "core/merge.h"
#include "core/message.h"
#include "core/platform.h"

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

// Standard input to standard output.
int filter(const ProcessorProfile& p, const Assembler& a) {
  int in = 0, out = 1;
  if (samefile(in, out)) {
    complain(p.name, {"standard input and standard output are the same file; "
                      "write the result to another file"});
    return exitfault;
  }
  char cutshortline[msgsize];
  FdIn fin;
  Source src = fdsource(fin, in, {cutshortline, message(cutshortline, p.name, {"standard input: ", cutshort})});
  ioinit(io, src, Sink{fdwrite, &out, fdwritev});
  Outcome o = run(p, a, io);
  if (!fdrelease(fin, io.in.src.map != nullptr, readlooked(io.in)) && o.fault == Fault::None) {
    o.fault = Fault::CutShort;
    o.status = exitfault;
  }
  if (o.fault != Fault::None) {
    complain(p.name, {o.fault == Fault::Write ? "standard output: " : "standard input: ",
                      o.fault == Fault::CutShort ? cutshort : std::strerror(o.error)});
    return exitfault;
  }
  if (!o.merged && o.readline) {
    // Input was read, and nothing of it merged: most likely the user meant
    // a merge. Empty input and a terminal ask for the instructions.
    complain(p.name, {"standard input: no [EXTENSIONS] line (it must begin the line, in "
                      "capitals): instructions written instead of a merge"});
  }
  return o.status;
}

}  // namespace

int programmain(const ProcessorProfile& p, int argc, char** argv) {
  stdbinary();
  Command c;
  readcommand(p, argc, argv, c);
  switch (c.action) {
    case Action::Wrong:
      complain(p.name, {c.wrong[0], c.wrong[1], c.wrong[2], c.wrong[3], c.wrong[4]});
      writeto(2, p, usage);
      return exitusage;
    case Action::Help:
    case Action::Version:
      if (writeto(1, p, c.action == Action::Help ? help : version)) return exitok;
      complain(p.name, {"standard output: ", std::strerror(io.out.error)});
      return exitfault;
    case Action::InPlace:
      return inplace(p, c, io);
    case Action::Filter:
      break;
  }
  return filter(p, c.assembler);
}
