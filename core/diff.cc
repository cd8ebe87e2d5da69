#include "core/diff.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/platform.h"

#if defined(__SSE2__)
#include <immintrin.h>
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace {

// The records of the store, one for each run of lines of a hunk.
enum Kind : char {
  Context = 'c',  // whole lines of both texts: a Span
  Removed = 'r',  // lines of the file: a Span, the last one perhaps without a line end
  Added = 'a',    // one line of the output: its pieces and its own text
};

// A record's head: its kind, and for a run of lines its place; for an
// added line the number of its pieces and the length of its text, which
// follow, and whether it has no line end.
struct Record {
  std::uint64_t kind, noeol, pieces, off, len, text;  // whole words: no padding
};

// How many line feeds [p, p + n) holds, 16 bytes at a time where the
// processor has vectors.
std::uint64_t countlf(const char* p, std::size_t n) {
  std::uint64_t k = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i nl = _mm_set1_epi8('\n');
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    k += unsigned(__builtin_popcount(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, nl)))));
  }
#elif defined(__aarch64__) && defined(__ARM_NEON)
  const uint8x16_t nl = vdupq_n_u8('\n');
  for (; i + 16 <= n; i += 16) {
    uint8x16_t v = vld1q_u8(reinterpret_cast<const std::uint8_t*>(p + i));
    k += vaddvq_u8(vandq_u8(vceqq_u8(v, nl), vdupq_n_u8(1)));
  }
#endif
  for (; i < n; i++) k += p[i] == '\n';
  return k;
}

// The file's bytes read where the window does not hold them.
char filebuf[1 << 16];

bool fail(Diff& d, DiffFault f, int error) {
  if (d.fault == DiffFault::None) {
    d.fault = f;
    d.error = error;
  }
  return false;
}

// The bytes of the file from input offset `off` on, as many as are at hand
// (at most `want`, at least one unless the file ends there): where the
// window holds them, else read into filebuf. Valid until the next call.
std::string_view fileat(Diff& d, std::uint64_t off, std::size_t want) {
  if (off >= d.size || want == 0) return {};
  want = std::size_t(std::min<std::uint64_t>(want, d.size - off));
  if (const Reader* r = d.in; r && off >= r->offset && off < r->offset + r->end)
    return {r->buf + (off - r->offset), std::min<std::size_t>(want, std::size_t(r->offset + r->end - off))};
  long got = readat(d.file, filebuf, std::min(want, sizeof filebuf), d.base + off);
  if (got <= 0) {
    fail(d, DiffFault::Read, got == 0 ? EIO : errno);
    return {};
  }
  return {filebuf, std::size_t(got)};
}

// Whether an input line starts at `off`.
bool linestart(Diff& d, std::uint64_t off) {
  if (off == 0 || off == d.at) return true;
  std::string_view b = fileat(d, off - 1, 1);
  return !b.empty() && b[0] == '\n';
}

// Where the input line that holds `off` ends: behind its line feed, or at
// the end of the file.
std::uint64_t lineend(Diff& d, std::uint64_t off) {
  while (off < d.size) {
    std::string_view b = fileat(d, off, sizeof filebuf);
    if (b.empty()) return d.size;
    if (const void* lf = std::memchr(b.data(), '\n', b.size()))
      return off + std::uint64_t(static_cast<const char*>(lf) - b.data()) + 1;
    off += b.size();
  }
  return d.size;
}

// How many lines [from, to) of the file holds, a last one without a line
// end counted too.
std::uint64_t linesin(Diff& d, std::uint64_t from, std::uint64_t to) {
  std::uint64_t k = 0;
  bool lf = true;
  for (std::uint64_t off = from; off < to;) {
    std::string_view b = fileat(d, off, std::size_t(std::min<std::uint64_t>(to - off, sizeof filebuf)));
    if (b.empty()) return k;
    k += countlf(b.data(), b.size());
    lf = b.back() == '\n';
    off += b.size();
  }
  return k + (from < to && !lf);
}

// What is held in memory, `text`, moved to the end of the temporary file
// `fd` (made at the first call), whose size `size` grows by it.
bool moveout(Diff& d, int& fd, std::string& text, std::uint64_t& size) {
  if (fd < 0 && (fd = scratchfile()) < 0) return fail(d, DiffFault::Spill, errno);
  for (std::size_t done = 0; done < text.size();) {
    long w = fdwrite(&fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return fail(d, DiffFault::Spill, w == 0 ? EIO : errno);
    done += std::size_t(w);
  }
  size += text.size();
  text.clear();
  return true;
}

// The store.

bool spillout(Diff& d) { return moveout(d, d.spill, d.mem, d.spilled); }

std::uint64_t storesize(const Diff& d) { return d.spilled + d.mem.size(); }

void store(Diff& d, const void* p, std::size_t n) {
  if (!d.mem.empty() && d.mem.size() + n > d.memlimit) {
    if (!spillout(d)) return;
    d.last = ~std::uint64_t(0);
  }
  d.mem.append(static_cast<const char*>(p), n);
}

// Copies n bytes of the store from `pos` on to `out`.
bool storeget(Diff& d, std::uint64_t pos, void* out, std::size_t n) {
  char* o = static_cast<char*>(out);
  while (n > 0 && pos < d.spilled) {
    std::size_t k = std::size_t(std::min<std::uint64_t>(n, d.spilled - pos));
    long got = readat(d.spill, o, k, pos);
    if (got <= 0) return fail(d, DiffFault::Spill, got == 0 ? EIO : errno);
    o += got;
    pos += std::uint64_t(got);
    n -= std::size_t(got);
  }
  if (n > 0) std::memcpy(o, d.mem.data() + (pos - d.spilled), n);
  return true;
}

void clearstore(Diff& d) {
  d.mem.clear();
  d.spilled = 0;
  d.last = ~std::uint64_t(0);
  if (d.spill >= 0) {
    scratchclose(d.spill);
    d.spill = -1;
  }
}

// The record at `pos`, and where the next one starts.
bool recordat(Diff& d, std::uint64_t pos, Record& r, std::uint64_t& next) {
  if (!storeget(d, pos, &r, sizeof r)) return false;
  next = pos + sizeof r;
  if (r.kind == Added) next += r.pieces * sizeof(Segment) + r.text;
  return true;
}

// A run of lines, joined to the last record when it goes on from it.
void storespan(Diff& d, Kind kind, Span s) {
  if (d.last != ~std::uint64_t(0) && d.last >= d.spilled) {
    Record r;
    std::memcpy(&r, d.mem.data() + (d.last - d.spilled), sizeof r);
    if (r.kind == std::uint64_t(kind) && r.off + r.len == s.off) {
      r.len += s.len;
      std::memcpy(d.mem.data() + (d.last - d.spilled), &r, sizeof r);
      return;
    }
  }
  Record r{std::uint64_t(kind), 0, 0, s.off, s.len, 0};
  store(d, &r, sizeof r);
  d.last = storesize(d) - sizeof r;
}

// Writing the diff: held until the run is known to have gone well, in
// memory and past a fixed size in a temporary file of its own.

bool holdout(Diff& d) { return moveout(d, d.held, d.hold, d.heldsize); }

void put(Diff& d, std::string_view s) {
  if (d.hold.size() + s.size() > d.memlimit && !d.hold.empty() && !holdout(d)) return;
  d.hold.append(s);
}

void putnumber(Diff& w, std::uint64_t n) {
  char buf[24];
  std::size_t k = 0;
  do buf[k++] = char('0' + n % 10);
  while ((n /= 10) > 0);
  std::reverse(buf, buf + k);
  put(w, {buf, k});
}

// "-a,b" as diff writes it: ",1" left out, and for no lines the line in
// front of them.
void putrange(Diff& w, char sign, std::uint64_t start, std::uint64_t count) {
  put(w, {&sign, 1});
  putnumber(w, count == 0 ? start - 1 : start);
  if (count != 1) {
    put(w, ",");
    putnumber(w, count);
  }
}

constexpr std::string_view noeolmark = "\n\\ No newline at end of file\n";

// The lines of the file at `s`, each behind `sign`.
void putlines(Diff& d, char sign, Span s) {
  Diff& w = d;
  bool start = true;
  for (std::uint64_t off = s.off, end = s.off + s.len; off < end;) {
    std::string_view b = fileat(d, off, std::size_t(std::min<std::uint64_t>(end - off, sizeof filebuf)));
    if (b.empty()) return;
    off += b.size();
    while (!b.empty()) {
      if (start) put(w, {&sign, 1});
      std::size_t lf = b.find('\n');
      std::size_t k = lf == std::string_view::npos ? b.size() : lf + 1;
      put(w, b.substr(0, k));
      start = lf != std::string_view::npos;
      b.remove_prefix(k);
    }
  }
  if (!start) put(w, noeolmark);
}

// An added line, from its record at `pos`.
void putadded(Diff& d, const Record& r, std::uint64_t pos) {
  Diff& w = d;
  put(w, "+");
  std::uint64_t textat = pos + sizeof r + r.pieces * sizeof(Segment);
  for (std::uint64_t i = 0; i < r.pieces; i++) {
    Segment s;
    if (!storeget(d, pos + sizeof r + i * sizeof s, &s, sizeof s)) return;
    for (std::uint64_t done = 0; done < s.len;) {
      std::string_view b;
      if (s.input) {
        b = fileat(d, s.off + done, std::size_t(std::min<std::uint64_t>(s.len - done, sizeof filebuf)));
      } else {
        std::size_t k = std::size_t(std::min<std::uint64_t>(s.len - done, sizeof filebuf));
        if (storeget(d, textat + s.off + done, filebuf, k)) b = {filebuf, k};
      }
      if (b.empty()) return;
      put(w, b);
      done += b.size();
    }
  }
  if (r.noeol) put(w, noeolmark);
}

// Writes the hunk in hand: its head, its lines of context in front, and
// its records, each run of changes with its removed lines first.
void closehunk(Diff& d) {
  Diff& w = d;
  if (d.fault == DiffFault::None) {
    if (!d.headed) {
      std::string label = difflabel(d.label);
      put(w, "--- ");
      put(w, label);
      put(w, "\n+++ ");
      put(w, label);
      put(w, "\n");
      d.headed = true;
    }
    put(w, "@@ ");
    putrange(w, '-', d.oldstart, d.oldcount);
    put(w, " ");
    putrange(w, '+', d.newstart, d.newcount);
    put(w, " @@\n");
    for (int i = 0; i < d.leadn; i++) putlines(d, ' ', d.lead[i]);
    const std::uint64_t end = storesize(d);
    for (std::uint64_t pos = 0, next; pos < end && d.fault == DiffFault::None; pos = next) {
      Record r;
      if (!recordat(d, pos, r, next)) break;
      if (r.kind == Context) {
        putlines(d, ' ', {r.off, r.len});
        continue;
      }
      // The run of changes from here to the next context: removed lines,
      // then added ones.
      std::uint64_t stop = pos;
      for (std::uint64_t at = pos, after; at < end; at = after) {
        if (!recordat(d, at, r, after) || r.kind == Context) break;
        if (r.kind == Removed) putlines(d, '-', {r.off, r.len});
        stop = after;
      }
      for (std::uint64_t at = pos, after; at < stop; at = after) {
        if (!recordat(d, at, r, after)) break;
        if (r.kind == Added) putadded(d, r, at);
      }
      next = stop;
    }
  }
  clearstore(d);
  d.open = false;
}

// The hunk.

// A change comes: the hunk opens, with the lines of context in front of
// it, or takes the lines of context since its last change that it did
// not take yet.
void change(Diff& d) {
  d.differs = true;
  if (!d.open) {
    d.open = true;
    d.leadn = d.ringn;
    std::copy(d.ring, d.ring + d.ringn, d.lead);
    d.oldstart = d.oldno - std::uint64_t(d.ringn);
    d.newstart = d.newno - std::uint64_t(d.ringn);
    d.oldcount = d.newcount = std::uint64_t(d.ringn);
  } else if (d.tail > diffcontext) {
    std::uint64_t k = d.tail - diffcontext;
    for (int i = d.ringn - int(k); i < d.ringn; i++) storespan(d, Context, d.ring[i]);
    d.oldcount += k;
    d.newcount += k;
  }
  d.tail = 0;
}

void ringpush(Diff& d, Span line) {
  if (d.ringn == diffcontext) {
    std::copy(d.ring + 1, d.ring + diffcontext, d.ring);
    d.ringn--;
  }
  d.ring[d.ringn++] = line;
}

// `k` whole lines of both texts, at `s` in the file, whose bytes are at
// `p` (or null, for one line).
void context(Diff& d, Span s, std::uint64_t k, const char* p) {
  if (k == 0) return;
  d.oldno += k;
  d.newno += k;
  // The lines that the hunk in hand takes, the first of the run.
  if (d.open && d.tail < diffcontext) {
    std::uint64_t take = std::min<std::uint64_t>(k, diffcontext - d.tail), len = s.len;
    if (take < k) {
      len = 0;
      for (std::uint64_t i = 0; i < take; i++)
        len += std::uint64_t(static_cast<const char*>(std::memchr(p + len, '\n', std::size_t(s.len - len))) - (p + len)) + 1;
    }
    storespan(d, Context, {s.off, len});
    d.oldcount += take;
    d.newcount += take;
  }
  if (d.open) d.tail += k;
  // The last lines of the run, for the front of a hunk.
  if (!p) {
    ringpush(d, s);
  } else {
    Span last[diffcontext];
    int n = 0;
    std::uint64_t end = s.len;
    while (n < diffcontext && end > 0) {
      std::uint64_t start = end - 1;
      while (start > 0 && p[start - 1] != '\n') start--;
      last[n++] = {s.off + start, end - start};
      end = start;
    }
    for (int i = n; i-- > 0;) ringpush(d, last[i]);
  }
  if (d.open && d.tail > 2 * diffcontext) closehunk(d);
}

// The lines of the file [from, to), which no output line came from.
void removed(Diff& d, std::uint64_t from, std::uint64_t to) {
  if (to <= from) return;
  std::uint64_t k = linesin(d, from, to);
  change(d);
  storespan(d, Removed, {from, to - from});
  d.oldcount += k;
  d.oldno += k;
}

// The line in hand, an output line that was added.
void added(Diff& d, bool noeol) {
  Diff::Line& l = d.line;
  change(d);
  Record r{Added, noeol, l.pieces.size(), 0, 0, l.text.size()};
  store(d, &r, sizeof r);
  d.last = ~std::uint64_t(0);
  if (!l.pieces.empty()) store(d, l.pieces.data(), l.pieces.size() * sizeof(Segment));
  store(d, l.text.data(), l.text.size());
  d.newcount++;
  d.newno++;
}

// The output line in hand.

// Adds bytes to the line in hand once it differs: input from `off` on, or
// text of its own.
void addpiece(Diff::Line& l, const char* p, std::size_t n, bool input, std::uint64_t off) {
  if (n == 0) return;
  if (!input) {
    off = l.text.size();
    l.text.append(p, n);
  }
  if (!l.pieces.empty()) {
    Segment& s = l.pieces.back();
    if (s.input == input && s.off + s.len == off) {
      s.len += n;
      return;
    }
  }
  l.pieces.push_back({input, off, n});
}

// Takes `n` bytes of the line in hand (none of them a line feed but the
// last): input from `off` on, or text of its own.
void take(Diff& d, const char* p, std::size_t n, bool input, std::uint64_t off) {
  Diff::Line& l = d.line;
  // Input from a line start at or behind where the texts are decided:
  // that line goes with this one.
  if (input && !l.took && off >= d.at && linestart(d, off)) {
    l.took = true;
    l.from = off;
    l.to = off;
    if (l.len == 0) l.target = off;
  }
  if (l.len == 0 && !l.took) l.target = d.at;
  if (input && l.took && off == l.to) l.to += n;
  std::size_t same = 0;
  if (l.same) {
    std::uint64_t at = l.target + l.len;
    if (input && off == at) {
      same = n;  // the very bytes of the file
    } else {
      while (same < n) {
        std::string_view b = fileat(d, at + same, n - same);
        if (b.empty()) break;
        std::size_t k = 0;
        while (k < b.size() && b[k] == p[same + k]) k++;
        same += k;
        if (k < b.size()) break;
      }
    }
    if (same < n) {
      l.same = false;
      l.pieces.clear();
      l.text.clear();
      if (l.len + same > 0) l.pieces.push_back({true, l.target, l.len + same});
    }
  }
  if (!l.same) addpiece(l, p + same, n - same, input, off + same);
  l.len += n;
}

// The line in hand is whole: it ended with a line feed, or (`noeol`) the
// output ended.
void endline(Diff& d, bool noeol) {
  Diff::Line& l = d.line;
  if (l.same && (!noeol || l.target + l.len == d.size)) {
    removed(d, d.at, l.target);
    d.at = l.target + l.len;
    context(d, {l.target, l.len}, 1, nullptr);
  } else {
    // The input lines up to the end of the one it took input from go with
    // it: the line it was made from.
    std::uint64_t end = l.took ? lineend(d, l.to - 1) : d.at;
    removed(d, d.at, end);
    if (end > d.at) d.at = end;
    // A last line the same as the file's so far, where the file goes on
    // (behind a Ctrl-Z): its bytes are all the file's.
    if (l.same && l.len > 0) l.pieces.assign(1, Segment{true, l.target, l.len});
    added(d, noeol);
  }
  l = Diff::Line{};
}

// Output bytes, split at their line feeds.
void output(Diff& d, const char* p, std::size_t n, bool input, std::uint64_t off) {
  while (n > 0 && d.fault == DiffFault::None) {
    Diff::Line& l = d.line;
    // The fast way: whole lines of input passed on, from a line start at
    // or behind what is decided, with no line in hand.
    if (input && l.len == 0 && off >= d.at && linestart(d, off)) {
      const char* last = p + n;
      while (last > p && last[-1] != '\n') last--;
      if (last > p) {
        std::size_t k = std::size_t(last - p);
        removed(d, d.at, off);
        d.at = off + k;
        context(d, {off, k}, countlf(p, k), p);
        p += k;
        n -= k;
        off += k;
        continue;
      }
    }
    const void* lf = std::memchr(p, '\n', n);
    std::size_t k = lf ? std::size_t(static_cast<const char*>(lf) - p) + 1 : n;
    take(d, p, k, input, off);
    if (lf) endline(d, false);
    p += k;
    n -= k;
    off += k;
  }
}

// Whether `p` is input passed on, and its input offset.
bool isinput(const Diff& d, const char* p, std::uint64_t& off) {
  const Reader* r = d.in;
  if (!r || p < r->buf || p >= r->buf + r->end) return false;
  off = r->offset + std::uint64_t(p - r->buf);
  return true;
}

long piece(Diff& d, const char* p, std::size_t n) {
  std::uint64_t off = 0;
  bool input = isinput(d, p, off);
  output(d, p, n, input, off);
  if (d.fault != DiffFault::None) {
    errno = d.error;
    return -1;
  }
  return long(n);
}

}  // namespace

Diff::~Diff() { diffclose(*this); }

void diffinit(Diff& d, int file, std::uint64_t base, std::uint64_t size, const Reader* in,
              Writer* shown, std::string_view label) {
  diffclose(d);
  const std::size_t memlimit = d.memlimit;
  d = Diff{};
  d.file = file;
  d.base = base;
  d.size = size;
  d.in = in;
  d.shown = shown;
  d.label = label;
  d.memlimit = memlimit;
}

long diffwrite(void* ctx, const char* buf, std::size_t n) {
  return piece(*static_cast<Diff*>(ctx), buf, n);
}

long diffwritev(void* ctx, const Piece* pieces, int n) {
  long done = 0;
  for (int i = 0; i < n; i++) {
    long w = piece(*static_cast<Diff*>(ctx), pieces[i].data, pieces[i].size);
    if (w < 0) return done > 0 ? done : -1;
    done += w;
  }
  return done;
}

bool diffend(Diff& d, bool show) {
  d.in = nullptr;
  if (show && d.fault == DiffFault::None && d.line.len > 0) endline(d, true);
  if (show && d.fault == DiffFault::None) removed(d, d.at, d.size);
  if (show && d.open) closehunk(d);
  clearstore(d);
  d.open = false;
  // The diff held, out now.
  if (show && d.fault == DiffFault::None && d.shown) {
    for (std::uint64_t off = 0; off < d.heldsize;) {
      long got = readat(d.held, filebuf, std::size_t(std::min<std::uint64_t>(sizeof filebuf, d.heldsize - off)), off);
      if (got <= 0) {
        fail(d, DiffFault::Spill, got == 0 ? EIO : errno);
        break;
      }
      ::put(*d.shown, {filebuf, std::size_t(got)});
      off += std::uint64_t(got);
    }
    ::put(*d.shown, d.hold);
  }
  diffclose(d);
  return d.fault == DiffFault::None;
}

void diffclose(Diff& d) {
  clearstore(d);
  if (d.held >= 0) scratchclose(d.held);
  d.held = -1;
  d.hold.clear();
  d.heldsize = 0;
}

std::string difflabel(std::string_view name) {
  bool quote = name.empty();
  for (unsigned char c : name) quote |= c <= ' ' || c == '"' || c == 0x7f;
  if (!quote) return std::string(name);
  std::string s = "\"";
  for (unsigned char c : name) {
    switch (c) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\t': s += "\\t"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      default:
        if (c < ' ' || c == 0x7f) {
          char o[5] = {'\\', char('0' + (c >> 6)), char('0' + ((c >> 3) & 7)), char('0' + (c & 7)), 0};
          s += o;
        } else {
          s += char(c);
        }
    }
  }
  return s + "\"";
}
