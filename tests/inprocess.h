// Running the core in-process on bytes in memory.
#ifndef TINTLIST_TESTS_INPROCESS_H
#define TINTLIST_TESTS_INPROCESS_H

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/io.h"
#include "core/memio.h"
#include "core/merge.h"
#include "core/profile.h"
#include "core/settle.h"
#include "lines.h"

struct Ran {
  int status = -1;
  std::string out;
  Fault fault = Fault::None;
  int error = 0;
};

struct RunOptions {
  std::vector<const char*> args{};  // after argument zero
  std::size_t chunk = 0;          // most bytes per read; 0: no limit
  bool terminal = false;
  bool mapped = false;  // the input looked at where it is
  std::size_t readfail = MemIn::npos;
  std::size_t writefail = MemIn::npos;
};

inline Ran runmem(const ProcessorProfile& p, std::string_view input, const RunOptions& o = {}) {
  MemIn in{input};
  in.chunk = o.chunk;
  in.failat = o.readfail;
  Ran r;
  MemOut out{&r.out};
  out.failat = o.writefail;
  auto io = std::make_unique<Io>();
  ioinit(*io, memsource(in, o.terminal, o.mapped), memsink(out));
  std::vector<const char*> argv{"prog"};
  argv.insert(argv.end(), o.args.begin(), o.args.end());
  argv.push_back(nullptr);
  Command c;
  settle(p, int(argv.size()) - 1, argv.data(), c);
  if (c.action != Action::Filter) {
    r.status = exitusage;
    return r;
  }
  r.status = run(p, c.settled, *io);
  r.fault = io->fault;
  r.error = io->error;
  return r;
}

#endif
