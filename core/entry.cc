/*
 * Tests whether a line is an ASM or ASI entry, and whether an entry, commented out or not, names a
 * given assembler.
 */
#include "core/entry.h"

#include "core/letters.h"

bool isasmorasi(std::string_view line) {
  std::string_view first = line.substr(0, 3);
  return sameletters(first, "ASM") || sameletters(first, "ASI");
}

static bool namechar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool namesthis(std::string_view line, std::string_view ASxx) {
  std::string_view rest;
  if (line.starts_with(";For ")) {
    rest = line.substr(5);
  } else {
    if (line.starts_with(";")) line.remove_prefix(1);
    if (!isasmorasi(line) || line.size() < 4 || line[3] != '=') return false;
    rest = line.substr(4);
  }
  // The name must end here: for "X65", a rest of "X65 " matches, but "X658" does not, as "8" can
  // continue a name.
  return rest.starts_with(ASxx) && (rest.size() == ASxx.size() || !namechar(rest[ASxx.size()]));
}

