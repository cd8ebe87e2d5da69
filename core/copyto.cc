#include "core/copyto.h"

#include <cstdint>

#include "core/pass.h"

bool copyto(Io& io, const Sought& s) {
  if (io.in.src.terminal || s.pattern.empty()) return false;
  std::uint64_t newlines = 0;
  for (;;) {
    if (newlines == 0) linepass(io, s);
    if (!linenext(io)) break;
    if (sought(linehead(io), s, linefirst(io.in))) return true;
    if (lineempty(io)) {
      newlines++;
      linedrop(io);
      continue;
    }
    for (; newlines > 0; newlines--) puteol(io.out);
    linecopy(io);
  }
  return false;
}
