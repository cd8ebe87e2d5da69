#include "core/nearmiss.h"

#include <algorithm>
#include <cstring>

#include "core/letters.h"
#include "core/match.h"
#include "core/profile.h"

namespace {

constexpr std::string_view extensions = "[EXTENSIONS]";

// "[EXTENSIONS]" in any letter case, behind any blanks.
bool extensionslike(std::string_view head) {
  std::size_t blanks = head.find_first_not_of(" \t");
  if (blanks == std::string_view::npos) return false;
  head.remove_prefix(blanks);
  return head.size() >= extensions.size() &&
         sameletters(head.substr(0, extensions.size()), extensions);
}

}  // namespace

NearMiss nearmiss(Io& io, std::string_view suffix, bool merged) {
  char section[2 + 2 + maxsuffix];
  std::size_t n = 0;
  for (char c : std::string_view("[AS")) section[n++] = c;
  for (char c : suffix.substr(0, maxsuffix)) section[n++] = c;
  const std::string_view pattern(section, n);
  NearMiss m;
  for (std::uint64_t line = 1; linenext(io); line++) {
    std::string_view head = linehead(io);
    // A byte-order mark in front of the first line, as the copier reads it.
    if (line == 1 && head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    if (matches(head, extensions, Match::Prefix)) break;
    if (merged ? matches(head, pattern, Match::Section) : extensionslike(head)) {
      m.line = line;
      m.len = std::min(head.size(), sizeof m.text);
      std::memcpy(m.text, head.data(), m.len);
      break;
    }
    linedrop(io);
  }
  return m;
}
