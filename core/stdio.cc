#include "core/stdio.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/inplace.h"
#include "core/io.h"
#include "core/merge.h"
#include "core/message.h"
#include "core/nearmiss.h"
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

// A sink that takes everything and keeps nothing.
long nowhere(void*, const char*, std::size_t n) { return long(n); }

// The near miss of the input of a run, when it can be read again: a
// regular file, left where the run left it.
NearMiss nearmissof(FdIn& f, const Settled& s, bool merged, std::string_view cutshort) {
  if (!fdagain(f)) return {};
  FdIn again;
  ioinit(io, fdsource(again, f.fd, cutshort), Sink{nowhere, nullptr});
  NearMiss m = nearmiss(io, s.cpu, merged);
  fdrelease(again, io);
  fdresume(f);
  return m;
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
  // Input was read, and nothing of it merged: most likely the user meant
  // a merge. Empty input and a terminal ask for the instructions.
  const bool merged = io.merged, unmerged = !io.merged && !io.fresh;
  if (!merged && !unmerged) return status;
  NearMiss m = nearmissof(fin, s, merged, {busline, message(busline, p.name, {"standard input: ", cutshort})});
  constexpr std::string_view why =
      "no [EXTENSIONS] line (it must begin the line, in capitals): instructions written "
      "instead of a merge";
  char number[24];
  if (m.line > 0)
    complain(p.name, {"standard input: line ", decimal(number, m.line), ", '", m.shown(), "', ",
                      merged ? infront : "is ", merged ? "" : why});
  else if (unmerged)
    complain(p.name, {"standard input: ", why});
  return status;
}

}  // namespace

int runstd(const ProcessorProfile& p, int argc, char** argv) {
  systemargs(argc, argv);
  stdbinary();
  Command c;
  settle(p, argc, argv, c);
  switch (c.action) {
    case Action::Wrong:
      // A file name where a filter takes none: most likely meant to be
      // merged into, or read.
      complain(p.name, {c.wrong[0], c.wrong[1], c.wrong[2], c.wrong[3], c.wrong[4],
                        c.unexpected && isfile(c.unexpected)
                            ? ": to update it, use -i FILE; to read it, < FILE"
                            : ""});
      writeto(2, p, usage);
      return exitusage;
    case Action::Help:
    case Action::Version:
      if (writeto(1, p, c.action == Action::Help ? help : version)) return exitok;
      complain(p.name, {"standard output: ", std::strerror(io.error)});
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
  return filter(p, c.settled);
}
