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
    std::string_view head = linehead(io);
    // A byte-order mark in front of the first line is copied with it, but
    // does not hide what the line begins with.
    if (io.fresh && head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    io.fresh = false;
    if (matches(head, pattern, type)) return true;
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
