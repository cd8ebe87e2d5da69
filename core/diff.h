// The output of a run shown as a unified diff against the file it was
// made from, made while the output is written: a sink that takes the
// output as the writer hands it, with every run of input apart as a piece
// where it stands in the reader's window (Sink::inputapart), and writes
// the diff through a writer of its own.
//
// Where the bytes of an output line stand tells what it is: a line that is
// an input line passed on whole is a line of both texts (context); input
// that no output line came from was removed; every other output line was
// added, and the input line it was made from (commented out, its line end
// changed) removed. A line of the output's own text that is the next input
// line byte for byte is taken for that line. So no two whole texts are
// compared, and the lines are counted as they pass. What is held is one
// hunk, the changes with three lines of context on each side: its lines
// as places in the file, and the text that is the output's own, kept in
// memory up to a fixed size and beyond it in a temporary file.
#ifndef TINTLIST_CORE_DIFF_H
#define TINTLIST_CORE_DIFF_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/read.h"
#include "core/write.h"

// Why the diff failed: the file could not be read (or was cut short: its
// errno is EIO), or the temporary file of a large hunk could not be made
// or written.
enum class DiffFault { None, Read, Spill };

// The lines of context on each side of a change.
inline constexpr int diffcontext = 3;

// A place in the file, a line or a run of whole lines: [off, off + len).
struct Span {
  std::uint64_t off = 0, len = 0;
};

// A piece of an output line that was added: input bytes from the file, or
// `len` bytes of the line's own text.
struct Segment {
  std::uint64_t input;  // 1: input, 0: text (a whole word, so that a record has no padding)
  std::uint64_t off, len;
};

struct Diff {
  int file = -1;            // the file compared with, read where it is: its offset stays
  std::uint64_t base = 0;   // where in it the text compared with begins
  std::uint64_t size = 0;   // the size of that text
  const Reader* in = nullptr;  // the reader of that text while the run goes, or null
  Writer* shown = nullptr;  // where the diff goes once the run has gone well
  std::string_view label;   // the file's name on the "---" and "+++" lines

  bool differs = false;     // the output differs from the file
  bool headed = false;      // the "---" and "+++" lines are written
  DiffFault fault = DiffFault::None;
  int error = 0;

  // The texts as far as they are decided: the input from `at` on (line
  // `oldno` of it) and the output from line `newno` on are not yet.
  std::uint64_t at = 0, oldno = 1, newno = 1;

  // The output line in hand.
  struct Line {
    std::uint64_t len = 0;     // its bytes so far; 0: none in hand
    std::uint64_t target = 0;  // the input line it is compared with starts here
    bool same = true;          // so far it is the same as that line
    // The input it took at a line start at or behind `at`, if any: the
    // input lines [from, to) go with it.
    bool took = false;
    std::uint64_t from = 0, to = 0;
    // Once it differs: its bytes, the part that was the same first.
    std::vector<Segment> pieces;
    std::string text;
  } line;

  // The last lines of context, for the front of the next hunk.
  Span ring[diffcontext];
  int ringn = 0;

  // The hunk in hand, if `open`: its first lines in each text, its lines of
  // context in front, its counts, and the lines of context behind its last
  // change. Its other lines are records in the store.
  bool open = false;
  std::uint64_t oldstart = 0, newstart = 0, oldcount = 0, newcount = 0, tail = 0;
  Span lead[diffcontext];
  int leadn = 0;
  // The store: records from offset `spilled` on in `mem`, those in front of
  // it in the temporary file `spill` (-1: none made yet); where the last
  // one starts, while a run of lines may join it.
  std::string mem;
  std::uint64_t spilled = 0;
  int spill = -1;
  std::uint64_t last = ~std::uint64_t(0);
  // The diff written so far: `heldsize` bytes in the temporary file `held`
  // (-1: none made yet), then `hold`.
  std::string hold;
  int held = -1;
  std::uint64_t heldsize = 0;
  std::size_t memlimit = 1 << 18;  // how much of the store and of the diff is held in memory

  ~Diff();
};

// Makes `d` ready to compare the output with `size` bytes of `file` from
// offset `base` on, whose reader while the run goes is `in` (or null),
// for a diff that goes to `shown` with `label` naming the file. The diff
// is held until diffend: a run that fails, or a file that is left as it
// is, shows none.
void diffinit(Diff& d, int file, std::uint64_t base, std::uint64_t size, const Reader* in,
              Writer* shown, std::string_view label);

// The sink; its context is a Diff.
long diffwrite(void* ctx, const char* buf, std::size_t n);
long diffwritev(void* ctx, const Piece* pieces, int n);
inline Sink diffsink(Diff& d) { return Sink{diffwrite, &d, diffwritev, true}; }

// At the end of the output, once the reader is done with (the window is
// not looked at any more): the rest of the file removed, the last hunk
// made, and the diff written to `shown`; with `show` false, the diff is
// dropped instead. Returns false on a failure; a failure to write the diff
// is its writer's.
bool diffend(Diff& d, bool show = true);

// Drops what is held, and lets go of the temporary files, if any.
void diffclose(Diff& d);

// The name as it stands on a "---" line: quoted, as patch and git read it,
// when it holds a blank, a quote or a control character.
std::string difflabel(std::string_view name);

#endif
