// The scanner: the bytes of a window that may need a look, sixteen at a
// time where the processor can.
//
// A mark is a byte where a line starts (the first byte of the window, or
// one behind a line feed) that is one of a few first bytes and has that
// first byte's byte further on, where it has one, and one of two bytes
// behind a sought pattern, where the marks ask for them (a byte that lies
// too near the window's end to tell counts as there); or, where bare line
// feeds are marks, a line feed without a carriage return in front of it;
// or a Ctrl-Z, where input ends. Every mark is so a line start, a bare line
// feed or the end of input, and everything between two marks is passed as
// it stands: the one look at each byte finds all three.
#ifndef TINTLIST_CORE_SCAN_H
#define TINTLIST_CORE_SCAN_H

#include <cstddef>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
inline constexpr bool widescan = true;
#else
inline constexpr bool widescan = false;
#endif

// The byte that ends input: the old end-of-file mark, Ctrl-Z. Nothing
// behind it is input.
inline constexpr char endmark = '\x1a';

// The first line feed or Ctrl-Z in [p, e), or null: where a line ends.
// Most lines are short: the first sixteen bytes are looked at apart.
inline const char* findend(const char* p, const char* e) {
#ifdef __SSE2__
  const __m128i nl = _mm_set1_epi8('\n'), z = _mm_set1_epi8(endmark);
  for (; e - p >= 16; p += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (int bits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, nl), _mm_cmpeq_epi8(v, z))))
      return p + __builtin_ctz(unsigned(bits));
  }
#endif
  for (; p < e; p++)
    if (*p == '\n' || *p == endmark) return p;
  return nullptr;
}

// A byte that a marked line has further on: at `offset` from its start
// (none at 0), `byte`; with `anycase`, the letter `byte` (a small one) in
// either letter case.
struct ByteAt {
  std::size_t offset;
  char byte;
  bool anycase;
};

struct Marks {
  const char* start;     // a line starts here: where the window's look begins
  int firstcount;        // a marked line begins with one of the first firstcount...
  char first[4];         // ...of these bytes...
  ByteAt further[4];     // ...and has that first byte's byte further on
  bool checkbehind;      // with checkbehind, it also has...
  std::size_t behindat;  // ...at this offset, behind a sought pattern...
  char behind[2];        // ...one of these bytes
  bool barelf;           // a line feed without a carriage return in front is a mark
};

// Marks of the lines that begin with one of `bytes` (one to four of them).
inline Marks linesbeginning(const char* start, std::string_view bytes, bool barelf = false) {
  Marks m{start, int(bytes.size() < 4 ? bytes.size() : 4), {}, {}, false, 0, {}, barelf};
  for (std::size_t i = 0; i < 4; i++) m.first[i] = bytes[i < bytes.size() ? i : 0];
  return m;
}

// A byte in either letter case, as `anycase` compares it: setting bit 5
// makes a letter and its capital that (small) letter and changes no other
// byte into a letter, so a small letter compared so finds both.
constexpr char caseless(char c) { return char(c | 0x20); }

// Whether the byte `at` bytes on from q, in [m.start, e), is `want`, or
// lies too near the window's end to tell.
inline bool hasbyte(const char* q, std::size_t at, const char* e, char want, bool anycase = false) {
  return q + at >= e || (anycase ? caseless(q[at]) : q[at]) == want;
}

// The definition of a mark, a byte at a time: whether q, in [m.start, e),
// is one.
inline bool ismark(const Marks& m, const char* q, const char* e) {
  if (*q == endmark) return true;
  bool linestart = q == m.start || q[-1] == '\n';
  if (linestart && (!m.checkbehind || hasbyte(q, m.behindat, e, m.behind[0]) ||
                    hasbyte(q, m.behindat, e, m.behind[1])))
    for (int i = 0; i < m.firstcount; i++)
      if (*q == m.first[i] &&
          (m.further[i].offset == 0 ||
           hasbyte(q, m.further[i].offset, e, m.further[i].byte, m.further[i].anycase)))
        return true;
  return m.barelf && *q == '\n' && (q == m.start || q[-1] != '\r');
}

// Finds the marks of [m.start, e) in order: sixteen bytes at a look, two
// looks at a time, when `Wide`, one byte at a time otherwise. It keeps the
// marks of the last blocks it looked at, as marks come close together
// where they come often.
template <bool Wide = widescan>
class Scanner {
 public:
  Scanner(const Marks& m, const char* e) : m_(m), e_(e) {
#ifdef __SSE2__
    if constexpr (Wide) {
      nl_ = _mm_set1_epi8('\n');
      cr_ = _mm_set1_epi8('\r');
      z_ = _mm_set1_epi8(endmark);
      behind_[0] = _mm_set1_epi8(m.behind[0]);
      behind_[1] = _mm_set1_epi8(m.behind[1]);
      std::size_t far = m.checkbehind ? m.behindat : 0;
      for (int i = 0; i < 4; i++) {
        first_[i] = _mm_set1_epi8(m.first[i]);
        further_[i] = _mm_set1_epi8(m.further[i].byte);
        anycase_[i] = _mm_set1_epi8(m.further[i].anycase ? 0x20 : 0);
        if (i < m.firstcount && m.further[i].offset > far) far = m.further[i].offset;
      }
      span_ = std::ptrdiff_t(16 + far);
    }
#endif
  }

  // The first mark in [p, e), or e; p lies in [m.start, e]. Inline in the
  // loop of each pass, which calls it for every mark.
  [[gnu::always_inline]] const char* next(const char* p) {
#ifdef __SSE2__
    if constexpr (Wide) {
      // A block is looked at with the byte in front of it: the first byte
      // of all has none, and is looked at alone.
      if (p == m_.start && p < e_) {
        if (ismark(m_, p, e_)) return p;
        p++;
      }
      if (block_ && p >= block_ && p < block_ + blocklen_) {
        // The marks of the blocks looked at last, at p and after.
        unsigned left = bits_ & (~0u << (p - block_));
        if (left) return block_ + __builtin_ctz(left);
        p = block_ + blocklen_;
      }
      // Two whole blocks at a time, while the bytes further on of both are
      // in the window; then one.
      while (e_ - p >= span_ + 16) {
        if (unsigned bits = look(p) | look(p + 16) << 16) {
          block_ = p;
          blocklen_ = 32;
          bits_ = bits;
          return p + __builtin_ctz(bits);
        }
        p += 32;
      }
      block_ = nullptr;
      if (e_ - p >= span_) {
        if (unsigned bits = look(p)) {
          block_ = p;
          blocklen_ = 16;
          bits_ = bits;
          return p + __builtin_ctz(bits);
        }
        p += 16;
      }
    }
#endif
    for (; p < e_; p++)
      if (ismark(m_, p, e_)) return p;
    return e_;
  }

 private:
#ifdef __SSE2__
  // The marks of the sixteen bytes at p, as bits.
  unsigned look(const char* p) const {
    __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
    __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i first = _mm_setzero_si128();
    if (m_.firstcount == 1) {
      // One first byte, which begins few lines of most blocks: its bytes
      // further on and behind are looked at only where one does.
      __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(prev, nl_), _mm_cmpeq_epi8(cur, first_[0]));
      if (_mm_movemask_epi8(hit)) hit = _mm_and_si128(hit, hasfurther(p, 0));
      return ends(prev, cur, hit);
    }
    for (int i = 0; i < m_.firstcount; i++) {
      __m128i is = _mm_cmpeq_epi8(cur, first_[i]);
      if (std::size_t at = m_.further[i].offset) {
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        is = _mm_and_si128(is, _mm_cmpeq_epi8(_mm_or_si128(b, anycase_[i]), further_[i]));
      }
      first = _mm_or_si128(first, is);
    }
    __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(prev, nl_), first);
    if (m_.checkbehind) hit = _mm_and_si128(hit, behinds(p));
    return ends(prev, cur, hit);
  }

  // Where the block at p has a byte behind.
  __m128i behinds(const char* p) const {
    __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m_.behindat));
    return _mm_or_si128(_mm_cmpeq_epi8(at, behind_[0]), _mm_cmpeq_epi8(at, behind_[1]));
  }

  // Where the block at p has the byte further on of first byte i, and a
  // byte behind.
  __m128i hasfurther(const char* p, int i) const {
    __m128i ok = _mm_set1_epi8(-1);
    if (std::size_t at = m_.further[i].offset) {
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      ok = _mm_cmpeq_epi8(_mm_or_si128(b, anycase_[i]), further_[i]);
    }
    return m_.checkbehind ? _mm_and_si128(ok, behinds(p)) : ok;
  }

  // The marks of lines `hit`, with the bare line feeds and the Ctrl-Z of
  // the block.
  unsigned ends(__m128i prev, __m128i cur, __m128i hit) const {
    if (m_.barelf)
      hit = _mm_or_si128(hit, _mm_andnot_si128(_mm_cmpeq_epi8(prev, cr_), _mm_cmpeq_epi8(cur, nl_)));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(cur, z_));
    return unsigned(_mm_movemask_epi8(hit));
  }
  __m128i nl_, cr_, z_, behind_[2], first_[4], further_[4], anycase_[4];
  std::ptrdiff_t span_ = 16;  // bytes a look reads: a whole block and what lies further on
  const char* block_ = nullptr;  // the blocks looked at last: blocklen_ bytes
  std::ptrdiff_t blocklen_ = 0;
  unsigned bits_ = 0;
#endif
  Marks m_;
  const char* e_;
};

#endif
