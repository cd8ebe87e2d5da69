/*
 * Sorts a line by how near it comes to the header sought and keeps a quoted copy of the first of
 * each kind. nearness gives the kind, wanted tells whether a slot for it is still empty, and note
 * fills that slot through quote. Line number 0 marks an empty slot, so lines must be numbered from
 * 1.
 */
#include "core/nearmiss.h"

#include <cstring>

#include "core/letters.h"

namespace {

constexpr std::string_view cutmark = "\xE2\x80\xA6";  // "…"

// Relies on its caller for room: quote resets len, then adds at most 4 + 3 + 64 + 3 = 74 bytes,
// the size of text.
void add(Quote& q, std::string_view s) {
  std::memcpy(q.text + q.len, s.data(), s.size());
  q.len += s.size();
}

// Whether `line` begins with `s`'s line in any letter case.
bool anycase(std::string_view line, const HeaderPattern& s) {
  std::size_t n = s.pattern.size();
  if (line.size() < n || !sameletters(line.substr(0, n), s.pattern)) return false;
  if (s.follows == Follows::Anything) return true;
  std::string_view rest = line.substr(n);
  return begins(rest, keywordsend) ||
         (rest.size() >= coloursend.size() &&
          sameletters(rest.substr(0, coloursend.size()), coloursend));
}

}  // namespace

void quote(Quote& q, std::uint64_t line, std::string_view head) {
  q.line = line;
  q.len = 0;
  std::size_t blanks = blanksinfront(head);
  if (blanks > quotedblanks) {
    add(q, head.substr(0, quotedblanks));
    add(q, cutmark);
  } else {
    add(q, head.substr(0, blanks));
  }
  std::string_view rest = head.substr(blanks);
  std::size_t keep = charsfit(rest, quotedbytes);
  add(q, rest.substr(0, keep));
  if (keep < rest.size()) add(q, cutmark);
}

std::size_t blanksinfront(std::string_view head) {
  std::size_t n = 0;
  while (n < head.size() && (head[n] == ' ' || head[n] == '\t')) n++;
  return n;
}

Near nearness(std::string_view head, const HeaderPattern& s, const HeaderPattern& old, bool first) {
  if (sought(head, s, first)) return Near::Sought;
  if (first) head = behindmark(head);
  // Tested before the looser comparisons, so a line that fits both counts as Old.
  if (!old.pattern.empty() && matches(head, old.pattern, old.follows)) return Near::Old;
  if (anycase(head, s)) return Near::OtherCase;
  std::size_t blanks = blanksinfront(head);
  if (blanks > 0 && anycase(head.substr(blanks), s)) return Near::Blanks;
  return Near::None;
}

bool wanted(const InFront& f, Near n) {
  switch (n) {
    case Near::OtherCase:
      // One such line can fill both slots; when a Blanks line has already taken meant, it is still
      // wanted for othercase.
      return f.othercase.line == 0 || f.meant.line == 0;
    case Near::Blanks:
      return f.meant.line == 0;
    case Near::Old:
      return f.old.line == 0;
    default:
      return false;
  }
}

void note(InFront& f, Near n, std::string_view head, std::uint64_t line) {
  if (n == Near::OtherCase && f.othercase.line == 0) quote(f.othercase, line, head);
  if ((n == Near::OtherCase || n == Near::Blanks) && f.meant.line == 0) quote(f.meant, line, head);
  if (n == Near::Old && f.old.line == 0) quote(f.old, line, head);
}
