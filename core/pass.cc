// The fast ways look for marks (see scan.h): the first bytes of the lines
// that may need a decision, where line ends are CR LF a line feed without
// a carriage return in front of it, and the Ctrl-Z that ends input. Every other byte goes on as
// it stands. A marked line is decided by the same function that decides
// it line by line, from its head; a line whose end is not in the window
// is left to the caller.
#include "core/pass.h"

#include <cstddef>
#include <cstdint>

#include "core/entry.h"
#include "core/scan.h"

namespace {

// Where a pass that reached the end of the window stops: at the start of
// its last line, which is not all in the window. A pass reaches the end
// once before more input comes in, so this looks at that line once.
const char* lastline(const char* from, const char* e) {
  while (e > from && e[-1] != '\n') e--;
  return e;
}

// Back in front of the empty lines that stand before `stop`.
const char* beforeempty(const Io& io, const char* from, const char* stop) {
  std::size_t n = io.in.crlf ? 2 : 1;
  while (std::size_t(stop - from) >= n && stop[-1] == '\n' && (n == 1 || stop[-2] == '\r') &&
         (stop - n == from || *(stop - n - 1) == '\n'))
    stop -= std::ptrdiff_t(n);
  return stop;
}

// A line feed where line ends are CR LF that has no carriage return in
// front of it.
bool barelf(const Io& io, const char* start, const char* p) {
  return *p == '\n' && io.in.crlf && (p == start || p[-1] != '\r');
}

// The head of the line that starts at p, when its line feed is in the
// window.
bool headat(const Io& io, const char* p, const char* e, std::string_view* head) {
  const char* lf = findend(p, e);
  if (!lf || *lf != '\n') return false;
  std::size_t cr = io.in.crlf && lf > p && lf[-1] == '\r';
  *head = {p, std::size_t(lf - p) - cr};
  return true;
}

// What a pass does with a marked line.
enum class Verdict {
  Pass,     // it goes on as it stands
  Comment,  // it goes on behind a ";"
  Stop,     // the pass ends in front of it
};

// Whether a pass may run: the output's line ends are settled, nothing has
// failed, and no line is in hand.
bool passable(const Io& io) { return io.out.settled && !iofailed(io) && !io.in.held; }

// The pass of linepass and entrypass: whole lines up to the first that
// `decide` stops at (or that is not all in the window, or is an empty line
// that ends in a bare line feed where line ends are CR LF), without the
// empty lines in front of it. The `newlines` empty lines pending from
// before are written in front of the first line it writes.
template <class Decide>
void pass(Io& io, const Marks& m, std::uint64_t& newlines, Decide decide) {
  const char* const start = unread(io.in);
  const char* const e = windowend(io.in);
  Scanner marks(m, e);
  const char* from = start;  // what is not yet put starts here
  const char* stop;          // the line the pass stops at
  auto keep = [&](const char* to) {
    for (; newlines > 0; newlines--) puteol(io.out);
    putinput(io.out, {from, std::size_t(to - from)});
  };
  for (const char* p = start;; p++) {
    p = marks.next(p);
    if (p == e) {
      stop = lastline(from, e);
      break;
    }
    if (*p == endmark) {
      // Input ends here; the line in front of it is the caller's.
      readcut(io.in, p);
      stop = lastline(from, p);
      break;
    }
    if (barelf(io, start, p)) {
      // Written with CR LF; an empty line is the caller's, who may drop it.
      if (p == start || p[-1] == '\n') {
        stop = p;
        break;
      }
      keep(p);
      puteol(io.out);
      from = p + 1;
      continue;
    }
    std::string_view head;
    Verdict v = headat(io, p, e, &head) ? decide(head) : Verdict::Stop;
    if (v == Verdict::Stop) {
      stop = p;
      break;
    }
    if (v == Verdict::Comment) {
      keep(p);
      put(io.out, ";");
      from = p;
    }
  }
  stop = beforeempty(io, from, stop);
  if (stop > from) keep(stop);
  readpast(io.in, stop);
}

}  // namespace

void linepass(Io& io, const Sought& s) {
  if (!passable(io) || s.pattern.empty() || linefirst(io.in)) return;
  // Lines that begin like the pattern: its first byte, and its byte at the probe.
  Marks m = linesbeginning(unread(io.in), s.pattern.substr(0, 1), io.in.crlf);
  m.probe = true;
  m.at = probeat(s.pattern);
  m.probed = s.pattern[m.at];
  std::uint64_t none = 0;
  pass(io, m, none, [&](std::string_view head) {
    return sought(head, s, false) ? Verdict::Stop : Verdict::Pass;
  });
}

void entrypass(Io& io, std::string_view assembler, std::uint64_t& newlines) {
  if (!passable(io)) return;
  Marks m = linesbeginning(unread(io.in), {entryfirsts, std::size(entryfirsts)}, io.in.crlf);
  pass(io, m, newlines, [&](std::string_view head) {
    switch (entryverdict(head, assembler)) {
      case Entry::Keep:
        return Verdict::Pass;
      case Entry::Comment:
        return Verdict::Comment;
      default:
        return Verdict::Stop;
    }
  });
}

void headerskip(Io& io) {
  if (iofailed(io) || io.in.held) return;
  const char* const start = unread(io.in);
  const char* const e = windowend(io.in);
  const char* p = Scanner(linesbeginning(start, {&headerbyte, 1}), e).next(start);
  if (p < e && *p == endmark) {
    readcut(io.in, p);
    p = lastline(start, p);
  } else if (p == e) {
    p = lastline(start, e);
  }
  readpast(io.in, p);
}
