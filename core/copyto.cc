#include "core/copyto.h"

#include <cstdint>

#include "core/decided.h"
#include "core/pass.h"

// Copies the line in hand, with the empty lines pending in front of it;
// an empty line is counted instead.
static void copyline(Io& io, std::uint64_t& emptypending) {
  if (lineempty(io)) {
    emptypending++;
    linedrop(io);
    return;
  }
  puteols(io.out, emptypending);
  emptypending = 0;
  linecopy(io);
}

bool copyto(Io& io, const HeaderPattern& s, const HeaderPattern& old, InFront& seen) {
  if (io.in.src.terminal || s.pattern.empty()) return false;
  std::uint64_t emptypending = 0;
  for (;;) {
    if (emptypending == 0) linepass(io, s, old, seen);
    if (!linenext(io)) break;
    std::string_view head = linehead(io);
    const bool first = linefirst(io.in);
    Near n = nearness(head, s, old, first);
    if (n == Near::Sought) return true;
    seen.lines++;
    // Quoted as it is read: behind a byte-order mark.
    if (wanted(seen, n)) note(seen, n, first ? behindmark(head) : head, seen.lines);
    copyline(io, emptypending);
  }
  return false;
}

std::uint64_t copywithout(Io& io, const HeaderPattern& old) {
  std::uint64_t emptypending = 0, removed = 0;
  bool inoldsection = false;  // in a section that goes
  for (;;) {
    // Not behind an empty line: the pass stopped in front of the empty
    // lines that end what it had, which are read one by one.
    if (emptypending == 0) sectionpass(io, old, emptypending, inoldsection, removed);
    if (!linenext(io)) break;
    std::string_view head = linehead(io);
    if (isheader(head)) {
      inoldsection = sought(head, old, linefirst(io.in));
      if (inoldsection) dropsection(emptypending, removed);
    }
    if (inoldsection)
      linedrop(io);
    else
      copyline(io, emptypending);
  }
  return removed;
}
