// Comparing output with a file while it is written: a sink that compares
// each write with the file's bytes at its place and brings a second sink
// in only at the first byte that differs. The output up to that byte,
// being the file's own, is first copied from the file into it. An output
// the same as the file never reaches that sink.
//
// The file is the input of the run, so its bytes are mostly in hand
// already, in the reader's window: output that is input passed on from
// the same offset is the same without a look, other output is compared
// with the window where it holds that offset, and the file is read only
// where it does not.
#ifndef TINTLIST_CORE_COMPARE_H
#define TINTLIST_CORE_COMPARE_H

#include <cstddef>
#include <cstdint>

#include "core/read.h"
#include "core/write.h"

// Why a write to the comparing sink failed.
enum class CompareFault { None, Read, Open, Write };

struct Compare {
  int file;            // the file compared with, read where it is: its offset stays
  std::uint64_t base;  // where in it the text compared with begins (0 unless set)
  std::uint64_t size;  // the size of that text
  const Reader* in;    // the reader of that text from `base` on, or null
  // Called once, at the first difference, to make the sink the output then
  // goes to, and the descriptor it writes (or -1) for the copy of the
  // equal part; false, with errno set, when it cannot. Without it, what
  // follows the difference is taken and dropped.
  bool (*open)(void* ctx, Sink& to, int& tofd);
  void* ctx;
  Sink to;
  int tofd;
  std::uint64_t same;  // how much of the output is the same as the file
  bool differs;        // the output differs from the file at `same`
  CompareFault fault;
  int error;           // the errno of the fault
};

void compareinit(Compare& c, int file, std::uint64_t size, const Reader* in,
                 bool (*open)(void* ctx, Sink& to, int& tofd), void* ctx);

// The sink; its context is a Compare. It writes several pieces at once.
// Its settle is that of the sink brought in, which may write behind the
// run, and tells that sink's failure as it does; nothing else has to
// settle.
long comparewrite(void* ctx, const char* buf, std::size_t n);
long comparewritev(void* ctx, const Piece* pieces, int n);
int comparesettle(void* ctx);
inline Sink comparesink(Compare& c) {
  return Sink{comparewrite, &c, comparewritev, false, comparesettle};
}

// At the end of the output: an output shorter than the file differs at its
// end, and the other sink is brought in now. Returns false on a failure.
bool compareend(Compare& c);

#endif
