// Running the core in-process on bytes in memory.
#ifndef TINTLIST_TESTS_INPROCESS_H
#define TINTLIST_TESTS_INPROCESS_H

#include <memory>
#include <string>
#include <string_view>

#include "core/cmdline.h"
#include "core/line.h"
#include "core/merge.h"
#include "core/profile.h"
#include "helpers.h"
#include "lines.h"
#include "support/memio.h"

// How the core gets its input in memory.
struct MemOptions {
  std::size_t chunk = 0;  // most bytes per read; 0: no limit
  bool terminal = false;
  bool mapped = false;    // the input looked at where it is, as a regular file is
  std::size_t readfail = MemIn::npos;
  std::size_t writefail = MemIn::npos;
  std::size_t writechunk = 0;  // most bytes per write; 0: no limit
  std::size_t cutat = MemIn::npos;  // a mapped input cut short after the first look
  bool pieces = true;     // the sink writes several pieces at once
};

// The core's input and output in memory: `text` receives what is written.
struct InMemory {
  explicit InMemory(std::string_view input, const MemOptions& o = {}) : in{input} {
    in.chunk = o.chunk;
    in.failat = o.readfail;
    in.cutat = o.cutat;
    out.failat = o.writefail;
    out.chunk = o.writechunk;
    out.pieces = o.pieces;
    ioinit(*io, memsource(in, o.terminal, o.mapped), memsink(out));
  }
  InMemory(const InMemory&) = delete;

  MemIn in;
  std::string text;
  MemOut out{&text};
  std::unique_ptr<Io> io = std::make_unique<Io>();  // its buffers are too large for the stack
};

// A whole run of program `p`, without arguments, on `input`: its status,
// output and failure.
struct Ran {
  int status = -1;
  std::string out;
  Fault fault = Fault::None;
  int error = 0;
};

inline Ran runmem(const ProcessorProfile& p, std::string_view input, const MemOptions& o = {}) {
  InMemory m(input, o);
  const char* argv[] = {"prog", nullptr};
  Command c;
  readcommand(p, 1, argv, c);
  Ran r;
  if (c.action != Action::Filter) {
    r.status = exitusage;
    return r;
  }
  Outcome o2 = run(p, c.assembler, *m.io);
  r.status = o2.status;
  r.out = m.text;
  r.fault = o2.fault;
  r.error = o2.error;
  return r;
}

#endif
