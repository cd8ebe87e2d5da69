// The loop that drops the sections that go, one after the other, written
// once over the way the scanner is asked for marks. pass.cc includes this
// file once inside a namespace of each way, the one through the look's
// pointer, the other, on x86-64, compiled for AVX2 with the look inline
// (where the namespace's `lookavx2` says so). It has no include guard and
// includes nothing.

// The next mark from p on, or with `loosely` the next loose mark.
template <bool loosely = false, MarkForm M>
[[gnu::always_inline]] inline const char* look(Scanner<M>& scanner, const char* p) {
#if defined(TINTLIST_SCAN_X86)
  if constexpr (lookavx2) return scanner.template nextavx2<loosely>(p);
#endif
  if constexpr (loosely) return scanner.nextloose(p);
  return scanner.next(p);
}

// Copies copyblock bytes from s to o: in one 32-byte move where the loop
// is compiled for AVX2, which a copy of that length compiled there would
// still make in two.
template <class = void>
[[gnu::always_inline]] inline void copykeptblock(char* o, const char* s) {
#if defined(TINTLIST_SCAN_X86)
  static_assert(copyblock == sizeof(__m256i), "a block is one AVX2 move");
  if constexpr (lookavx2) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
    return;
  }
#endif
  std::memcpy(o, s, copyblock);
}

// Puts the run s kept in front of a section that goes, as putinputtext
// with no text behind it does. Most such runs are a few short lines: where
// the short copy takes the run, its first two blocks are copied before its
// length is looked at, and the rest a block at a time. The two blocks from
// s on are in the window, as s ends no later than a line with a view, and
// the output buffer has room for them where the short copy takes a run,
// but for a buffer so small that the room of a short copy is less than
// two blocks.
[[gnu::always_inline]] inline void putkept(Writer& out, std::string_view s) {
  static_assert(viewsize >= 2 * copyblock, "two blocks are read in the window");
  if constexpr (shortpiece + copyblock >= 2 * copyblock) {
    if (s.size() < shortpiece && out.outn < out.shortbelow) {
      const std::size_t n = out.outn;
      char* const o = out.lineout + n;
      copykeptblock(o, s.data());
      copykeptblock(o + copyblock, s.data() + copyblock);
      for (std::size_t i = 2 * copyblock; i < s.size(); i += copyblock)
        copykeptblock(o + i, s.data() + i);
      out.outn = n + s.size();
      return;
    }
    putinputtextslow(out, s, {});
  } else {
    // A buffer so small that the room of a short copy holds one block
    // alone: the writer's own short copy.
    putinputtext(out, s, {});
  }
}

// The sections that go from the header at p on, which has a view and is
// no line of a section that goes, as in a file full of old sections: each
// goes with the empty lines in front of it (the run in front of those,
// from `from` on, is put first, behind the `emptypending` empty lines
// waiting), up to the next header; the lines kept behind it are passed up
// to the next header sought, with a carriage return written in front of
// each bare line feed among them where `crbeforelf` says, and so on as
// long as each mark has a view and is no Ctrl-Z. It ends at a mark
// without a view or a Ctrl-Z, in a section that goes or not, or at an
// empty line that ends in a bare line feed; `from` is then what is not
// yet put, and `removed` has counted the sections it began to drop.
// `decide` tells Section or Keep of each line marked. Out of line, so that
// the registers hold its few values rather than the many of the pass.
template <MarkForm M, class Decide>
[[gnu::noinline]] DropEnd droprun(Writer& out, Scanner<M>& scanner, const char* e,
                                  const char*& fromin, const char* p, bool crbeforelf,
                                  std::uint64_t& emptypendingin, std::uint64_t& removedin,
                                  const Decide& decidein) {
  static_assert(M.loose, "a look that gives every header");
  // Where the last line start with a view stands, as a number: the window
  // holds a view at p.
  const std::uintptr_t lastview = std::uintptr_t(e) - viewsize;
  // The counts and what decides as local values, which the stores of
  // output bytes cannot change, given back at the end.
  const Decide decide = decidein;
  std::uint64_t emptypending = emptypendingin, removed = removedin;
  const char* from = fromin;
  auto goes = [&](const char* q) { return std::uintptr_t(q) <= lastview && *q != ctrlzbyte; };
  auto end = [&](const char* at, bool inoldsection) {
    fromin = from;
    emptypendingin = emptypending;
    removedin = removed;
    return DropEnd{at, inoldsection};
  };
  // Where the empty lines in front of the section at p begin.
  const char* before = beforeempty<M.barelf>(from, p);
  for (;;) {
    // The section at p goes, and the empty lines in front of it.
    if (before > from) {
      putwaiting(out, emptypending);
      putkept(out, {from, std::size_t(before - from)});
    }
    dropsection(emptypending, removed);
    // The section ends at the next header, which is kept unless it is
    // sought.
    const char* const header = look<true>(scanner, p + 1);
    const char* next = look(scanner, header);
    from = header;
    // Where the pass stops in the section, the line it stops at starts
    // behind where the run began.
    if (next == header && !goes(next)) {
      from = fromin;
      return end(next, true);
    }
    // The lines kept behind it, up to the next header sought, and the bare
    // line feeds among them, in front of each of which a carriage return
    // is written where `crbeforelf` says. (A header sought right behind
    // the section goes as well, with no lines in front of it to put.)
    // A Ctrl-Z is told apart behind the decision, which keeps it: no
    // pattern begins with one.
    for (;;) {
      if (std::uintptr_t(next) > lastview) return end(next, false);
      if (M.barelf && *next == '\n') {
        // An empty line is the caller's, who may drop it.
        if (next[-1] == '\n') return end(next, false);
        if (crbeforelf) {
          putinputcr(out, {from, std::size_t(next - from)});
          from = next;
        }
      } else if (decide(std::string_view(next, viewsize), false) == Verdict::Section) {
        break;
      } else if (*next == ctrlzbyte) {
        return end(next, false);
      }
      next = look(scanner, next + 1);
    }
    // The run kept from `from` on is empty, or begins with the header
    // that ended the section or with a bare line feed.
    p = next;
    before = p > from ? beforeemptybehind<M.barelf>(p) : p;
  }
}
