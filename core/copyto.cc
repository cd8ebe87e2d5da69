#include "core/copyto.h"

#include <cstdint>

#include "core/pass.h"

bool copyto(Io& io, std::string_view pattern, Match type, bool handed) {
  std::uint64_t newlines = 0;
  if (handed) {
    if (matches(linehead(io), pattern, type)) return true;
    linecopy(io);
  }
  if (io.in.terminal || pattern.empty()) return false;
  for (;;) {
    if (newlines == 0) linepass(io, pattern, type);
    if (!linenext(io)) break;
    if (matches(linehead(io), pattern, type)) return true;
    if (lineempty(io)) {
      newlines++;
      linedrop(io);
      continue;
    }
    for (; newlines > 0; newlines--) puteol(io);
    linecopy(io);
  }
  return false;
}
