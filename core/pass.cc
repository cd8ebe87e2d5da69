// The fast ways look for marks (see scan.h): the first bytes of the lines
// that may need a decision, where line ends are CR LF a line feed without
// a carriage return in front of it, and the Ctrl-Z that ends input. Every other byte goes on as
// it stands. A marked line is decided by the same function that decides
// it line by line, from its head; a line whose end is not in the window
// is left to the caller.
#include "core/pass.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/decided.h"
#include "core/entry.h"
#include "core/nearmiss.h"
#include "core/profile.h"
#include "core/scan.h"

namespace {

// Where a pass that reached the end of the window stops: at the start of
// its last line, which is not all in the window. A pass reaches the end
// once before more input comes in, so this looks at that line once.
const char* lastline(const char* from, const char* e) {
  while (e > from && e[-1] != '\n') e--;
  return e;
}

// Back in front of the empty lines that stand before `stop`, no further
// than `from`: lines that are their line end alone, LF or, where line ends
// are CR LF (`crlf`, fixed where the pass is compiled), CR LF. `stop` is
// `from` or a line start, so a line feed stands in front of it: the line
// in front is empty where it is that long, begins a line and, with CR LF,
// begins with the carriage return.
template <bool crlf>
const char* beforeempty(const char* from, const char* stop) {
  constexpr std::ptrdiff_t n = crlf ? 2 : 1;
  for (;;) {
    const std::ptrdiff_t left = stop - from;
    if (left <= n) return left == n && (!crlf || stop[-2] == '\r') ? from : stop;
    // Most lines in front are not empty: the test ends there.
    if (stop[-n - 1] != '\n' || (crlf && stop[-2] != '\r')) return stop;
    stop -= n;
  }
}

// The same where the run in front of `stop` begins with a line that is
// not empty (a header) or with a bare line feed, behind a byte that is no
// line end: the empty lines in front of `stop` end behind that byte, so
// the test needs no look at where the run begins.
template <bool crlf>
[[gnu::always_inline]] inline const char* beforeemptybehind(const char* stop) {
  if constexpr (crlf) {
    while (stop[-3] == '\n' && stop[-2] == '\r') stop -= 2;
  } else {
    while (stop[-2] == '\n') stop--;
  }
  return stop;
}

// The head of the line that starts at p, when its line feed is in the
// window: returns where that line feed is, or null. Inline, so that the
// pass holds the head in registers, not in memory it clears at every mark.
[[gnu::always_inline]] inline const char* headat(const Io& io, const char* p, const char* e,
                                                std::string_view* head) {
  const char* lf = findend(p, e);
  if (!lf || *lf != '\n') return nullptr;
  std::size_t cr = io.in.crlf && endsincr({p, std::size_t(lf - p)});
  *head = {p, std::size_t(lf - p) - cr};
  return lf;
}

// Whether a pass may run: the output's line ends are settled, nothing has
// failed, and no line is in hand.
bool passable(const Io& io) { return io.out.eolsettled && !iofailed(io) && !io.in.handagain; }

// How many bytes of a line the decisions look at, at the most: the view
// of a line that `decide` gets is this long, or its whole head where the
// window ends sooner. A view may run on past the line's end; the tests of
// entry.h and match.h stop at the first byte that does not fit, and a line
// end or a Ctrl-Z fits nowhere, so a view and the head get one verdict.
constexpr std::size_t viewsize = 64;
static_assert(viewsize >= 8 + maxsuffix + 8, "a view holds every pattern and entry name whole");
static_assert(viewsize >= entrywordview, "a view is compared a word at a time");
static_assert(viewsize >= copyblock, "a line with a view has what a short copy reads behind it");

// Whether the line at p, which a mark begins, ends in the window that
// ends at e, where `next` is the next mark: a line start or a bare line
// feed stands behind that end. Only where the window or a Ctrl-Z ends in
// front of the next line is the end looked for.
inline bool endsinwindow(const char* p, const char* next, const char* e) {
  if (next != e && *next != ctrlzbyte) return true;
  const char* end = findend(p, next);
  return end && *end == '\n';
}

// Where commentrun ends: at the mark `at`, to be looked at again, or,
// with `stop`, at the line there, which the caller reads whole.
struct RunEnd {
  const char* at;
  bool stop;
};

// The lines from the mark at p, which has a view, most of which are kept,
// commented out or end in a bare line feed one after the other, as in a
// large "[EXTENSIONS]" section or in a CR LF file full of bare line feeds:
// in "[EXTENSIONS]" a line to comment out (with `comment`), or in any pass
// a bare line feed already written. Writes the `emptypending` empty
// lines waiting, then the run from `from` in front of each line to comment
// out and the ";", and in front of each bare line feed the carriage
// return where `crbeforelf` says (a bool, or std::true_type or
// std::false_type: fixed where the loop is compiled, which spares a test
// at every bare line feed), and goes on so with the marks behind it
// as long as each has a view: it ends at a mark that has none, or at an empty line
// that ends in a bare line feed, or a line neither kept nor commented out,
// or at a line to comment out that does not end in the window. `from` is
// then what is not yet put, and `altered` has counted the lines it
// commented out. Out of line, so that the registers hold its few values
// rather than the many of the pass.
template <MarkForm M, bool comment, class CrBeforeLf, class Decide>
[[gnu::noinline]] RunEnd commentrun(Writer& out, Scanner<M>& scanner, const char* e,
                                    const char*& fromin, const char* p, CrBeforeLf crbeforelf,
                                    std::uint64_t& emptypending, std::uint64_t& altered,
                                    const Decide& decide) {
  putwaiting(out, emptypending);
  // Where the last line start with a view stands, as a number: the window
  // may be shorter than a view.
  const std::uintptr_t lastview = std::uintptr_t(e) - viewsize;
  const char* from = fromin;
  std::uint64_t commented = 0;
  auto end = [&](const char* at, bool stop) {
    fromin = from;
    altered += commented;
    return RunEnd{at, stop};
  };
  const char* next;
  // Whether the next mark has a view and is no Ctrl-Z.
  auto goes = [&] { return std::uintptr_t(next) <= lastview && *next != ctrlzbyte; };
  if (!comment) goto passed;
  for (;;) {
    // The line at p is commented out. (Its entry is put in each branch,
    // not once in front of the test: so the loop compiles to about 3 %
    // fewer instructions.)
    next = scanner.next(p + 1);
    if (goes()) {
      putinputentry(out, {from, std::size_t(p - from)}, Verdict::Comment, commented);
      from = p;
    } else {
      if (!endsinwindow(p, next, e)) return end(p, true);
      putinputentry(out, {from, std::size_t(p - from)}, Verdict::Comment, commented);
      from = p;
      return end(next, false);
    }
    // The lines behind it that are kept, and the bare line feeds, up to
    // the next line to comment out. Where no line is commented out, most
    // marks are bare line feeds: a mark is told a Ctrl-Z only where it is
    // no line feed.
    for (;;) {
      p = next;
      if (__builtin_expect(M.barelf && *p == '\n', !comment)) {
        // An empty line is the caller's, who may drop it.
        if (p[-1] == '\n') return end(p, false);
        if (crbeforelf) {
          putinputcr(out, {from, std::size_t(p - from)});
          from = p;
        }
      } else {
        if (!comment && *p == ctrlzbyte) return end(p, false);
        const Verdict v = decide(std::string_view(p, viewsize), false);
        if (v == Verdict::Comment) break;
        if (v != Verdict::Keep) return end(p, false);
      }
    passed:
      next = scanner.next(p + 1);
      if (comment ? !goes() : std::uintptr_t(next) > lastview) return end(next, false);
    }
  }
}

// Where droprun ends: at the mark `at`, to be looked at again, in a
// section that goes or not.
struct DropEnd {
  const char* at;
  bool inoldsection;
};

// The loop of the sections that go, once with the scanner's look through
// its pointer...
namespace dropwide {
inline constexpr bool lookavx2 = false;
#include "core/droprun.h"
}  // namespace dropwide

// ...and once more, on x86-64, compiled for AVX2, where the scanner looks
// with AVX2: with the look inline, not called through a pointer.
#if defined(TINTLIST_SCAN_X86)
TINTLIST_AVX2_BEGIN
namespace dropavx2 {
inline constexpr bool lookavx2 = true;
#include "core/droprun.h"
}  // namespace dropavx2
TINTLIST_AVX2_END
#endif

// The pass of linepass, entrypass and sectionpass: whole lines as `decide`
// says, up to the first it stops at (or that is not all in the window, or
// is an empty line that ends in a bare line feed where line ends are CR
// LF), without the empty lines in front of it. `decide` is given a view
// of the line, or its whole head (its second argument then true). The
// `emptypending` empty lines pending from before are written in front of the
// first line it writes. With `inoldsection` set, it starts in a section that
// goes; it is left set when the pass ends in one.
// `altered` counts the lines it commented out and the sections it began to
// drop.
// Marks `m`, of form M, are looked for, and in a section that goes their
// loose marks (a pass that drops sections has a loose form M): the lines
// that begin with a first byte, of which those that are no mark are known
// from the look to be kept. Where M counts line feeds, `lines` gets those in
// front of where the pass ends, and `note` is called with the head of
// each line noted and the line feeds in front of it. From a bare line
// feed on, and with `comments` from a line of "[EXTENSIONS]" to comment
// out on, the lines are taken by commentrun.
template <MarkForm M, bool comments = false, class Decide, class Note>
void pass(Io& io, const Marks& m, std::uint64_t& emptypendingin, bool& inoldsectionin,
          std::uint64_t& alteredin, Decide decidein, [[maybe_unused]] std::uint64_t& lines,
          [[maybe_unused]] Note note) {
  // The counts, the state and what decides as local values, which the
  // stores of output bytes cannot change, given back at the end.
  const Decide decide = decidein;
  std::uint64_t emptypending = emptypendingin, altered = alteredin;
  bool inoldsection = inoldsectionin;
  const char* const start = unread(io.in);
  const char* const e = windowend(io.in);
  // Bare line feeds are marks where line ends are CR LF: M tells them.
  constexpr bool crlf = M.barelf;
  constexpr std::size_t eolsize = crlf ? 2 : 1;
  // What a bare line feed is written as: the output's line end, settled
  // before the pass. Where that is CR LF, a carriage return is written in
  // front of it; either way the line feed goes on as input.
  const bool crbeforelf = io.out.crlf;
  Scanner<M> scanner(m, e);
  const char* from = start;  // what is not yet put starts here
  const char* stop;          // the line the pass stops at
  const char* at;            // the mark it stops at, or e: no line feed between
  auto keep = [&](const char* to) {
    putwaiting(io.out, emptypending);
    putinput(io.out, {from, std::size_t(to - from)});
  };
  // The same, where what follows is not the input behind it: a text of
  // the pass's own (a carriage return) or nothing. A short run is copied
  // on the spot where the window holds the bytes putinputtext may read
  // behind it, as it does where `viewed`: a view of the line at `to` or
  // behind it was taken.
  auto keepwith = [&](const char* to, std::string_view text, bool viewed = false) {
    putwaiting(io.out, emptypending);
    const std::string_view run{from, std::size_t(to - from)};
    if (viewed || std::size_t(e - to) >= copyblock) {
      putinputtext(io.out, run, text);
    } else {
      putinput(io.out, run);
      put(io.out, text);
    }
  };
  // The next mark from q on, in a section that goes (which only a pass
  // with loose marks drops) from the end of that section on: the next
  // header ends the section, its next loose mark, which is decided where
  // it is a mark (as a Ctrl-Z is); one that is none is not sought, and
  // the next mark behind it is. The next mark from that header on tells
  // both: the header itself where it is one, else the mark behind it. So
  // a mark given in a section that goes is a header, a Ctrl-Z or e, and
  // the loop goes on from a line in such a section only where the pass
  // starts in one.
  auto nextmark = [&](const char* q) {
    if constexpr (M.loose) {
      if (inoldsection) [[unlikely]] {
        q = scanner.nextloose(q);
        const char* const n = scanner.next(q);
        inoldsection = n == q;
        if (!inoldsection) from = q;
        return n;
      }
    }
    return scanner.next(q);
  };
  for (const char* p = start;; p++) {
    p = at = nextmark(p);
  marked:  // p is a mark, where the one in front was dealt with on the spot
    if (p == e) {
      stop = lastline(from, e);
      break;
    }
    if (*p == ctrlzbyte) {
      // Input ends here; the line in front of it is the caller's.
      readcut(io.in, p);
      stop = lastline(from, p);
      break;
    }
    // A line feed is marked only where it is bare: where line ends are CR
    // LF, without a carriage return in front of it. None is given in a
    // section that goes: there a pass with loose marks is given a header,
    // a Ctrl-Z or e (by nextmark, or by droprun where it ends in one), and
    // no other pass starts in one or is told to drop one by its `decide`.
    if (M.barelf && *p == '\n') {
      // An empty line is the caller's, who may drop it.
      if (p == start || p[-1] == '\n') {
        stop = p;
        break;
      }
      if (crbeforelf) {
        keepwith(p, "\r");
        from = p;
      }
      // The lines behind it, kept one after the other and many of them
      // ending in bare line feeds, are taken by a loop of their own,
      // compiled for each kind of line end written.
      if (std::size_t(e - p) >= viewsize) {
        const RunEnd r =
            crbeforelf ? commentrun<M, false>(io.out, scanner, e, from, p, std::true_type{},
                                              emptypending, altered, decide)
                       : commentrun<M, false>(io.out, scanner, e, from, p, std::false_type{},
                                              emptypending, altered, decide);
        p = at = stop = r.at;
        if (r.stop) break;
        goto marked;
      }
      p = at = scanner.next(p + 1);
      goto marked;
    }
    // Decided from the first bytes where the window holds enough of them,
    // else from the head; the line's end is looked for only where the
    // verdict writes, drops or notes that line alone, or where the first
    // bytes do not tell.
    std::string_view head;
    const char* lf = nullptr;
    Verdict v;
    if (std::size_t(e - p) >= viewsize)
      v = decide(std::string_view(p, viewsize), false);
    else
      v = (lf = headat(io, p, e, &head)) ? decide(head, true) : Verdict::Stop;
    if (v == Verdict::Drop && !lf && !(lf = headat(io, p, e, &head))) v = Verdict::Stop;
    if constexpr (M.lines) {
      if ((v == Verdict::Note || v == Verdict::Head) && !lf && !(lf = headat(io, p, e, &head)))
        v = Verdict::Stop;
      if (v == Verdict::Head) v = decide(head, true);
      if (v == Verdict::Note) {
        note(head, scanner.linesbefore(p));
        continue;
      }
    }
    if (inoldsection) {
      // Another section that goes goes on with it.
      if (v == Verdict::Section) {
        dropsection(emptypending, altered);
        if constexpr (M.loose) {
          p = at = nextmark(p + 1);
          goto marked;
        }
        continue;
      }
      inoldsection = false;
      from = p;
    }
    if (v == Verdict::Keep) continue;
    if (v == Verdict::Stop) {
      stop = p;
      break;
    }
    if (v == Verdict::Comment) {
      // A line decided from its view, and the lines behind it, are taken
      // as most lines of a large section are.
      if constexpr (comments) {
        if (!lf) {
          const RunEnd r = commentrun<M, true>(io.out, scanner, e, from, p, crbeforelf,
                                               emptypending, altered, decide);
          p = at = stop = r.at;
          if (r.stop) break;
          goto marked;
        }
      }
      // Commented out where its line ends in the window; else the caller
      // reads it whole.
      const char* next = scanner.next(p + 1);
      if (!lf && !endsinwindow(p, next, e)) {
        stop = p;
        break;
      }
      // The run in front of it first: the line goes on in the next.
      if (std::size_t(e - p) >= copyblock) {
        putwaiting(io.out, emptypending);
        putinputentry(io.out, {from, std::size_t(p - from)}, v, altered);
      } else {
        keep(p);
        putentry(io.out, v, altered);
      }
      from = p;
      p = at = next;
      goto marked;
    }
    // A section that goes, decided from its view, and the sections behind
    // it are taken as most sections of a file full of old ones are.
    if constexpr (M.loose) {
      if (v == Verdict::Section && !lf) {
#if defined(TINTLIST_SCAN_X86)
        const DropEnd r =
            scanner.simd() == Simd::Avx2
                ? dropavx2::droprun<M>(io.out, scanner, e, from, p, crbeforelf, emptypending,
                                       altered, decide)
                : dropwide::droprun<M>(io.out, scanner, e, from, p, crbeforelf, emptypending,
                                       altered, decide);
#else
        const DropEnd r = dropwide::droprun<M>(io.out, scanner, e, from, p, crbeforelf,
                                               emptypending, altered, decide);
#endif
        inoldsection = r.inoldsection;
        p = at = r.at;
        goto marked;
      }
    }
    // The line goes, or its section: the empty lines in front of it are
    // not written now.
    const char* before = beforeempty<crlf>(from, p);
    if (before > from) keepwith(before, {}, !lf);
    if (v == Verdict::Drop) {
      emptypending += std::uint64_t(p - before) / eolsize;
      from = lf + 1;
      p = lf;  // the look goes on behind it
    } else {
      dropsection(emptypending, altered);
      inoldsection = true;
      if constexpr (M.loose) {
        p = at = nextmark(p + 1);
        goto marked;
      }
    }
  }
  // The line feeds in front of `at`, less those of the empty lines in
  // front of the line stopped at, which the caller reads.
  [[maybe_unused]] const char* const stopped = stop;
  if (!inoldsection) {
    stop = beforeempty<crlf>(from, stop);
    if (stop > from) keep(stop);
  }
  if constexpr (M.lines) lines += scanner.linesbefore(at) - std::uint64_t(stopped - stop) / eolsize;
  readpast(io.in, stop);
  emptypendingin = emptypending;
  alteredin = altered;
  inoldsectionin = inoldsection;
}

// Calls f with std::true_type or std::false_type, as `flag` is: for a
// pass compiled for each.
template <class F>
void withflag(bool flag, F f) {
  if (flag)
    f(std::true_type{});
  else
    f(std::false_type{});
}

// Marks of the lines that may be the one sought: they begin with the
// pattern's first byte and have its byte further on, and a section's has
// "]" or the "C" of "CONFIG]" behind the pattern.
Marks soughtmarks(const char* start, const HeaderPattern& s, bool barelf) {
  Marks m = linesbeginning(start, s.pattern.substr(0, 1), barelf);
  std::size_t at = furtherat(s.pattern);
  m.further[0] = {at, s.pattern[at], false};
  if (s.follows == Follows::SectionEnd) {
    m.checkbehind = true;
    m.behindat = s.pattern.size();
    m.behind[0] = ']';
    m.behind[1] = 'C';
  }
  return m;
}

}  // namespace

void linepass(Io& io, const HeaderPattern& s, const HeaderPattern& old, InFront& seen) {
  if (!passable(io) || s.pattern.empty() || linefirst(io.in)) return;
  std::uint64_t none = 0, altered = 0;
  bool inoldsection = false;
  // The lines counted, and marked as well as those that may be the one
  // sought: while a header in other letter case is yet to be noted, those
  // with the pattern's byte further on in any letter case; while an old
  // section is, the headers with its byte further on; while a line behind
  // blanks is, those that begin with a blank.
  const bool blanks = wanted(seen, Near::Blanks);
  const bool oldtoo = !old.pattern.empty() && wanted(seen, Near::Old);
  char firsts[4] = {headerbyte, headerbyte, ' ', '\t'};
  std::size_t nfirsts = 1;
  if (oldtoo) nfirsts++;
  if (blanks) {
    firsts[nfirsts++] = ' ';
    firsts[nfirsts++] = '\t';
  }
  Marks m = linesbeginning(unread(io.in), {firsts, nfirsts}, io.in.crlf);
  std::size_t at = furtherat(s.pattern);
  bool anycase = wanted(seen, Near::OtherCase);
  m.further[0] = {at, anycase ? caseless(s.pattern[at]) : s.pattern[at], anycase};
  if (oldtoo) m.further[1] = {furtherat(old.pattern), old.pattern[furtherat(old.pattern)], false};
  auto decide = [&](std::string_view text, bool whole) {
    // Blanks up to the end of the first bytes: what follows them tells.
    if (!whole && blanksinfront(text) + s.pattern.size() > text.size()) return Verdict::Head;
    Near n = nearness(text, s, old, false);
    if (n == Near::Sought) return Verdict::Stop;
    return wanted(seen, n) ? Verdict::Note : Verdict::Keep;
  };
  auto noted = [&](std::string_view head, std::uint64_t before) {
    note(seen, nearness(head, s, old, false), head, seen.lines + before + 1);
  };
  withflag(blanks, [&](auto withblanks) {
    withflag(oldtoo, [&](auto withold) {
      withflag(io.in.crlf, [&](auto barelf) {
        constexpr MarkForm form = notingform(decltype(withblanks)::value, decltype(withold)::value,
                                             decltype(barelf)::value);
        pass<form>(io, m, none, inoldsection, altered, decide, seen.lines, noted);
      });
    });
  });
}

void entrypass(Io& io, std::string_view assembler, std::uint64_t& emptypending,
               std::uint64_t& commented) {
  if (!passable(io)) return;
  const Marks m = entrymarks(unread(io.in), assembler, io.in.crlf);
  bool inoldsection = false;
  // What it decides with, copied: no byte the pass writes can change it.
  auto decide = [assembler, word = wordof(assembler)](std::string_view head, bool) {
    // An empty line and a header are the caller's.
    Verdict v = entryverdict(head, assembler, word);
    return v == Verdict::Empty || v == Verdict::Header ? Verdict::Stop : v;
  };
  std::uint64_t nolines = 0;
  auto nonote = [](std::string_view, std::uint64_t) {};
  withflag(io.in.crlf, [&](auto barelf) {
    constexpr MarkForm form = entryform(decltype(barelf)::value);
    pass<form, true>(io, m, emptypending, inoldsection, commented, decide, nolines, nonote);
  });
}

void sectionpass(Io& io, const HeaderPattern& old, std::uint64_t& emptypending, bool& inoldsection,
                 std::uint64_t& removed) {
  if (!passable(io)) return;
  // The headers sought, and in a section that goes every header (the
  // pattern begins with the header byte), which ends it; there bare line
  // feeds go with the rest.
  const Marks m = soughtmarks(unread(io.in), old, io.in.crlf);
  std::uint64_t nolines = 0;
  auto nonote = [](std::string_view, std::uint64_t) {};
  withflag(old.follows == Follows::SectionEnd, [&](auto section) {
    // What it decides with, copied: no byte the pass writes can change it;
    // what follows the pattern, and whether the header of its keyword
    // section is a word long at most (`fits`), are fixed where the pass is
    // compiled.
    withflag(old.pattern.size() < 8, [&](auto fitting) {
      auto decide = [pattern = old.pattern, word = patternword(old.pattern)](std::string_view head,
                                                                              bool whole) {
        constexpr Follows follows =
            decltype(section)::value ? Follows::SectionEnd : Follows::Anything;
        constexpr bool fits = decltype(fitting)::value;
        const bool match = fits && !whole ? matchesfit<true>(head, pattern, follows, word)
                                          : matchesword(head, pattern, follows, word);
        return match ? Verdict::Section : Verdict::Keep;
      };
      withflag(io.in.crlf, [&](auto barelf) {
        constexpr MarkForm form = soughtform(decltype(section)::value, decltype(barelf)::value);
        pass<form>(io, m, emptypending, inoldsection, removed, decide, nolines, nonote);
      });
    });
  });
}
