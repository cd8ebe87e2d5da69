// The scanner: the bytes of a window that may need a look, 64 at a time
// with the widest vector instructions the processor has.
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

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#define TINTLIST_SCAN_X86 1
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#define TINTLIST_SCAN_NEON 1
#endif

// The byte that ends input: the old end-of-file mark, Ctrl-Z. Nothing
// behind it is input.
inline constexpr char ctrlzbyte = '\x1a';

// Whether `text`, the bytes of a line in front of its line feed (or in
// front of where a piece of it ends), ends in a carriage return. In front
// of a line feed, where line ends are CR LF, it belongs to the line end.
inline bool endsincr(std::string_view text) { return !text.empty() && text.back() == '\r'; }

// The first line feed or Ctrl-Z in [p, e), or null: where a line ends.
// Most lines are short: the first sixteen bytes are looked at apart.
inline const char* findend(const char* p, const char* e) {
#if defined(TINTLIST_SCAN_X86)
  const __m128i nl = _mm_set1_epi8('\n'), z = _mm_set1_epi8(ctrlzbyte);
  for (; e - p >= 16; p += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (int bits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, nl), _mm_cmpeq_epi8(v, z))))
      return p + __builtin_ctz(unsigned(bits));
  }
#elif defined(TINTLIST_SCAN_NEON)
  const uint8x16_t nl = vdupq_n_u8('\n'), z = vdupq_n_u8(ctrlzbyte);
  for (; e - p >= 16; p += 16) {
    uint8x16_t v = vld1q_u8(reinterpret_cast<const std::uint8_t*>(p));
    uint8x16_t hit = vorrq_u8(vceqq_u8(v, nl), vceqq_u8(v, z));
    // Four bits for each byte, in the order of the bytes.
    std::uint64_t nibbles =
        vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(hit), 4)), 0);
    if (nibbles) return p + (__builtin_ctzll(nibbles) >> 2);
  }
#endif
  for (; p < e; p++)
    if (*p == '\n' || *p == ctrlzbyte) return p;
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
  unsigned anycasefirst = 0;  // bit i: first byte i, a small letter, in either letter case
};

// A byte in either letter case, as `anycase` compares it: setting bit 5
// makes a letter and its capital that (small) letter and changes no other
// byte into a letter, so a small letter compared so finds both.
constexpr char caseless(char c) { return char(c | 0x20); }

// Marks of the lines that begin with one of `bytes` (one to four of them).
inline Marks linesbeginning(const char* start, std::string_view bytes, bool barelf = false) {
  Marks m{start, int(bytes.size() < 4 ? bytes.size() : 4), {}, {}, false, 0, {}, barelf};
  for (std::size_t i = 0; i < 4; i++) m.first[i] = bytes[i < bytes.size() ? i : 0];
  return m;
}

// Whether the byte `at` bytes on from q, in [m.start, e), is `want`, or
// lies too near the window's end to tell.
inline bool hasbyte(const char* q, std::size_t at, const char* e, char want, bool anycase = false) {
  return q + at >= e || (anycase ? caseless(q[at]) : q[at]) == want;
}

// The definition of a mark, a byte at a time: whether q, in [m.start, e),
// is one. Without `anycase` it takes no first byte in either letter case,
// for marks that have none, with no test of it.
template <bool anycase = true>
[[gnu::always_inline]] inline bool ismark(const Marks& m, const char* q, const char* e) {
  if (*q == ctrlzbyte) return true;
  bool linestart = q == m.start || q[-1] == '\n';
  if (linestart && (!m.checkbehind || hasbyte(q, m.behindat, e, m.behind[0]) ||
                    hasbyte(q, m.behindat, e, m.behind[1])))
    for (int i = 0; i < m.firstcount; i++)
      if ((anycase && m.anycasefirst >> i & 1 ? caseless(*q) : *q) == m.first[i] &&
          (m.further[i].offset == 0 ||
           hasbyte(q, m.further[i].offset, e, m.further[i].byte, m.further[i].anycase)))
        return true;
  return m.barelf && *q == '\n' && !endsincr({m.start, std::size_t(q - m.start)});
}

// The form of a pass's marks, fixed when the pass is compiled, so that the
// look tests none of it as it goes: how many first bytes, which of them
// may have a byte further on, whether there are bytes behind a pattern,
// whether bare line feeds are marks, which first bytes are letters in
// either letter case, and whether lines that begin with a first byte are
// rare. Where they are, a block without one is passed
// before any byte further on is loaded; where most blocks have one, that
// test would cost more than it saves, as it would go either way at random.
// With `lines`, the look also counts the line feeds it passes, for the
// number of the line a mark is in (Scanner::linesbefore). With `loose`, it
// also gives the loose marks of each block it looks at (loosemarks), so
// that a pass can go from the one to the other without looking again.
// With `distinct`, no byte is two of the first bytes, so that a line
// begins with one at most and the look takes the byte further on of that
// one alone; `exactfurther` tells the bytes further on that are never in
// either letter case, which the look compares as they stand.
struct MarkForm {
  int firsts;
  unsigned further;  // bit i: first byte i may have a byte further on
  bool behind;
  bool barelf;
  bool rare;
  bool lines = false;
  unsigned anycase = 0;  // bit i: first byte i is compared in either letter case
  bool loose = false;
  bool distinct = false;
  unsigned exactfurther = 0;  // bit i: first byte i's byte further on is compared as it stands
};

// The loose marks of `m`: the lines that begin with one of its first
// bytes, whatever follows, and a Ctrl-Z; no bare line feed. Every mark but
// a bare line feed is one of them. (Of the marks of the headers sought:
// every header, which ends a section that goes.)
constexpr Marks loosemarks(Marks m) {
  for (ByteAt& b : m.further) b = {0, 0, false};
  m.checkbehind = false;
  m.barelf = false;
  return m;
}

// Their form, in a look of form F.
constexpr MarkForm looseform(MarkForm f) {
  return {f.firsts, 0, false, false, f.rare, f.lines, f.anycase, false};
}

// Whether byte c is first byte i of marks `m`, as the marks compare it.
constexpr bool isfirstbyte(const Marks& m, int i, char c) {
  return (m.anycasefirst >> i & 1 ? caseless(c) : c) == m.first[i];
}

// Whether marks `m` have form `f` (a first byte that may have a byte
// further on may also have none).
constexpr bool hasform(const Marks& m, MarkForm f) {
  for (int i = 0; i < m.firstcount; i++) {
    if (m.further[i].offset != 0 && !(f.further >> i & 1)) return false;
    if (m.further[i].offset != 0 && m.further[i].anycase && f.exactfurther >> i & 1) return false;
  }
  if (f.distinct) {
    for (int b = 0; b < 256; b++) {
      int is = 0;
      for (int i = 0; i < m.firstcount; i++) is += isfirstbyte(m, i, char(b));
      if (is > 1) return false;
    }
  }
  return m.firstcount == f.firsts && f.further >> f.firsts == 0 && m.checkbehind == f.behind &&
         m.barelf == f.barelf && m.anycasefirst == f.anycase;
}

// The vector instructions a scanner looks with: none (a byte at a time),
// SSE2 or AVX2 on x86-64, NEON on arm64.
enum class Simd { None, Sse2, Avx2, Neon };

// Those that this build has code for.
#if defined(TINTLIST_SCAN_X86)
inline constexpr Simd builtsimd[] = {Simd::None, Simd::Sse2, Simd::Avx2};
#elif defined(TINTLIST_SCAN_NEON)
inline constexpr Simd builtsimd[] = {Simd::None, Simd::Neon};
#else
inline constexpr Simd builtsimd[] = {Simd::None};
#endif

// Whether the processor has the instructions of `s`, which this build has
// code for.
bool hassimd(Simd s);

// The widest that this build has code for and the processor has, found
// once at start-up.
extern const Simd widestsimd;

// What the look at a block of 64 bytes needs, and the marks that are left
// of the block it looked at last.
struct Look {
  // The bytes the look compares with, each 32 times over: a line feed, a
  // carriage return, a Ctrl-Z, the bit that makes a byte compare in
  // either letter case, the first bytes, their bytes further on and the
  // bits that make those compare in either letter case, the bytes behind;
  // and a table that a vector looks its bytes up in, by their last four
  // bits, to tell a lone first byte or a Ctrl-Z with one compare (16
  // bytes, twice over: see FirstOrZ).
  enum Row {
    Lf,
    Cr,
    Z,
    Caseless,
    First,
    Further = First + 4,
    Anycase = Further + 4,
    Behind = Anycase + 4,
    FirstOrZ = Behind + 2,
    Rows,
  };
  Marks marks;
  const char* end;
  // A block whose look reads only bytes of the window starts below this
  // address, worked out once rather than at every block: a number, 0 in a
  // window too short for any.
  std::uintptr_t blocksbelow;
  const char* block;    // the block looked at last...
  const char* blockend;
  std::uint64_t bits;   // ...and its marks left, a bit for each byte
  // With MarkForm::loose: the loose marks of that block (of `marks`,
  // looked for in their loose form).
  std::uint64_t loosebits;
  // With MarkForm::lines: the line feeds in [marks.start, counted), and
  // those of the block looked at last, a bit for each byte that follows
  // one (bit i: a line feed at block - 1 + i).
  std::uint64_t lines;
  const char* counted;
  std::uint64_t afterlf;
  alignas(32) unsigned char rows[Rows][32];
};

// Whether the line that starts at q, in [m.start, e), is marked, for
// marks of form F.
template <MarkForm F, int J = 0>
bool linemarked(const Marks& m, const char* q, const char* e) {
  if constexpr (J == 0 && F.behind) {
    if (!hasbyte(q, m.behindat, e, m.behind[0]) && !hasbyte(q, m.behindat, e, m.behind[1]))
      return false;
  }
  if constexpr (J == F.firsts) {
    return false;
  } else {
    const ByteAt& b = m.further[J];
    if ((F.anycase >> J & 1 ? caseless(*q) : *q) == m.first[J] &&
        (!(F.further >> J & 1) || b.offset == 0 || hasbyte(q, b.offset, e, b.byte, b.anycase)))
      return true;
    return linemarked<F, J + 1>(m, q, e);
  }
}

// The next mark from p on, a byte at a time: only a line start, a line
// feed and a Ctrl-Z may be one. With `loosely`, the next loose mark: the
// loose form takes no byte further on, no byte behind and no bare line
// feed. Out of line: the look at blocks calls it for the last bytes of
// the window, and so has none of it to set up at every call.
template <MarkForm F, bool loosely = false>
[[gnu::noinline]] const char* findmarkbytes(Look& l, const char* p) {
  static_assert(!loosely || F.loose);
  constexpr MarkForm G = loosely ? looseform(F) : F;
  const Marks& m = l.marks;
  const char* const e = l.end;
  if (p < e && (p == m.start || p[-1] == '\n') && linemarked<G>(m, p, e)) return p;
  for (; p < e; p++) {
    if (*p == ctrlzbyte) return p;
    if (*p != '\n') continue;
    if (G.barelf && !endsincr({m.start, std::size_t(p - m.start)})) return p;
    if (p + 1 < e && linemarked<G>(m, p + 1, e)) return p + 1;
  }
  return e;
}

// The vector operations that the look is written in, one set for each
// kind of vector instructions.
#if defined(TINTLIST_SCAN_X86)
struct Sse2 {
  using V = __m128i;
  static constexpr int width = 16;
  static constexpr bool haslookup = false;  // a byte shuffle takes SSSE3
  static V load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static V row(const unsigned char* r) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(r));
  }
  static V eq(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  static V both(V a, V b) { return _mm_and_si128(a, b); }
  static V either(V a, V b) { return _mm_or_si128(a, b); }
  static V butnot(V a, V b) { return _mm_andnot_si128(b, a); }
  // b where m is set, else a, which is clear wherever m is set.
  static V where(V m, V b, V a) { return _mm_or_si128(_mm_and_si128(m, b), a); }
  static bool none(V a) { return _mm_movemask_epi8(a) == 0; }
  static std::uint64_t bits(const V* v) {
    return std::uint64_t(unsigned(_mm_movemask_epi8(v[0]))) |
           std::uint64_t(unsigned(_mm_movemask_epi8(v[1]))) << 16 |
           std::uint64_t(unsigned(_mm_movemask_epi8(v[2]))) << 32 |
           std::uint64_t(unsigned(_mm_movemask_epi8(v[3]))) << 48;
  }
};
#elif defined(TINTLIST_SCAN_NEON)
struct Neon {
  using V = uint8x16_t;
  static constexpr int width = 16;
  static constexpr bool haslookup = false;
  static V load(const void* p) { return vld1q_u8(static_cast<const std::uint8_t*>(p)); }
  static V row(const unsigned char* r) { return vld1q_u8(r); }
  static V eq(V a, V b) { return vceqq_u8(a, b); }
  static V both(V a, V b) { return vandq_u8(a, b); }
  static V either(V a, V b) { return vorrq_u8(a, b); }
  static V butnot(V a, V b) { return vbicq_u8(a, b); }
  // b where m is set, else a, which is clear wherever m is set.
  static V where(V m, V b, V a) { return vbslq_u8(m, b, a); }
  static bool none(V a) { return vmaxvq_u8(a) == 0; }
  // A bit for each byte: each byte keeps the bit of its place in eight,
  // and three pairwise additions gather the 64 bytes' bits into eight bytes.
  static std::uint64_t bits(const V* v) {
    static constexpr std::uint8_t place[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                               1, 2, 4, 8, 16, 32, 64, 128};
    const V m = vld1q_u8(place);
    V a = vpaddq_u8(vandq_u8(v[0], m), vandq_u8(v[1], m));
    V b = vpaddq_u8(vandq_u8(v[2], m), vandq_u8(v[3], m));
    a = vpaddq_u8(a, b);
    a = vpaddq_u8(a, a);
    return vgetq_lane_u64(vreinterpretq_u64_u8(a), 0);
  }
};
#endif

// The look itself, once for the vector instructions every processor of
// its kind has...
#if defined(TINTLIST_SCAN_X86) || defined(TINTLIST_SCAN_NEON)
namespace scanwide {
#include "core/scanlook.h"
}  // namespace scanwide
#endif

// ...and once more, on x86-64, compiled for AVX2 (with the POPCNT that
// every processor with AVX2 has), for the processors that have it.
#if defined(TINTLIST_SCAN_X86)
// Between these, every function is compiled for AVX2 (and POPCNT).
#if defined(__clang__)
#define TINTLIST_AVX2_BEGIN \
  _Pragma("clang attribute push(__attribute__((target(\"avx2,popcnt\"))), apply_to = function)")
#define TINTLIST_AVX2_END _Pragma("clang attribute pop")
#else
#define TINTLIST_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,popcnt\")")
#define TINTLIST_AVX2_END _Pragma("GCC pop_options")
#endif
TINTLIST_AVX2_BEGIN
struct Avx2 {
  using V = __m256i;
  static constexpr int width = 32;
  // lookup(t, a): each byte of a that is below 0x80 as the byte of t (of
  // its half of 16 bytes) at its last four bits, any other as 0.
  static constexpr bool haslookup = true;
  static V lookup(V t, V a) { return _mm256_shuffle_epi8(t, a); }
  static V load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  static V row(const unsigned char* r) { return load(r); }
  static V eq(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
  static V both(V a, V b) { return _mm256_and_si256(a, b); }
  static V either(V a, V b) { return _mm256_or_si256(a, b); }
  static V butnot(V a, V b) { return _mm256_andnot_si256(b, a); }
  // b where m is set, else a, which is clear wherever m is set.
  static V where(V m, V b, V a) { return _mm256_blendv_epi8(a, b, m); }
  static bool none(V a) { return _mm256_testz_si256(a, a); }
  static std::uint64_t bits(const V* v) {
    return std::uint64_t(unsigned(_mm256_movemask_epi8(v[0]))) |
           std::uint64_t(unsigned(_mm256_movemask_epi8(v[1]))) << 32;
  }
};
namespace scanavx2 {
#include "core/scanlook.h"
}  // namespace scanavx2
TINTLIST_AVX2_END
#endif

// Finds the marks of [m.start, e) in order, for marks of form F, with the
// vector instructions `simd` (which the processor must have). It keeps the
// marks of the last block it looked at, as marks come close together where
// they come often.
template <MarkForm F>
class Scanner {
  static_assert(F.firsts >= 1 && F.firsts <= 4);

 public:
  Scanner(const Marks& m, const char* e, Simd simd = widestsimd) {
    Look& l = look_;
    l.marks = m;
    l.end = e;
    l.block = l.blockend = m.start;
    l.bits = 0;
    l.lines = l.afterlf = 0;
    l.counted = m.start;
    row(Look::Lf, '\n');
    row(Look::Z, ctrlzbyte);
    if constexpr (F.barelf) row(Look::Cr, '\r');
    if constexpr (F.loose) l.loosebits = 0;
    if constexpr (F.anycase != 0) row(Look::Caseless, 0x20);
    std::size_t far = 0;
    for (int i = 0; i < F.firsts; i++) {
      row(Look::First + i, m.first[i]);
      if (F.further >> i & 1) {
        // A first byte without a byte further on has itself there, in
        // either letter case where it is compared so.
        const ByteAt& b = m.further[i];
        row(Look::Further + i, b.offset ? b.byte : m.first[i]);
        row(Look::Anycase + i, (b.offset ? b.anycase : (F.anycase >> i & 1) != 0) ? 0x20 : 0);
        if (b.offset > far) far = b.offset;
      }
    }
    if constexpr (F.behind) {
      row(Look::Behind, m.behind[0]);
      row(Look::Behind + 1, m.behind[1]);
      if (m.behindat > far) far = m.behindat;
    }
    const std::ptrdiff_t span = std::ptrdiff_t(64 + far);  // the bytes a block's look reads
    l.blocksbelow = e - m.start >= span ? std::uintptr_t(e) - std::uintptr_t(span) + 1 : 0;
    // A lone first byte, compared as it stands, and a Ctrl-Z are told in
    // one look-up (where the vectors have one and bare line feeds are
    // marks): each is the byte of the table at its last four bits, where
    // every other byte has a byte with other last four bits. A first byte
    // that has a Ctrl-Z's last four bits, or is not below 0x80, cannot
    // share it, and is looked for with compares alone.
    if constexpr (F.firsts == 1 && F.anycase == 0 && F.barelf) {
      static constexpr auto others = [] {
        std::array<unsigned char, 32> t{};
        for (int i = 0; i < 32; i++) t[i] = static_cast<unsigned char>((i & 15) ^ 1);
        return t;
      }();
      const auto first = static_cast<unsigned char>(m.first[0]);
      const auto z = static_cast<unsigned char>(ctrlzbyte);
      unsigned char* t = l.rows[Look::FirstOrZ];
      std::memcpy(t, others.data(), others.size());
      t[z & 15] = t[16 + (z & 15)] = z;
      t[first & 15] = t[16 + (first & 15)] = first;
#if defined(TINTLIST_SCAN_X86)
      if (simd == Simd::Avx2 && (first >= 0x80 || (first & 15) == (z & 15))) simd = Simd::Sse2;
#endif
    }
    // The first byte of all has no byte in front of it for the look to
    // load: it is looked at here, alone, as a block of its own.
    if (m.start < e) {
      l.blockend = m.start + 1;
      const bool z = *m.start == ctrlzbyte;
      l.bits = z || linemarked<F>(m, m.start, e) || (F.barelf && *m.start == '\n');
      if constexpr (F.loose) l.loosebits = z || linemarked<looseform(F)>(m, m.start, e);
    }
    simd_ = simd;
    switch (simd) {
#if defined(TINTLIST_SCAN_X86)
      case Simd::Avx2:
        find_ = &scanavx2::findmark<F, Avx2>;
        if constexpr (F.loose) findloose_ = &scanavx2::findmark<F, Avx2, true>;
        break;
      case Simd::Sse2:
        find_ = &scanwide::findmark<F, Sse2>;
        if constexpr (F.loose) findloose_ = &scanwide::findmark<F, Sse2, true>;
        break;
#elif defined(TINTLIST_SCAN_NEON)
      case Simd::Neon:
        find_ = &scanwide::findmark<F, Neon>;
        if constexpr (F.loose) findloose_ = &scanwide::findmark<F, Neon, true>;
        break;
#endif
      default:
        find_ = &findmarkbytes<F>;
        if constexpr (F.loose) findloose_ = &findmarkbytes<F, true>;
    }
  }

  // The first mark in [p, e), or e; p lies in [m.start, e]. Inline in the
  // loop of each pass, which calls it for every mark: the marks left of the
  // block looked at last are taken here, the next block with marks is
  // looked for out of line.
  [[gnu::always_inline]] const char* next(const char* p) {
    if (p < look_.blockend) {
      if (std::uint64_t left = look_.bits >> (p - look_.block)) return p + __builtin_ctzll(left);
      p = look_.blockend;
    }
    return find_(look_, p);
  }

  // With F.loose: the first loose mark in [p, e), or e, as next() finds
  // the first mark. The look at a block gives both, so the one follows
  // the other in a block without a look again.
  [[gnu::always_inline]] const char* nextloose(const char* p) {
    static_assert(F.loose, "a look that gives the loose marks");
    if (p < look_.blockend) {
      if (std::uint64_t left = look_.loosebits >> (p - look_.block))
        return p + __builtin_ctzll(left);
      p = look_.blockend;
    }
    return findloose_(look_, p);
  }

  // The vector instructions it looks with.
  Simd simd() const { return simd_; }

#if defined(TINTLIST_SCAN_X86)
  // next(), or with `loosely` nextloose(), where the scanner looks with
  // AVX2 (simd() tells): the look is called as it stands, not through a
  // pointer, inline in a loop compiled for AVX2.
  template <bool loosely = false>
  [[gnu::always_inline, gnu::target("avx2,popcnt")]] const char* nextavx2(const char* p) {
    static_assert(!loosely || F.loose, "a look that gives the loose marks");
    if (p < look_.blockend) {
      if (std::uint64_t left = (loosely ? look_.loosebits : look_.bits) >> (p - look_.block))
        return p + __builtin_ctzll(left);
      p = look_.blockend;
    }
    return scanavx2::findmark<F, Avx2, loosely>(look_, p);
  }
#endif

  // With F.loose: whether q, a loose mark that nextloose() returned last,
  // is a mark: from the block's look where it found q, else by the
  // definition.
  [[gnu::always_inline]] bool marked(const char* q) const {
    static_assert(F.loose, "a look that gives the loose marks");
    if (q < look_.blockend) return look_.bits >> (q - look_.block) & 1;
    return ismark<F.anycase != 0>(look_.marks, q, look_.end);
  }

  // With F.lines: the line feeds in [m.start, q), where q is what next()
  // returned last. The look counted those of the blocks it looked at; the
  // few bytes it looked at one by one, near the window's end, are counted
  // here.
  std::uint64_t linesbefore(const char* q) {
    static_assert(F.lines, "a look that counts the line feeds");
    Look& l = look_;
    if (q < l.counted)  // in the block looked at last, whose line feeds are counted
      return l.lines - std::uint64_t(__builtin_popcountll(l.afterlf >> (q - l.block + 1)));
    for (; l.counted < q; l.counted++) l.lines += *l.counted == '\n';
    return l.lines;
  }

 private:
  void row(int r, char c) { std::memset(look_.rows[r], static_cast<unsigned char>(c), 32); }
  Look look_;
  const char* (*find_)(Look&, const char*);
  const char* (*findloose_)(Look&, const char*) = nullptr;
  Simd simd_;
};

#endif
