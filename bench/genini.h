// Synthetic editor colour files of a chosen size, for the benchmarks.
//
// The text is shaped like a real, much grown VELDRIMA.INI: a few editor
// sections, an "[EXTENSIONS]" section with the entries of several
// assemblers, then many sections of every kind, among them old colour and
// keyword sections of each assembler the programs serve, spread through the
// file. Lines run from empty to a few kilobytes. The same seed gives the
// same bytes.
//
// Besides that realistic file, the generator makes files of other shapes,
// each one hard in its own way for a copier that passes lines through
// untouched: see `shapes` below. Some isolate one kind of event of a merge
// (events.h): their text is plain but for events of that kind, as densely
// as they come. Every shape holds an "[EXTENSIONS]" section, so that the
// programs merge it.
#ifndef TINTLIST_BENCH_GENINI_H
#define TINTLIST_BENCH_GENINI_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/events.h"

enum class Shape {
  realistic,   // as described above
  crlf,        // the realistic file with CR LF line ends
  removal,     // the short old sections of four assemblers of the programs, over and over
  headers,     // every line a header, many beginning like an assembler's
  extensions,  // a huge "[EXTENSIONS]" section of other assemblers' entries
  mixedcrlf,   // the realistic file with CR LF line ends, a few bare LF
  mixedlf,     // the realistic file with LF line ends, a few CR LF
  onebyte,     // lines of one byte each
  emptyruns,   // sections with long runs of empty lines between them
  commented,   // a huge "[EXTENSIONS]" section, a line to comment out in every 30 bytes
  barelf,      // CR LF line ends, every other line ending in a bare LF
  dropped,     // the old sections of every program's assembler, each program's one in every 15 bytes a program
  noheaders,   // plain lines and runs of empty lines, no header behind "[EXTENSIONS]"
  firstbytes,  // every line beginning as lines that need a look do, none needing one
  random,      // every kind of event at densities drawn from the seed, changing along the file
};

struct ShapeName {
  Shape shape;
  const char* name;  // as gen --shape takes it
  unsigned events;   // the kinds of events it is made of, or isolates (events.h)
  const char* what;
};

// Every shape, in the order the benchmark reports them.
extern const ShapeName shapes[15];

// The shape called `name`; false when there is none.
bool shapenamed(const char* name, Shape* shape);

struct GenOptions {
  std::uint64_t size = 1 << 20;  // bytes to write, exactly
  std::uint64_t seed = 1;
  bool crlf = false;             // CR LF line ends instead of LF (not for the mixed shapes)
  Shape shape = Shape::realistic;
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
