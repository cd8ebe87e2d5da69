// The scanner's look at blocks of 64 bytes, written once over a set of
// vector operations O (see scan.h). scan.h includes this file once for
// each kind of vector instructions, inside its own namespace and compiled
// for those instructions, so it has no include guard and includes nothing.

// Where the lines of the vector at q that begin with first byte J have
// its byte further on.
template <MarkForm F, class O, int J>
[[gnu::always_inline]] inline typename O::V hasfurther(const Look& l, const char* q) {
  typename O::V b = O::load(q + l.marks.further[J].offset);
  if constexpr (!(F.exactfurther >> J & 1)) b = O::either(b, O::row(l.rows[Look::Anycase + J]));
  return O::eq(b, O::row(l.rows[Look::Further + J]));
}

// Where the bytes of vector `cur` are first byte j: `lower` is `cur` with
// the bit set that makes a letter small, where a first byte is compared
// in either letter case.
template <MarkForm F, class O, int J>
[[gnu::always_inline]] inline typename O::V isfirst(const Look& l, typename O::V cur,
                                                    [[maybe_unused]] typename O::V lower) {
  if constexpr (F.anycase >> J & 1) return O::eq(lower, O::row(l.rows[Look::First + J]));
  return O::eq(cur, O::row(l.rows[Look::First + J]));
}

// Where the lines of the vector `cur` at q that begin with first byte J
// have what must follow it, or `ok` says so of those that begin with a
// first byte in front of J.
template <MarkForm F, class O, int J>
[[gnu::always_inline]] inline typename O::V okfurther(const Look& l, const char* q,
                                                      typename O::V cur, typename O::V lower,
                                                      typename O::V ok) {
  typename O::V is = isfirst<F, O, J>(l, cur, lower);
  if constexpr (!(F.further >> J & 1)) {
    return J == 0 ? is : O::either(ok, is);
  } else if constexpr (J == 0) {
    return O::both(is, hasfurther<F, O, J>(l, q));
  } else if constexpr (F.distinct) {
    // A line that begins with J begins with no other first byte.
    return O::where(is, hasfurther<F, O, J>(l, q), ok);
  } else {
    return O::either(ok, O::both(is, hasfurther<F, O, J>(l, q)));
  }
}

// The same for every first byte.
template <MarkForm F, class O, int... J>
[[gnu::always_inline]] inline typename O::V okanyfurther(const Look& l, const char* q,
                                                         typename O::V cur, typename O::V lower,
                                                         std::integer_sequence<int, J...>) {
  typename O::V ok = okfurther<F, O, 0>(l, q, cur, lower, cur);
  ((ok = okfurther<F, O, J + 1>(l, q, cur, lower, ok)), ...);
  return ok;
}

// Where the bytes of vector `cur` are any first byte.
template <MarkForm F, class O, int... J>
[[gnu::always_inline]] inline typename O::V isanyfirst(const Look& l, typename O::V cur,
                                                       typename O::V lower,
                                                       std::integer_sequence<int, J...>) {
  typename O::V is = isfirst<F, O, 0>(l, cur, lower);
  ((is = O::either(is, isfirst<F, O, J + 1>(l, cur, lower))), ...);
  return is;
}

// `cur` with the bit set that makes a letter small, where marks of form F
// compare a first byte in either letter case (else `cur`, unused).
template <MarkForm F, class O>
[[gnu::always_inline]] inline typename O::V lowered(const Look& l, typename O::V cur) {
  if constexpr (F.anycase != 0) return O::either(cur, O::row(l.rows[Look::Caseless]));
  return cur;
}

// Where the lines of the vector at q have one of the two bytes behind a
// sought pattern where it would end.
template <class O>
[[gnu::always_inline]] inline typename O::V hasbehind(const Look& l, const char* q) {
  typename O::V b = O::load(q + l.marks.behindat);
  return O::either(O::eq(b, O::row(l.rows[Look::Behind])),
                   O::eq(b, O::row(l.rows[Look::Behind + 1])));
}

// Where the lines of the vector `cur` at q that begin with a first byte
// have what must follow it: its byte further on, where it has one, and
// one of the bytes behind, where the marks ask for them.
template <MarkForm F, class O>
[[gnu::always_inline]] inline typename O::V okline(const Look& l, const char* q,
                                                   typename O::V cur) {
  typename O::V ok = okanyfurther<F, O>(l, q, cur, lowered<F, O>(l, cur),
                                        std::make_integer_sequence<int, F.firsts - 1>());
  if constexpr (F.behind) ok = O::both(ok, hasbehind<O>(l, q));
  return ok;
}

// Where the bytes of the vector `cur` are line feeds without a carriage
// return in front (`prev` is the vector one byte in front of it).
template <class O>
[[gnu::always_inline]] inline typename O::V isbare(const Look& l, typename O::V prev,
                                                   typename O::V cur) {
  return O::butnot(O::eq(cur, O::row(l.rows[Look::Lf])), O::eq(prev, O::row(l.rows[Look::Cr])));
}

// Where the bytes of the vector `cur` at q end a line or input as a mark:
// a Ctrl-Z and, where they are marks, the bare line feeds (`prev` is the
// vector at q - 1).
template <MarkForm F, class O>
[[gnu::always_inline]] inline typename O::V isend(const Look& l, typename O::V prev,
                                                  typename O::V cur) {
  typename O::V z = O::eq(cur, O::row(l.rows[Look::Z]));
  if constexpr (F.barelf) return O::either(z, isbare<O>(l, prev, cur));
  return z;
}

// lookblock() where lines that begin with a first byte are not rare: each
// vector is looked at once, whole, as a test for a block without them
// would go the other way nearly every time.
template <MarkForm F, class O>
[[gnu::always_inline]] inline std::uint64_t lookwhole(const Look& l, const char* p,
                                                      [[maybe_unused]] std::uint64_t& afterlf,
                                                      [[maybe_unused]] std::uint64_t& loose) {
  using V = typename O::V;
  constexpr int n = 64 / O::width;
  V marks[n];
  [[maybe_unused]] V loosev[n];  // the loose marks
  [[maybe_unused]] V starts[n];  // bytes behind a line feed
  for (int i = 0; i < n; i++) {
    const char* q = p + i * O::width;
    V prev = O::load(q - 1), cur = O::load(q);
    V start = O::eq(prev, O::row(l.rows[Look::Lf]));
    V ends = isend<F, O>(l, prev, cur);
    if constexpr (F.lines) starts[i] = start;
    if constexpr (F.loose)
      loosev[i] = O::either(
          O::both(start, isanyfirst<F, O>(l, cur, lowered<F, O>(l, cur),
                                          std::make_integer_sequence<int, F.firsts - 1>())),
          O::eq(cur, O::row(l.rows[Look::Z])));
    marks[i] = O::either(O::both(start, okline<F, O>(l, q, cur)), ends);
  }
  if constexpr (F.lines) afterlf = O::bits(starts);
  if constexpr (F.loose) loose = O::bits(loosev);
  return O::bits(marks);
}

// The marks of the 64 bytes at p, a bit for each, all of the block and
// what lies further on in the window. Where lines that begin with a first
// byte are rare, a block without one, and without a byte that ends a line
// or input as a mark, is known to have none before any byte further on is
// loaded. Where there is one first byte (a header's), it is taken to be
// rare inside lines as well: a block without it anywhere is known to have
// none, without a look at where its lines start. With F.lines, `afterlf`
// gets a bit for each byte of the block that follows a line feed; with
// F.loose, `loose` the block's loose marks. With `loosely`, a block
// without loose marks is known to have none of either kind (it gives 0)
// before any byte further on is loaded: where a pass looks for loose
// marks, the marks of such a block do not matter.
template <MarkForm F, class O, bool loosely = false>
[[gnu::always_inline]] inline std::uint64_t lookblock(const Look& l, const char* p,
                                                      [[maybe_unused]] std::uint64_t& afterlf,
                                                      [[maybe_unused]] std::uint64_t& loose) {
  static_assert(!loosely || F.loose);
  if constexpr (!F.rare && !loosely) {
    return lookwhole<F, O>(l, p, afterlf, loose);
  } else {
    using V = typename O::V;
    constexpr int n = 64 / O::width;
    constexpr bool anywhere = F.firsts == 1;  // the test takes the first byte anywhere
    // With one first byte, compared as it stands, where bare line feeds
    // are marks too, the test tells that byte and a Ctrl-Z in one look-up,
    // where the vectors have one, and a block with neither has no marks
    // but its bare line feeds. (Where they are no marks, the compares take
    // their bytes from memory, and a look-up would cost as much.)
    constexpr bool folded = O::haslookup && anywhere && F.anycase == 0 && F.barelf && !loosely;
    const V lf = O::row(l.rows[Look::Lf]);
    V firsts[n];  // bytes that are a first byte
    V ends[n];    // bare line feeds, a Ctrl-Z
    [[maybe_unused]] V zs[n];      // a Ctrl-Z
    [[maybe_unused]] V starts[n];  // bytes behind a line feed
    V any;
    for (int i = 0; i < n; i++) {
      const char* q = p + i * O::width;
      V cur = O::load(q);
      if constexpr (F.lines || !anywhere) starts[i] = O::eq(O::load(q - 1), lf);
      V found;
      if constexpr (folded) {
        // firsts: the first byte or a Ctrl-Z; ends: the bare line feeds
        // alone, until a Ctrl-Z is told apart.
        ends[i] = isbare<O>(l, O::load(q - 1), cur);
        firsts[i] = O::eq(O::lookup(O::row(l.rows[Look::FirstOrZ]), cur), cur);
        found = O::either(firsts[i], ends[i]);
      } else {
        firsts[i] = isanyfirst<F, O>(l, cur, lowered<F, O>(l, cur),
                                     std::make_integer_sequence<int, F.firsts - 1>());
        zs[i] = O::eq(cur, O::row(l.rows[Look::Z]));
        ends[i] = isend<F, O>(l, O::load(q - 1), cur);
        V first = anywhere ? firsts[i] : O::both(starts[i], firsts[i]);
        found = O::either(first, loosely ? zs[i] : ends[i]);
      }
      any = i == 0 ? found : O::either(any, found);
    }
    if constexpr (F.lines) afterlf = O::bits(starts);
    if (O::none(any)) {
      if constexpr (F.loose) loose = 0;
      return 0;
    }
    if constexpr (folded) {
      V either = firsts[0];
      for (int i = 1; i < n; i++) either = O::either(either, firsts[i]);
      if (O::none(either)) {
        if constexpr (F.loose) loose = 0;
        return O::bits(ends);
      }
      // A line that begins with a Ctrl-Z is taken as one that begins with
      // the first byte: it is a mark and a loose mark either way.
      for (int i = 0; i < n; i++) {
        zs[i] = O::eq(O::load(p + i * O::width), O::row(l.rows[Look::Z]));
        ends[i] = O::either(zs[i], ends[i]);
      }
    }
    V lines[n];  // lines that begin with a first byte
    for (int i = 0; i < n; i++) {
      const char* q = p + i * O::width;
      if constexpr (!F.lines && anywhere) starts[i] = O::eq(O::load(q - 1), lf);
      lines[i] = O::both(starts[i], firsts[i]);
    }
    if constexpr (F.loose) {
      V loosev[n];  // the loose marks
      for (int i = 0; i < n; i++) loosev[i] = O::either(lines[i], zs[i]);
      loose = O::bits(loosev);
    }
    V marks[n];
    for (int i = 0; i < n; i++) {
      const char* q = p + i * O::width;
      V has = lines[i];
      if constexpr (F.further == 1 && F.firsts == 1) {
        has = O::both(has, hasfurther<F, O, 0>(l, q));
      } else if constexpr (F.further != 0) {
        // Each line with the byte further on of the first byte it begins
        // with, where that has one.
        V cur = O::load(q);
        has = O::both(has, okanyfurther<F, O>(l, q, cur, lowered<F, O>(l, cur),
                                              std::make_integer_sequence<int, F.firsts - 1>()));
      }
      if constexpr (F.behind) has = O::both(has, hasbehind<O>(l, q));
      marks[i] = O::either(has, ends[i]);
    }
    return O::bits(marks);
  }
}

// findmark()'s look at the block at b: whether it has a mark sought,
// which `found` then is, where the marks of the block are kept.
template <MarkForm F, class O, bool loosely>
[[gnu::always_inline]] inline bool lookat(Look& l, const char* b, const char*& found) {
  std::uint64_t afterlf = 0, loose = 0;
  std::uint64_t bits = lookblock<F, O, loosely>(l, b, afterlf, loose);
  if constexpr (F.lines) {
    l.lines += std::uint64_t(__builtin_popcountll(afterlf));
    l.counted = b + 63;
  }
  if (std::uint64_t sought = loosely ? loose : bits) {
    l.block = b;
    l.blockend = b + 64;
    l.bits = bits;
    if constexpr (F.loose) l.loosebits = loose;
    if constexpr (F.lines) l.afterlf = afterlf;
    found = b + __builtin_ctzll(sought);
    return true;
  }
  return false;
}

// The first mark in [p, e), or e, where no mark is left of the block
// looked at last in front of p: whole blocks while all that their look
// reads is in the window, then a byte at a time. p lies behind the first
// byte of all, which has no byte in front of it to be loaded (the Scanner
// looks at it alone). With F.lines, the line feeds of each block are
// counted as it is looked at (those in front of p that no block held
// first). With `loosely` (and F.loose), the first loose mark; with
// F.loose, both kinds of marks of the block it stops in are kept. Inline
// where code compiled for the same instructions calls it as it stands
// (Scanner::nextavx2); the scanner's pointer calls it out of line.
template <MarkForm F, class O, bool loosely = false>
[[gnu::always_inline]] inline const char* findmark(Look& l, const char* p) {
  static_assert(!loosely || F.loose);
  if constexpr (F.lines) {
    if (std::uintptr_t(p) < l.blocksbelow)
      for (; l.counted < p - 1; l.counted++) l.lines += *l.counted == '\n';
  }
  const char* found = nullptr;
  // Two blocks a round, so that the loop's own steps are taken once for
  // both; but one in the whole look where bare line feeds are marks:
  // there nearly every block has a mark, and the round's longer way out
  // costs more than it saves.
  constexpr bool pairs = F.rare || loosely || !F.barelf;
  for (; pairs && std::uintptr_t(p) + 64 < l.blocksbelow; p += 128) {
    if (lookat<F, O, loosely>(l, p, found)) return found;
    if (lookat<F, O, loosely>(l, p + 64, found)) return found;
  }
  for (; !pairs && std::uintptr_t(p) + 64 < l.blocksbelow; p += 64)
    if (lookat<F, O, loosely>(l, p, found)) return found;
  if (std::uintptr_t(p) < l.blocksbelow) {
    if (lookat<F, O, loosely>(l, p, found)) return found;
    p += 64;
  }
  return findmarkbytes<F, loosely>(l, p);
}
