#include "core/copyto.h"

#include <cstdint>

#include "core/decided.h"
#include "core/pass.h"

// Copies the line in hand, with the empty lines pending in front of it;
// an empty line is counted instead.
static void copyline(Io& io, std::uint64_t& newlines) {
  if (lineempty(io)) {
    newlines++;
    linedrop(io);
    return;
  }
  puteols(io.out, newlines);
  newlines = 0;
  linecopy(io);
}

bool copyto(Io& io, const Sought& s, const Sought& old, InFront& seen) {
  if (io.in.src.terminal || s.pattern.empty()) return false;
  std::uint64_t newlines = 0;
  for (;;) {
    if (newlines == 0) linepass(io, s, old, seen);
    if (!linenext(io)) break;
    std::string_view head = linehead(io);
    const bool first = linefirst(io.in);
    Near n = nearness(head, s, old, first);
    if (n == Near::Sought) return true;
    seen.lines++;
    // Quoted as it is read: behind a byte-order mark.
    if (wanted(seen, n)) note(seen, n, first ? behindmark(head) : head, seen.lines);
    copyline(io, newlines);
  }
  return false;
}

std::uint64_t copywithout(Io& io, const Sought& old) {
  std::uint64_t newlines = 0, removed = 0;
  bool dropping = false;  // in a section that goes
  for (;;) {
    // Not behind an empty line: the pass stopped in front of the empty
    // lines that end what it had, which are read one by one.
    if (newlines == 0) sectionpass(io, old, newlines, dropping, removed);
    if (!linenext(io)) break;
    std::string_view head = linehead(io);
    if (isheader(head)) {
      dropping = sought(head, old, linefirst(io.in));
      if (dropping) dropsection(newlines, removed);
    }
    if (dropping)
      linedrop(io);
    else
      copyline(io, newlines);
  }
  return removed;
}
