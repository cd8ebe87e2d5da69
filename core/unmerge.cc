// The removal: the steps of a run in the order they come in the file,
// each copying its part as it stands.
#include "core/unmerge.h"

#include <algorithm>
#include <cstring>

#include "core/entry.h"
#include "core/letters.h"
#include "core/match.h"

namespace {

// Empty lines, held until the next line shows whether they stay (in front
// of a line that stays) or go (in front of a section that goes): runs of
// them with the same line end, so that each is written back as it stood.
// A file whose empty lines change their line end more often than there
// are runs here has the first ones written at once.
struct Empties {
  struct Run {
    bool crlf;
    std::uint64_t count;
  };
  Run runs[8];
  int n = 0;
};

void putrun(Io& io, const Empties::Run& run) {
  static constexpr char lfs[] = "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";
  static constexpr char crlfs[] = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
  const std::string_view block = run.crlf ? std::string_view(crlfs) : std::string_view(lfs);
  const std::size_t each = run.crlf ? 2 : 1;
  for (std::uint64_t left = run.count; left > 0;) {
    std::size_t k = std::size_t(std::min<std::uint64_t>(left, block.size() / each));
    put(io.out, block.substr(0, k * each));
    left -= k;
  }
  // As empty lines written by a merge, they settle the output's line ends.
  eolsettle(io.out, io.in.crlf);
}

// The empty line in hand joins those held.
void holdempty(Io& io, Empties& e) {
  const Reader& r = io.in;
  const bool crlf = r.next - r.beg == 2;
  linedrop(io);
  if (e.n > 0 && e.runs[e.n - 1].crlf == crlf) {
    e.runs[e.n - 1].count++;
    return;
  }
  if (e.n == int(std::size(e.runs))) {
    putrun(io, e.runs[0]);
    std::copy(e.runs + 1, e.runs + e.n, e.runs);
    e.n--;
  }
  e.runs[e.n++] = {crlf, 1};
}

// The empty lines held stay.
void putempties(Io& io, Empties& e) {
  for (int i = 0; i < e.n; i++) putrun(io, e.runs[i]);
  e.n = 0;
}

// Whether the line in hand is an empty line with a line end, which a
// section that goes may take with it; the last line, without one (a
// carriage return, in DOS text), stays as it stands.
bool heldempty(const Io& io) { return lineempty(io) && io.in.eol; }

// The line in hand in a section that goes is dropped; an empty line is
// held; any other line stays as it stands, behind the empty lines held.
void passline(Io& io, Empties& e, bool dropping) {
  if (dropping) {
    linedrop(io);
  } else if (heldempty(io)) {
    holdempty(io, e);
  } else {
    putempties(io, e);
    linecopyraw(io);
  }
}

// Formats `a` followed by `b` into the fixed buffer `buf`.
std::string_view join(char (&buf)[40], std::string_view a, std::string_view b) {
  std::size_t n = 0;
  for (char c : a) buf[n++] = c;
  for (char c : b) buf[n++] = c;
  return {buf, n};
}

// The names of the sections in front of "[EXTENSIONS]", for input that
// cannot be read again: as many as fit.
struct Seen {
  char names[16][32];
  std::size_t lens[16];
  int n = 0;
  bool all = true;  // every one of them is here
};

// The name in a header, "[name]...": the bytes behind "[" up to "]".
std::string_view headername(std::string_view head) {
  std::size_t close = head.find(']');
  if (close == std::string_view::npos) return {};
  return head.substr(1, close - 1);
}

void see(Seen& s, std::string_view head) {
  std::string_view name = headername(head);
  if (name.empty() || name.size() >= sizeof s.names[0]) return;
  if (s.n == int(std::size(s.names))) {
    s.all = false;
    return;
  }
  std::memcpy(s.names[s.n], name.data(), name.size());
  s.lens[s.n++] = name.size();
}

// Looking ahead: the input from an offset on, in the window where it is
// there, else read again through `ahead` (a piece at a time, kept while
// the look goes through it); `cut` is set where neither can show it. A
// look goes forward through the input, and looks for a Ctrl-Z once in
// each byte.
char aheadbuf[1 << 16];

struct Look {
  const Reader& in;
  const Ahead* ahead;
  bool cut = false;
  std::uint64_t end = ~std::uint64_t(0);  // input ends here, at a Ctrl-Z found
  std::uint64_t clean = 0;                // the input up to here holds no Ctrl-Z
  std::uint64_t readfrom = 0;             // aheadbuf holds `readlen` bytes from here
  std::size_t readlen = 0;
};

std::string_view lookat(Look& l, std::uint64_t off) {
  const Reader& r = l.in;
  if (off >= l.end) return {};
  std::string_view b;
  if (off >= r.offset && off < r.offset + r.end) {
    // The window, which the reader may not have looked through for a
    // Ctrl-Z yet.
    b = {r.buf + (off - r.offset), std::size_t(r.offset + r.end - off)};
  } else if (r.ended && off == r.offset + r.end) {
    return {};
  } else if (!l.ahead) {
    l.cut = true;
    return {};
  } else {
    if (off < l.readfrom || off >= l.readfrom + l.readlen) {
      long n = l.ahead->read(l.ahead->ctx, aheadbuf, sizeof aheadbuf, off);
      l.readfrom = off;
      l.readlen = n > 0 ? std::size_t(n) : 0;
      if (n < 0) l.cut = true;
      if (n <= 0) return {};
    }
    b = {aheadbuf + (off - l.readfrom), std::size_t(l.readfrom + l.readlen - off)};
  }
  if (l.clean < off + b.size()) {
    std::size_t from = l.clean > off ? std::size_t(l.clean - off) : 0;
    if (std::size_t z = b.find(ctrlzbyte, from); z != std::string_view::npos) {
      l.end = off + z;
      return b.substr(0, z);
    }
    l.clean = off + b.size();
  }
  return b;
}

// The line of the input at `off`: its first bytes, up to a line feed, in
// `head`, and where the line after it starts. False at the end of input,
// or where it cannot be seen (l.cut).
template <std::size_t N>
bool lineat(Look& l, std::uint64_t off, char (&head)[N], std::size_t& len, std::uint64_t& next) {
  len = 0;
  bool any = false;
  for (;;) {
    std::string_view b = lookat(l, off);
    if (b.empty()) {
      next = off;
      return any && !l.cut;
    }
    any = true;
    std::size_t lf = b.find('\n');
    std::size_t k = lf == std::string_view::npos ? b.size() : lf;
    std::size_t take = std::min(k, N - len);
    std::memcpy(head + len, b.data(), take);
    len += take;
    if (lf != std::string_view::npos) {
      next = off + lf + 1;
      return true;
    }
    off += b.size();
  }
}

// The assembler that an entry ";ASM=name" or ";ASI=name" names, and which
// of the two it is; an empty name for any other line.
std::string_view commentedname(std::string_view head, int& type) {
  if (head.size() < 6 || head[0] != ';' || !isasmorasi(head.substr(1)) || head[4] != '=') return {};
  type = upper(head[3]) == 'M' ? 0 : 1;
  std::size_t n = 5;
  while (n < head.size() && namechar(head[n])) n++;
  return head.substr(5, n - 5);
}

// An active entry "ASM=" or "ASI=", in any letter case: which of the two.
int activetype(std::string_view head) {
  if (head.size() < 4 || !isasmorasi(head) || head[3] != '=') return -1;
  return upper(head[2]) == 'M' ? 0 : 1;
}

void addcandidate(Owner& o, std::string_view head, std::string_view name, std::uint64_t line,
                  std::uint64_t offset) {
  for (int i = 0; i < o.count; i++)
    if (o.candidates[i].assembler() == name) return;
  if (o.count == int(std::size(o.candidates)) || name.size() >= sizeof o.candidates[0].name) {
    o.more = true;
    return;
  }
  Candidate& c = o.candidates[o.count++];
  c.line = line;
  c.offset = offset;
  c.textlen = std::min(head.size(), sizeof c.text);
  std::memcpy(c.text, head.data(), c.textlen);
  c.namelen = name.size();
  std::memcpy(c.name, name.data(), name.size());
}

// Before the entries are copied, what becomes of ASM and ASI: the entries
// of "[EXTENSIONS]" behind its line, and where that is needed the headers
// of the file, looked at ahead. Sets where the entries given back stand.
void decide(Io& io, const Ahead* ahead, std::string_view name, std::uint64_t extline,
            const Seen& seen, Removal& r, std::uint64_t (&giveback)[2]) {
  if (!ahead) linefill(io);
  Look l{io.in, ahead};
  bool own[2] = {}, other[2] = {};
  char head[64];
  std::size_t len;
  std::uint64_t off = io.in.offset + io.in.beg, next;
  for (std::uint64_t line = extline + 1; lineat(l, off, head, len, next); line++, off = next) {
    std::string_view h(head, len);
    if (isheader(h)) break;
    int type;
    if (namesthis(h, name)) {
      if (h[0] != ';' && (type = activetype(h)) >= 0) own[type] = true;
    } else if ((type = activetype(h)) >= 0) {
      other[type] = true;
    } else if (std::string_view n = commentedname(h, type); !n.empty()) {
      addcandidate(r.owners[type], h, n, line, off);
    }
  }
  // What cannot be seen of the section may hold another active entry.
  const bool sectionseen = !l.cut;
  bool wanted = false;
  for (int t = 0; t < 2; t++) {
    r.owners[t].freed = own[t] && !other[t];
    r.owners[t].seen = sectionseen;
    wanted |= r.owners[t].freed && r.owners[t].count > 0 && sectionseen;
  }
  if (!wanted) return;
  // The keyword sections of the candidates: from the start of the input
  // where it can be read again, else those in front of "[EXTENSIONS]" and
  // what the window holds.
  auto holds = [&](std::string_view h) {
    for (Owner& o : r.owners)
      for (int i = 0; i < o.count; i++) {
        Candidate& c = o.candidates[i];
        if (h.size() > c.namelen + 1 && h[0] == headerbyte &&
            h.substr(1, c.namelen) == c.assembler() && h[1 + c.namelen] == ']')
          c.holds = true;
      }
  };
  Look all{io.in, ahead};
  off = ahead ? 0 : io.in.offset + io.in.beg;
  while (lineat(all, off, head, len, next)) {
    holds({head, len});
    off = next;
  }
  if (!ahead)
    for (int i = 0; i < seen.n; i++) {
      char h[40];
      std::size_t n = 0;
      h[n++] = headerbyte;
      for (std::size_t k = 0; k < seen.lens[i]; k++) h[n++] = seen.names[i][k];
      h[n++] = ']';
      holds({h, n});
    }
  const bool everything = sectionseen && !all.cut && (ahead || seen.all);
  for (int t = 0; t < 2; t++) {
    Owner& o = r.owners[t];
    if (!o.freed) continue;
    // Given back where exactly one candidate holds its keyword section and
    // of each other it is known that it does not: a candidate whose
    // section was seen is known, whatever could not be seen.
    int held = 0, at = -1;
    bool known = true;
    for (int i = 0; i < o.count; i++) {
      o.candidates[i].known = o.candidates[i].holds || everything;
      known = known && o.candidates[i].known;
      if (o.candidates[i].holds) {
        held++;
        at = i;
      }
    }
    if (held == 1 && known && !o.more) {
      o.given = true;
      o.chosen = at;
      giveback[t] = o.candidates[at].offset;
    }
  }
}

}  // namespace

Outcome unmerge(const Assembler& a, Io& io, const Ahead* ahead, Removal& r) {
  r = Removal{};
  char namebuf[40], patternbuf[40];
  static_assert(3 + maxsuffix <= sizeof namebuf);
  const std::string_view name = join(namebuf, "AS", a.suffix.substr(0, maxsuffix));
  const HeaderPattern old = {join(patternbuf, "[", name), Follows::SectionEnd};
  const HeaderPattern extensions = {"[EXTENSIONS]", Follows::Anything};
  Outcome o;
  Empties empties;
  Seen seen;
  std::uint64_t line = 0;
  bool dropping = false;  // in a section that goes

  // In front of "[EXTENSIONS]": this assembler's sections go.
  while (!io.in.src.terminal && linenext(io)) {
    line++;
    const std::string_view head = linehead(io);
    const bool first = linefirst(io.in);
    if (sought(head, extensions, first)) {
      o.merged = true;
      break;
    }
    if (isheader(head) || (first && sought(head, old, true))) {
      dropping = sought(head, old, first);
      if (dropping) {
        r.sections++;
        empties.n = 0;
        // A byte-order mark in front of it stays.
        if (first && !isheader(head)) put(io.out, head.substr(0, byteordermark.size()));
      } else {
        see(seen, head);
      }
    }
    passline(io, empties, dropping);
  }
  if (o.merged) {
    // The "[EXTENSIONS]" line, and its entries, as decided.
    putempties(io, empties);
    linecopyraw(io);
    std::uint64_t giveback[2] = {~std::uint64_t(0), ~std::uint64_t(0)};
    decide(io, ahead, name, line, seen, r, giveback);
    while (linenext(io)) {
      const std::string_view head = linehead(io);
      if (isheader(head)) {
        linehold(io);
        break;
      }
      const std::uint64_t at = io.in.offset + io.in.beg;
      if (heldempty(io)) {
        holdempty(io, empties);
      } else if (namesthis(head, name)) {
        r.entries++;
        linedrop(io);
      } else {
        putempties(io, empties);
        linecopyraw(io, at == giveback[0] || at == giveback[1] ? 1 : 0);
      }
    }
    // The rest of the file: this assembler's sections go.
    dropping = false;
    while (linenext(io)) {
      const std::string_view head = linehead(io);
      if (isheader(head)) {
        dropping = sought(head, old, false);
        if (dropping) {
          r.sections++;
          empties.n = 0;
        }
      }
      passline(io, empties, dropping);
    }
  }
  if (!dropping) putempties(io, empties);
  o.hadline = io.in.anyline;
  if (!ioflush(io)) o.status = exitfault;
  o.fault = iofault(io);
  o.error = ioerror(io);
  return o;
}
