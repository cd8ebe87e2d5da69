// Synthetic editor colour files of a chosen size, for the benchmarks.
//
// The text is shaped like a real, much grown VELDRIMA.INI: a few editor
// sections, an "[EXTENSIONS]" section with the entries of several
// assemblers, then many sections of every kind, among them old colour and
// keyword sections of each assembler the programs serve, spread through the
// file. Lines run from empty to a few kilobytes. The same seed gives the
// same bytes.
#ifndef TINTLIST_BENCH_GENINI_H
#define TINTLIST_BENCH_GENINI_H

#include <cstddef>
#include <cstdint>
#include <string>

struct GenOptions {
  std::uint64_t size = 1 << 20;  // bytes to write, exactly
  std::uint64_t seed = 1;
  bool crlf = false;             // CR LF line ends instead of LF
};

// What a run wrote.
struct GenStats {
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;
  std::uint64_t emptylines = 0;
  std::uint64_t longlines = 0;     // 256 bytes and more
  std::uint64_t longest = 0;
  std::uint64_t sections = 0;
  std::uint64_t oldsections = 0;   // colour and keyword sections of the assemblers
  std::uint64_t oldbytes = 0;      // bytes in them, line ends included
};

// Receives the text in pieces.
using GenEmit = void (*)(void* ctx, const char* p, std::size_t n);

// Writes opt.size bytes of text through `emit`; the last line ends with a
// line end. Returns what was written.
GenStats generate(const GenOptions& opt, GenEmit emit, void* ctx);

// The same text in memory.
std::string generated(const GenOptions& opt, GenStats* stats = nullptr);

#endif
