#include "bench/events.h"

#include <cstring>

#include "core/entry.h"
#include "core/match.h"

namespace {

// Whether line `c` begins with a byte that the lines of the "[EXTENSIONS]"
// section that do not stay begin with.
bool entryfirst(std::string_view c) {
  for (char f : entryfirsts)
    if (!c.empty() && c[0] == f) return true;
  return false;
}

// Whether a line's bare line feed counts: it ends a line that nothing but
// its line end makes worth a look, in every part of the file.
bool plainline(std::string_view c) { return c.size() >= 2 && !entryfirst(c); }

}  // namespace

bool eventsnamed(std::string_view names, unsigned* kinds) {
  unsigned k = 0;
  if (names == "all") {
    *kinds = allevents;
    return true;
  }
  if (names == "-") {
    *kinds = 0;
    return true;
  }
  for (;;) {
    std::size_t comma = names.find(',');
    std::string_view name = names.substr(0, comma);
    int i = 0;
    while (i < nevents && name != eventnames[i]) i++;
    if (i == nevents) return false;
    k |= 1u << i;
    if (comma == std::string_view::npos) break;
    names.remove_prefix(comma + 1);
  }
  *kinds = k;
  return true;
}

std::string eventsname(unsigned kinds) {
  if (kinds == allevents) return "all";
  if (kinds == 0) return "-";
  std::string s;
  for (int i = 0; i < nevents; i++) {
    if (!(kinds & 1u << i)) continue;
    if (!s.empty()) s += ',';
    s += eventnames[i];
  }
  return s;
}

EventCounter::EventCounter(EventSink sink, void* ctx, int plainfor, unsigned plain)
    : sink_(sink), ctx_(ctx), plainfor_(plainfor), plain_(plainfor < 0 ? 0 : plain) {
  for (int a = 0; a < nassemblers; a++) {
    patterns_[a] = headerbyte;
    patterns_[a] += eventassembler(a);
  }
}

void EventCounter::feed(const char* p, std::size_t n) {
  while (n > 0) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
    std::size_t k = lf ? std::size_t(lf - p) + 1 : n;
    line_.append(p, k);
    p += k;
    n -= k;
    if (lf) take();
  }
}

void EventCounter::finish() {
  if (!line_.empty()) take();
  if (sink_ && !out_.empty()) sink_(ctx_, out_.data(), out_.size());
  out_.clear();
}

void EventCounter::put(const char* p, std::size_t n) {
  if (!sink_) return;
  out_.append(p, n);
  if (out_.size() >= 64 * 1024) {
    sink_(ctx_, out_.data(), out_.size());
    out_.clear();
  }
}

void EventCounter::event(int assembler, Event e, unsigned* plainkinds) {
  counts_[assembler].n[int(e)]++;
  if (assembler == plainfor_ && (plain_ & eventbit(e))) *plainkinds |= eventbit(e);
}

void EventCounter::take() {
  bool ended = line_.back() == '\n';
  std::size_t len = line_.size() - ended;  // without the line feed
  if (!settled_ && (len > 0 || !ended)) {
    // The first line that is not empty tells the line ends; a text without
    // a line feed that ends in a carriage return has them CR LF.
    settled_ = true;
    crlf_ = len > 0 && line_[len - 1] == '\r';
  }
  bool crend = crlf_ && ended && len > 0 && line_[len - 1] == '\r';
  bool bare = crlf_ && ended && !crend;
  const std::string_view c(line_.data(), crend ? len - 1 : len);

  // What becomes of the line for the assembler that has events made plain.
  unsigned plainkinds = 0;
  switch (part_) {
    case Part::before:
      if (begins(c, "[EXTENSIONS]")) {
        part_ = Part::extensions;
        break;
      }
      if (bare && plainline(c))
        for (int a = 0; a < nassemblers; a++) event(a, Event::barelf, &plainkinds);
      break;
    case Part::extensions:
      if (isheader(c)) {
        // The end of the section: its own header is neither passed nor
        // made plain, and an old section it begins goes.
        part_ = Part::after;
        for (int a = 0; a < nassemblers; a++) {
          dropping_[a] = sought(c, {patterns_[a], Follows::SectionEnd}, false);
          if (dropping_[a]) counts_[a].n[int(Event::dropped)]++;
        }
        break;
      }
      for (int a = 0; a < nassemblers; a++) {
        switch (entryverdict(c, eventassembler(a))) {
          case Verdict::Comment:
            event(a, Event::commented, &plainkinds);
            break;
          case Verdict::Keep:
            if (entryfirst(c))
              event(a, Event::firstbytes, &plainkinds);
            else if (bare && plainline(c))
              event(a, Event::barelf, &plainkinds);
            break;
          default:  // an old entry of this assembler, or an empty line
            break;
        }
      }
      break;
    case Part::after:
      for (int a = 0; a < nassemblers; a++) {
        if (isheader(c)) {
          if (sought(c, {patterns_[a], Follows::SectionEnd}, false)) {
            dropping_[a] = true;
            event(a, Event::dropped, &plainkinds);
          } else if (dropping_[a]) {
            dropping_[a] = false;  // it ends the section that goes
          } else {
            event(a, Event::headers, &plainkinds);
          }
        } else if (!dropping_[a] && bare && plainline(c)) {
          event(a, Event::barelf, &plainkinds);
        }
      }
      break;
  }
  if (plainkinds) {
    // One kind at most: a plain line's bare line feed, or the first byte
    // of any other.
    for (int i = 0; i < nevents; i++)
      if (plainkinds & 1u << i) madeplain_.n[i]++;
    if (plainkinds & eventbit(Event::barelf))
      line_[len - 1] = '\r';
    else
      line_[0] = 'Z';
  }
  put(line_.data(), line_.size());
  line_.clear();
}
