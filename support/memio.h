// In-memory sources and sinks, so that the core can run on bytes held in
// memory exactly as it runs on the standard streams: for the tests, the
// fuzz targets and the benchmarks.
#ifndef TINTLIST_SUPPORT_MEMIO_H
#define TINTLIST_SUPPORT_MEMIO_H

#include <cstddef>
#include <string>
#include <string_view>

#include "core/read.h"
#include "core/write.h"

struct MemIn {
  std::string_view data;
  std::size_t pos = 0;
  std::size_t chunk = 0;          // most bytes handed out per read; 0: no limit
  std::size_t failat = npos;      // a read at this offset fails with EIO
  std::size_t cutat = npos;       // after the first look, the input is only this long
  bool looked = false;
  static constexpr std::size_t npos = std::size_t(-1);
};

struct MemOut {
  std::string* text = nullptr;    // receives the output; null discards it
  std::size_t written = 0;
  std::size_t writes = 0;         // calls of write
  std::size_t largest = 0;        // the most bytes one call wrote
  std::size_t failat = MemIn::npos;  // a write past this many bytes fails with ENOSPC
  std::size_t chunk = 0;          // most bytes a call writes, as a signal may cut it short; 0: no limit
  bool pieces = true;             // writes several pieces at once
};

// A source of in's bytes, an interactive terminal with `terminal`; with
// `mapped`, the core looks at the bytes where they are instead of reading
// them into its buffer.
Source memsource(MemIn& in, bool terminal = false, bool mapped = false);
// A sink into out.text.
Sink memsink(MemOut& out);

#endif
