/*
 * Both texts are cut into views of lines that keep their line feeds, and one cursor into the old
 * lines moves only forward. Lines between hunks are copied, lines of a hunk are compared before
 * they are kept or dropped, and the old lines behind the last hunk are copied at the end. `out` is
 * emptied first and grows hunk by hunk, so it can hold a partial result after a failure, and
 * neither input may be a view of it.
 */
#include "support/applydiff.h"

#include <cstdint>
#include <vector>

namespace {

// The lines of `s`, each with its line feed; a last one may have none.
std::vector<std::string_view> linesof(std::string_view s) {
  std::vector<std::string_view> v;
  while (!s.empty()) {
    std::size_t lf = s.find('\n');
    std::size_t n = lf == std::string_view::npos ? s.size() : lf + 1;
    v.push_back(s.substr(0, n));
    s.remove_prefix(n);
  }
  return v;
}

// "a,b" or "a" (b is then 1).
bool range(std::string_view& s, std::uint64_t& start, std::uint64_t& count) {
  auto number = [&](std::uint64_t& n) {
    if (s.empty() || s[0] < '0' || s[0] > '9') return false;
    n = 0;
    while (!s.empty() && s[0] >= '0' && s[0] <= '9') {
      n = n * 10 + std::uint64_t(s[0] - '0');
      s.remove_prefix(1);
    }
    return true;
  };
  if (!number(start)) return false;
  count = 1;
  if (!s.empty() && s[0] == ',') {
    s.remove_prefix(1);
    return number(count);
  }
  return true;
}

}  // namespace

bool applydiff(std::string_view old, std::string_view diff, std::string& out, std::string& why) {
  std::vector<std::string_view> from = linesof(old), d = linesof(diff);
  out.clear();
  if (d.empty()) {
    out = old;
    return true;
  }
  if (d.size() < 3 || !d[0].starts_with("--- ") || !d[1].starts_with("+++ ")) {
    why = "no --- and +++ lines";
    return false;
  }
  std::size_t at = 0;  // the next line of `old` not yet taken
  std::size_t i = 2;
  while (i < d.size()) {
    std::string_view head = d[i++];
    std::uint64_t os, oc, ns, nc;
    if (!head.starts_with("@@ -")) {
      why = "a hunk without its head: " + std::string(head);
      return false;
    }
    head.remove_prefix(4);
    if (!range(head, os, oc) || !head.starts_with(" +")) {
      why = "a bad hunk head";
      return false;
    }
    head.remove_prefix(2);
    // The head must end right here: text behind the second "@@", or a head without its line feed,
    // is refused.
    if (!range(head, ns, nc) || head != " @@\n") {
      why = "a bad hunk head";
      return false;
    }
    // Where the hunk begins in `old`: for no lines, behind the line named.
    std::size_t start = std::size_t(oc == 0 ? os : os - 1);
    // "-3,2" and "-2,0" both give index 2. An old start of 0 with a nonzero count wraps round to
    // the largest value and so fails as past the end; a start below `at` would take lines a second
    // time.
    if (start < at || start > from.size()) {
      why = "a hunk out of order or past the end";
      return false;
    }
    for (; at < start; at++) out += from[at];
    // The new line numbers follow from the old ones and the lines before.
    std::size_t newat = 0;
    for (std::string_view l : linesof(out)) newat += !l.empty();
    // With six lines already in `out`, "+7" and "+6,0" both pass: a count of 0 names the line in
    // front.
    if (std::size_t(nc == 0 ? ns : ns - 1) != newat) {
      why = "the hunk's new start is not where its old start leads";
      return false;
    }
    std::uint64_t seenold = 0, seennew = 0;
    // A context line counts on both sides, so " a", "-b", "+c" fill "-1,2 +1,2". A surplus line is
    // left for the outer loop, which refuses it as a missing head.
    while (i < d.size() && (seenold < oc || seennew < nc)) {
      std::string_view l = d[i++];
      if (l.empty() || (l[0] != ' ' && l[0] != '-' && l[0] != '+')) {
        why = "a line of a hunk that is none: " + std::string(l);
        return false;
      }
      std::string line(l.substr(1));
      bool noeol = i < d.size() && d[i] == "\\ No newline at end of file\n";
      if (noeol) {
        if (line.empty() || line.back() != '\n') {
          why = "a line without its line feed in the diff";
          return false;
        }
        line.pop_back();
        i++;
      } else if (line.empty() || line.back() != '\n') {
        why = "the diff ends inside a line";
        return false;
      }
      if (l[0] != '+') {
        if (at >= from.size() || from[at] != line) {
          why = "a line of context or a removed line is not the file's: " + line;
          return false;
        }
        if (noeol && at + 1 != from.size()) {
          why = "no newline at the end of a line that is not the last";
          return false;
        }
        at++;
        seenold++;
      }
      if (l[0] != '-') {
        out += line;
        seennew++;
      }
    }
    // One count can overshoot while the other is still short, so both are compared again.
    if (seenold != oc || seennew != nc) {
      why = "the hunk's counts are not its lines";
      return false;
    }
  }
  for (; at < from.size(); at++) out += from[at];
  return true;
}
