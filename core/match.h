// What a line must begin with to be found by the copier.
#ifndef TINTLIST_CORE_MATCH_H
#define TINTLIST_CORE_MATCH_H

#include <string_view>

enum class Match {
  Prefix,   // the pattern
  Section,  // the pattern, then "]" or "CONFIG]": a section of this assembler
};

inline bool matches(std::string_view line, std::string_view pattern, Match type) {
  // Most lines differ in their first byte: no call to compare them.
  if (!pattern.empty() && (line.empty() || line[0] != pattern[0])) return false;
  if (!line.starts_with(pattern)) return false;
  if (type == Match::Prefix) return true;
  std::string_view rest = line.substr(pattern.size());
  return rest.starts_with("]") || rest.starts_with("CONFIG]");
}

#endif
