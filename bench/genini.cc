#include "bench/genini.h"

#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

// The assemblers whose old sections the realistic file holds, as a user's
// file of the family holds them, the PIC variants among them: sample data,
// kept as it is so that a seed makes the same file (the shapes that
// isolate events take the programs' assemblers from the list instead).
constexpr std::string_view assemblers[] = {"ASPIC", "ASPIC7X", "ASPIC8X", "ASPIC42",
                                           "AS10",  "AS77",    "AS74"};
constexpr std::string_view processors[] = {"16C5X", "16C71", "16C84", "17C42",
                                           "78C10", "Mitsubishi 16 bit", "Mitsubishi 8 bit"};
constexpr int nasm = sizeof assemblers / sizeof assemblers[0];

// The assemblers of the programs that the shapes the README's tables were
// measured on hold besides the realistic file's: sample data as well,
// which keeps those shapes as they were measured whatever the list of
// programs holds. The shapes that isolate events take the programs'
// assemblers from the list (eventassembler).
constexpr std::string_view measured[] = {"AS74", "AS77", "AS10", "ASPIC"};

// Names that begin like an assembler's section but belong to none of them.
constexpr std::string_view nearmisses[] = {"AS745", "AS74X", "AS10_OLD", "AS770",
                                           "ASPIC9", "AS74CONFIGX", "AS77 CONFIG"};

constexpr std::string_view sectionnames[] = {
    "Editor", "Colors", "Fonts",  "Printer", "Keys",    "Toolbar", "Search", "Replace",
    "Tools",  "Macros", "Window", "Help",    "Compile", "Session", "Bookmarks", "Spell"};
constexpr std::string_view languages[] = {"CPP", "PASCAL", "TEXT", "HTML", "BASIC",
                                          "FORTRAN", "BATCH", "MAKE", "PERL", "SQL"};
constexpr std::string_view keys[] = {
    "TabSize", "WordWrap", "AutoIndent", "Font", "Background", "Text", "Selection", "Margin",
    "Left", "Top", "Width", "Height", "Command", "Args", "Dir", "Title", "Hotkey", "Flags",
    "SaveOnExit", "Backup", "UndoLimit", "Last", "Count", "Mode", "Path", "Filter"};
constexpr std::string_view extensions[] = {"C",   "CPP", "H",   "HPP", "PAS", "TXT", "DOC",
                                           "BAS", "FOR", "F77", "BAT", "MAK", "PL",  "SQL",
                                           "HTM", "INI", "LST", "MAP", "S",   "INC"};

// Letters, digits and punctuation of values: 64 of them, so that one random
// number gives ten.
constexpr char valuechars[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .";
static_assert(sizeof valuechars - 1 == 64);

constexpr std::size_t maxline = 8192;

struct Gen {
  std::uint64_t rng;
  bool crlf;
  unsigned flip;  // per mille of lines after the first that take the other line end
  bool alternate;  // every other line takes the other line end
  std::uint64_t left;  // bytes still to write
  GenEmit emit;
  void* ctx;
  GenStats stats;
  bool old;  // inside an old section of an assembler

  char out[64 * 1024];
  std::size_t outn;

  char line[maxline];
  std::size_t n;
};

std::uint64_t next(Gen& g) {
  // splitmix64
  std::uint64_t z = (g.rng += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

std::uint64_t below(Gen& g, std::uint64_t n) { return next(g) % n; }
std::uint64_t between(Gen& g, std::uint64_t lo, std::uint64_t hi) { return lo + below(g, hi - lo + 1); }
bool chance(Gen& g, unsigned permille) { return below(g, 1000) < permille; }

template <std::size_t N>
std::string_view pick(Gen& g, const std::string_view (&a)[N]) {
  return a[below(g, N)];
}

void emitbytes(Gen& g, const char* p, std::size_t n) {
  while (n > 0) {
    std::size_t k = sizeof g.out - g.outn < n ? sizeof g.out - g.outn : n;
    std::memcpy(g.out + g.outn, p, k);
    g.outn += k;
    p += k;
    n -= k;
    if (g.outn == sizeof g.out) {
      g.emit(g.ctx, g.out, g.outn);
      g.outn = 0;
    }
  }
}

// Line building.

void add(Gen& g, std::string_view s) {
  std::size_t k = s.size() < maxline - g.n ? s.size() : maxline - g.n;
  if (k == 0) return;  // an empty view may have no data to copy from
  std::memcpy(g.line + g.n, s.data(), k);
  g.n += k;
}

void addnum(Gen& g, std::uint64_t v) {
  char d[20];
  int k = 0;
  do d[k++] = char('0' + v % 10);
  while ((v /= 10) != 0);
  while (k > 0 && g.n < maxline) g.line[g.n++] = d[--k];
}

// `len` characters drawn from `chars`, a power of two of them: as many
// from one random number as its bits give.
template <std::size_t N>
void addchars(Gen& g, std::size_t len, const char (&chars)[N]) {
  constexpr unsigned count = N - 1, bits = unsigned(std::countr_zero(count)), each = 64 / bits;
  static_assert(std::has_single_bit(count));
  if (len > maxline - g.n) len = maxline - g.n;
  while (len > 0) {
    std::uint64_t r = next(g);
    for (unsigned i = 0; i < each && len > 0; i++, len--, r >>= bits) g.line[g.n++] = chars[r & (count - 1)];
  }
}

// `len` characters of value text.
void addtext(Gen& g, std::size_t len) { addchars(g, len, valuechars); }

// Ends the line in hand, within what is left to write: the last line is
// cut to fit and still gets its line end.
void endline(Gen& g) {
  std::size_t n = g.n;
  g.n = 0;
  if (g.left == 0) return;
  bool crlf = g.crlf;
  if (g.flip > 0 && g.stats.lines > 0 && chance(g, g.flip)) crlf = !crlf;
  if (g.alternate && g.stats.lines % 2 == 1) crlf = !crlf;
  std::size_t usual = g.crlf ? 2 : 1, e = crlf ? 2 : 1;
  if (g.left < e) {  // a last byte: no room for a CR LF
    emitbytes(g, "\n", 1);
    g.left = 0;
    return;
  }
  if (n + e > g.left) n = g.left - e;
  if (g.left - n - e < usual) n = g.left - e;  // no room behind it for another line
  emitbytes(g, g.line, n);
  emitbytes(g, crlf ? "\r\n" : "\n", e);
  g.left -= n + e;
  GenStats& s = g.stats;
  s.bytes += n + e;
  s.lines++;
  if (n == 0) s.emptylines++;
  if (n >= 256) s.longlines++;
  if (n > s.longest) s.longest = n;
  if (g.old) s.oldbytes += n + e;
}

void emptyline(Gen& g) {
  g.n = 0;
  endline(g);
}

void header(Gen& g, std::string_view a, std::string_view b = {}) {
  g.stats.sections++;
  add(g, "[");
  add(g, a);
  add(g, b);
  add(g, "]");
  endline(g);
}

// The lengths of ordinary values: mostly short, a few long.
std::size_t valuelength(Gen& g) {
  std::uint64_t r = below(g, 1000);
  if (r < 80) return 0;
  if (r < 700) return between(g, 1, 24);
  if (r < 960) return between(g, 25, 100);
  if (r < 995) return between(g, 101, 600);
  return between(g, 601, 4000);
}

void keyvalue(Gen& g) {
  add(g, pick(g, keys));
  if (chance(g, 300)) addnum(g, below(g, 100));
  add(g, "=");
  switch (below(g, 4)) {
    case 0:  // a colour
      addnum(g, below(g, 256));
      add(g, ",");
      addnum(g, below(g, 256));
      add(g, ",");
      addnum(g, below(g, 256));
      break;
    case 1:
      addnum(g, below(g, 100000));
      break;
    default:
      addtext(g, valuelength(g));
  }
  endline(g);
}

// The gap behind a section: mostly one empty line, sometimes none (the
// next header follows the body directly), sometimes more.
void gap(Gen& g) {
  std::uint64_t r = below(g, 100);
  int k = r < 8 ? 0 : r < 88 ? 1 : int(between(g, 2, 3));
  for (int i = 0; i < k; i++) emptyline(g);
}

// Sections of the editor's own.

void settings(Gen& g) {
  std::string_view name = pick(g, sectionnames);
  if (chance(g, 600)) {
    add(g, "[");
    add(g, name);
    addnum(g, below(g, 1000));
    add(g, "]");
    g.stats.sections++;
    endline(g);
  } else {
    header(g, name);
  }
  for (std::uint64_t i = 0, k = between(g, 2, 40); i < k; i++) {
    if (chance(g, 40)) {
      add(g, ";");
      addtext(g, between(g, 0, 70));
      endline(g);
    } else {
      keyvalue(g);
    }
  }
}

void recent(Gen& g) {
  header(g, "Recent");
  for (std::uint64_t i = 1, k = between(g, 4, 16); i <= k; i++) {
    add(g, "File");
    addnum(g, i);
    add(g, "=C:\\SRC\\");
    addtext(g, between(g, 1, 8));
    add(g, "\\");
    addtext(g, between(g, 1, 8));
    add(g, chance(g, 500) ? ".ASM" : ".INC");
    endline(g);
  }
}

// The colour section of a language, as the editor writes it.
void language(Gen& g) {
  header(g, pick(g, languages));
  add(g, "KEYWORD=0,0,");
  addnum(g, below(g, 256));
  endline(g);
  add(g, "COMMENT=0,128,0");
  endline(g);
  add(g, "CMTSTART1=\"/*\"");
  endline(g);
  add(g, "CMTEND1=\"*/\"");
  endline(g);
  add(g, "CASE=");
  addnum(g, below(g, 2));
  endline(g);
}

// A word list of a language: many short lines.
void wordlist(Gen& g) {
  header(g, pick(g, languages), "KEYS");
  for (std::uint64_t i = 0, k = between(g, 50, 300); i < k; i++) {
    addtext(g, between(g, 2, 12));
    add(g, "=KEYWORD");
    endline(g);
  }
}

// Templates and macros: a few lines of kilobytes.
void templates(Gen& g) {
  header(g, chance(g, 500) ? "Templates" : "MacroText");
  for (std::uint64_t i = 0, k = between(g, 1, 6); i < k; i++) {
    add(g, "T");
    addnum(g, i);
    add(g, "=");
    addtext(g, between(g, 256, 6000));
    endline(g);
  }
}

// Old sections of an assembler, in the form the programs write them.

void oldcolours(Gen& g, std::string_view ASxx) {
  g.stats.oldsections++;
  g.old = true;
  header(g, ASxx, "CONFIG");
  static constexpr std::string_view body[] = {
      "ASM=128,0,0", "REG=0,128,0",         "BIT=0,128,128",  "CPU=0,0,128",  "KEYWORD=0,0,128",
      "COMMENT=128,128,128", "QUOTE=128,128,0", "CHROMA=1", "CMTSTART1=\";\"", "CMTEND1=",
      "CMTSTART2=\"if 0\"",  "CMTEND2=\"endif\"", "CASE=0"};
  for (std::string_view l : body) {
    add(g, l);
    endline(g);
  }
  g.old = false;
}

void oldkeywords(Gen& g, std::string_view ASxx, std::string_view cpuv) {
  g.stats.oldsections++;
  g.old = true;
  header(g, ASxx);
  add(g, ";");
  add(g, cpuv);
  add(g, " Using ");
  add(g, ASxx);
  add(g, " Version 5.32");
  endline(g);
  add(g, ";Internal register definitions for ");
  add(g, cpuv);
  add(g, ":");
  endline(g);
  for (std::uint64_t i = 0, k = between(g, 20, 120); i < k; i++) {
    addtext(g, between(g, 1, 7));
    add(g, chance(g, 700) ? "=REG" : "=BIT");
    endline(g);
  }
  add(g, ";Instruction set for ");
  add(g, cpuv);
  add(g, ":");
  endline(g);
  for (std::uint64_t i = 0, k = between(g, 35, 160); i < k; i++) {
    addtext(g, between(g, 2, 6));
    add(g, "=CPU");
    endline(g);
  }
  add(g, ";Assembler Directives for ");
  add(g, cpuv);
  add(g, ":");
  endline(g);
  for (std::uint64_t i = 0, k = between(g, 20, 60); i < k; i++) {
    addtext(g, between(g, 2, 8));
    add(g, "=ASM");
    endline(g);
  }
  g.old = false;
}

void nearmiss(Gen& g) {
  header(g, pick(g, nearmisses));
  for (std::uint64_t i = 0, k = between(g, 3, 20); i < k; i++) keyvalue(g);
}

// A line of the file types of the editor's languages.
void filetype(Gen& g) {
  add(g, pick(g, extensions));
  add(g, "=");
  add(g, pick(g, languages));
  endline(g);
}

// Whether "AS" and the number `n` (below 101) is one of the sample's
// assemblers, or with `listed` of the list's; worked out once.
bool programsassembler(std::uint64_t n, bool listed) {
  static const auto taken = [] {
    std::array<std::array<bool, 101>, 2> t{};
    for (std::uint64_t i = 0; i < t[0].size(); i++) {
      const std::string name = "AS" + std::to_string(i);
      for (std::string_view a : measured) t[0][i] = t[0][i] || a == name;
      t[1][i] = t[0][i];
      for (int a = 0; a < nassemblers; a++) t[1][i] = t[1][i] || eventassembler(a) == name;
    }
    return t;
  }();
  return n < taken[0].size() && taken[listed ? 1 : 0][n];
}

// The number of an assembler of the family that none of the programs
// serves: its name is "AS" and that number. Without `listed`, for the
// shapes measured before, of those of the sample; with it, of the list's
// as well.
std::uint64_t otherassembler(Gen& g, bool listed = false) {
  std::uint64_t n = between(g, 11, 99);
  while (programsassembler(n, listed)) n++;
  return n;
}

// The comment line in front of the entries of assembler "AS" and `n`.
void forline(Gen& g, std::uint64_t n) {
  add(g, ";For AS");
  addnum(g, n);
  add(g, " (Quorvel Assembler for ");
  add(g, pick(g, processors));
  add(g, ")");
  endline(g);
}

// The "[EXTENSIONS]" section: file types of the editor's languages and the
// entries of several assemblers, one of them active, the others commented
// out, with lines that only look like an assembler's.
void extensionsection(Gen& g) {
  header(g, "EXTENSIONS");
  int active = int(below(g, nasm));
  for (std::uint64_t i = 0, k = between(g, 4, 12); i < k; i++) filetype(g);
  for (int a = 0; a < nasm; a++) {
    if (a != active && chance(g, 300)) continue;
    add(g, ";For ");
    add(g, assemblers[a]);
    add(g, " (Quorvel Assembler for ");
    add(g, processors[a]);
    add(g, ")");
    endline(g);
    static constexpr std::string_view entry[] = {"ASM=", "ASI="};
    for (std::string_view e : entry) {
      if (a != active) add(g, ";");
      add(g, chance(g, 150) ? (e[2] == 'M' ? "asm=" : "Asi=") : e);
      add(g, assemblers[a]);
      endline(g);
    }
  }
  static constexpr std::string_view lookalikes[] = {"INCL=AS74", "ASM=AS745", ";ASM=AS10X",
                                                    "ASMX=AS77", "LST=ASPIC"};
  for (std::string_view l : lookalikes) {
    if (chance(g, 500)) continue;
    add(g, l);
    endline(g);
  }
  for (std::uint64_t i = 0, k = between(g, 2, 10); i < k; i++) filetype(g);
}

void anysection(Gen& g) {
  std::uint64_t r = below(g, 1000);
  if (r < 500) {
    settings(g);
  } else if (r < 600) {
    recent(g);
  } else if (r < 750) {
    language(g);
  } else if (r < 880) {
    wordlist(g);
  } else if (r < 940) {
    templates(g);
  } else if (r < 960) {
    nearmiss(g);
  } else {
    int a = int(below(g, nasm));
    if (chance(g, 500))
      oldcolours(g, assemblers[a]);
    else
      oldkeywords(g, assemblers[a], processors[a]);
  }
  gap(g);
}

// The shapes besides the realistic file. Each begins with an
// "[EXTENSIONS]" section as the realistic file has it.

void line(Gen& g, std::string_view a, std::string_view b = {}) {
  add(g, a);
  add(g, b);
  endline(g);
}

// For each of those, a short section of the editor's that names the
// assembler, then its two old sections, each a line long: each of their
// programs removes two sections out of every twelve.
void removalblock(Gen& g) {
  for (std::string_view a : measured) {
    header(g, "S");
    line(g, "A=1");
    line(g, "ASM=", a);
    emptyline(g);
    g.old = true;
    g.stats.oldsections += 2;
    header(g, a);
    line(g, "Z=REG");
    emptyline(g);
    header(g, a, "CONFIG");
    line(g, "A=1");
    emptyline(g);
    g.old = false;
  }
}

// Headers only, of sections that are no assembler's: for each of those
// assemblers, one whose name it begins with, one whose name begins with
// it, and another.
void headerblock(Gen& g) {
  for (std::string_view a : measured) {
    header(g, a.substr(0, a.size() - 1));
    header(g, a, "X");
    header(g, "B");
  }
}

// An "[EXTENSIONS]" section that fills nearly all of the file with the
// entries of other assemblers, commented out or not, and file types; then
// the file goes on as the realistic one does.
void extensionsbody(Gen& g) {
  extensionsection(g);
  std::uint64_t tail = g.left / 16;
  while (g.left > tail) {
    if (chance(g, 700)) {
      filetype(g);
      continue;
    }
    std::uint64_t n = otherassembler(g);
    forline(g, n);
    bool active = chance(g, 100);
    for (std::string_view e : {"ASM=AS", "ASI=AS"}) {
      if (!active) add(g, ";");
      add(g, e);
      addnum(g, n);
      endline(g);
    }
  }
  emptyline(g);
  while (g.left > 0) anysection(g);
}

// The realistic file, also with CR LF or mixed line ends.
void realisticbody(Gen& g) {
  for (std::uint64_t i = 0, k = between(g, 1, 3); i < k && g.left > 0; i++) {
    settings(g);
    emptyline(g);
  }
  extensionsection(g);
  emptyline(g);
  while (g.left > 0) anysection(g);
}

void removalbody(Gen& g) {
  extensionsection(g);
  emptyline(g);
  while (g.left > 0) removalblock(g);
}

void headersbody(Gen& g) {
  extensionsection(g);
  emptyline(g);
  while (g.left > 0) headerblock(g);
}

void onebytebody(Gen& g) {
  extensionsection(g);
  emptyline(g);
  while (g.left > 0) {
    g.line[g.n++] = valuechars[below(g, 64)];
    endline(g);
  }
}

void emptyrunsbody(Gen& g) {
  extensionsection(g);
  emptyline(g);
  while (g.left > 0) {
    settings(g);
    for (std::uint64_t i = 0, k = between(g, 100, 5000); i < k; i++) emptyline(g);
  }
}

// The shapes that isolate one kind of event, and the one made at random
// from all of them. Each begins with a bare "[EXTENSIONS]" line, but for
// the random one, which begins as the realistic file does.

// Keys of lines that nothing but their bytes make a merge look at: none
// begins as an entry does.
constexpr std::string_view plainkeys[] = {
    "TabSize", "WordWrap", "Font", "Background", "Text", "Selection", "Margin", "Left",
    "Top", "Width", "Height", "Command", "Dir", "Title", "Hotkey", "Flags",
    "SaveOnExit", "Backup", "UndoLimit", "Last", "Count", "Mode", "Path", "Filter"};

constexpr bool plainfirst(char c) { return c != '[' && c != ';' && c != 'A' && c != 'a'; }
constexpr bool keysplain() {
  for (std::string_view k : plainkeys)
    if (!plainfirst(k[0])) return false;
  return true;
}
static_assert(keysplain());

// A plain line: a key and `len` characters of value text.
void plainvalue(Gen& g, std::size_t len) {
  add(g, pick(g, plainkeys));
  add(g, "=");
  addtext(g, len);
  endline(g);
}

// `len` small letters, blanks and punctuation: no digit and no capital.
void addwords(Gen& g, std::size_t len) { addchars(g, len, "abcdefghijklmnopqrstuvwxyz .,-()"); }

// An entry of another assembler, in one of the letter cases the entries
// come in: a line a merge comments out.
void otherentry(Gen& g) {
  static constexpr std::string_view forms[] = {"ASM=", "ASI=", "asm=", "asi=", "Asm=", "aSI="};
  add(g, pick(g, forms));
  add(g, "AS");
  addnum(g, otherassembler(g, true));
  endline(g);
}

// A line of the "[EXTENSIONS]" section that begins as the lines that do
// not stay do, and stays: a comment of no entry, or a line beginning with
// "A" or "a" whose next letter is not the "S" of "ASM" and "ASI".
void firstbyteline(Gen& g) {
  static constexpr char seconds[] = "bcdefghijklmnopqrtuvwxyzBCDEFGHIJKLMNOPQRTUVWXYZ";
  switch (below(g, 3)) {
    case 0:
      add(g, ";");
      addwords(g, between(g, 8, 60));
      break;
    default:
      add(g, chance(g, 500) ? "A" : "a");
      g.line[g.n++] = seconds[below(g, sizeof seconds - 1)];
      addwords(g, between(g, 1, 10));
      add(g, "=");
      addtext(g, between(g, 1, 30));
  }
  endline(g);
}

// An "[EXTENSIONS]" section that fills the file, a third of its lines
// entries of other assemblers, to comment out, the others file types and
// now and then a comment: a line to comment out in every 30 bytes or so.
void commentedbody(Gen& g) {
  header(g, "EXTENSIONS");
  while (g.left > 0) {
    std::uint64_t r = below(g, 1000);
    if (r < 340) {
      otherentry(g);
    } else if (r < 370) {
      forline(g, otherassembler(g, true));
    } else {
      filetype(g);
    }
  }
}

// Plain lines of CR LF line ends, every other one ending in a bare line
// feed, half of them in the "[EXTENSIONS]" section and half behind it.
void barelfbody(Gen& g) {
  header(g, "EXTENSIONS");
  std::uint64_t half = g.left / 2;
  while (g.left > half) plainvalue(g, between(g, 1, 24));
  header(g, pick(g, sectionnames));
  while (g.left > 0) plainvalue(g, between(g, 1, 24));
}

// Behind a section of the editor's, a short old section of each program's
// assembler, over and over, each time in another order: every program
// removes one section in every 15 bytes or so for each program (60 for
// four), and passes the headers of the others, but for the one that ends
// its own section.
void droppedbody(Gen& g) {
  static constexpr std::string_view body[] = {"Z=REG", "A=1", "MOV=CPU", "CASE=0"};
  header(g, "EXTENSIONS");
  header(g, pick(g, sectionnames));
  line(g, "TabSize=8");
  emptyline(g);
  while (g.left > 0) {
    int order[nassemblers];
    for (int i = 0; i < nassemblers; i++) order[i] = i;
    for (int i = nassemblers - 1; i > 0; i--) std::swap(order[i], order[below(g, std::uint64_t(i) + 1)]);
    for (int a : order) {
      g.old = true;
      g.stats.oldsections++;
      header(g, eventassembler(a), chance(g, 250) ? "CONFIG" : "");
      line(g, pick(g, body));
      if (chance(g, 500)) emptyline(g);
      g.old = false;
    }
  }
}

// Nothing behind the "[EXTENSIONS]" line but runs of plain lines and runs
// of empty lines: no header ends that section.
void noheadersbody(Gen& g) {
  header(g, "EXTENSIONS");
  while (g.left > 0) {
    for (std::uint64_t i = 0, k = between(g, 1, 60); i < k; i++) plainvalue(g, valuelength(g));
    for (std::uint64_t i = 0, k = between(g, 1, 400); i < k; i++) emptyline(g);
  }
}

// Every line begins with a byte that the lines a merge decides on begin
// with, and none needs a decision: half the file in the "[EXTENSIONS]"
// section, lines that stay though they begin with ";", "A" or "a", the
// other half headers of sections of no assembler.
void firstbytesbody(Gen& g) {
  header(g, "EXTENSIONS");
  std::uint64_t half = g.left / 2;
  while (g.left > half) firstbyteline(g);
  while (g.left > 0) {
    add(g, "[");
    add(g, pick(g, sectionnames));
    if (chance(g, 500)) addnum(g, below(g, 1000));
    add(g, "]");
    g.stats.sections++;
    endline(g);
  }
}

// Lines in a thousand that make an event, drawn for a stretch of a file:
// none, a few, some or many.
unsigned density(Gen& g) {
  switch (below(g, 4)) {
    case 0:
      return 0;
    case 1:
      return unsigned(between(g, 1, 10));
    case 2:
      return unsigned(between(g, 11, 100));
    default:
      return unsigned(between(g, 101, 400));
  }
}

// Where the stretch that begins now ends, as the bytes left to write then,
// but not in front of `end`.
std::uint64_t stretchend(Gen& g, std::uint64_t end) {
  std::uint64_t n = between(g, 4 << 10, 256 << 10);
  return g.left > end + n ? g.left - n : end;
}

// A file of every kind of event, made at random: LF or CR LF line ends,
// the realistic beginning, then the "[EXTENSIONS]" section taking from
// none to half of the file, and sections of the editor's, near misses and
// old sections of the programs' assemblers in the rest. Every stretch
// of some kilobytes draws its own densities of each event.
void randombody(Gen& g) {
  bool crlf = chance(g, 500);
  g.crlf = g.crlf || crlf;
  for (std::uint64_t i = 0, k = below(g, 3); i < k && g.left > 0; i++) {
    settings(g);
    emptyline(g);
  }
  extensionsection(g);
  std::uint64_t rest = g.left - g.left / 1000 * below(g, 501);
  while (g.left > rest) {
    unsigned comment = density(g), first = density(g), empty = density(g);
    g.flip = g.crlf ? density(g) : 0;
    for (std::uint64_t end = stretchend(g, rest); g.left > end;) {
      unsigned r = unsigned(below(g, 1000));
      if (r < comment)
        otherentry(g);
      else if (r < comment + first)
        firstbyteline(g);
      else if (r < comment + first + empty)
        emptyline(g);
      else if (chance(g, 500))
        filetype(g);
      else
        plainvalue(g, valuelength(g));
    }
  }
  g.flip = 0;
  header(g, pick(g, sectionnames));
  while (g.left > 0) {
    unsigned old = density(g), headers = density(g), empty = density(g);
    g.flip = g.crlf ? density(g) : 0;
    for (std::uint64_t end = stretchend(g, 0); g.left > end;) {
      unsigned r = unsigned(below(g, 1000));
      if (r < old) {
        g.old = true;
        g.stats.oldsections++;
        std::string_view a = eventassembler(int(below(g, nassemblers)));
        header(g, a, chance(g, 500) ? "CONFIG" : "");
        for (std::uint64_t i = 0, k = below(g, 4); i < k; i++) keyvalue(g);
        g.old = false;
      } else if (r < old + headers) {
        header(g, chance(g, 500) ? pick(g, sectionnames) : pick(g, nearmisses));
      } else if (r < old + headers + empty) {
        emptyline(g);
      } else {
        keyvalue(g);
      }
    }
  }
}

// How each shape is made, in the order of Shape: its body, its line ends, and how many lines in
// a thousand take the other line end.
struct ShapeMaker {
  void (*body)(Gen&);
  bool crlf;  // CR LF whatever the options say
  bool lf;    // LF whatever the options say
  unsigned flip;
  bool alternate;  // every other line takes the other line end
};

constexpr ShapeMaker makers[] = {
    {realisticbody, false, false, 0, false},   {realisticbody, true, false, 0, false},
    {removalbody, false, false, 0, false},     {headersbody, false, false, 0, false},
    {extensionsbody, false, false, 0, false},  {realisticbody, true, false, 20, false},
    {realisticbody, false, true, 20, false},   {onebytebody, false, false, 0, false},
    {emptyrunsbody, false, false, 0, false},   {commentedbody, false, false, 0, false},
    {barelfbody, true, false, 0, true},        {droppedbody, false, false, 0, false},
    {noheadersbody, false, false, 0, false},   {firstbytesbody, false, false, 0, false},
    {randombody, false, false, 0, false},
};

}  // namespace

constexpr unsigned commentedevents = eventbit(Event::commented);
constexpr unsigned barelfevents = eventbit(Event::barelf);
constexpr unsigned droppedevents = eventbit(Event::dropped);
constexpr unsigned headerevents = eventbit(Event::headers);

const ShapeName shapes[15] = {
    {Shape::realistic, "realistic", allevents, "a much grown colour file with sections of every kind"},
    {Shape::crlf, "crlf", allevents, "the realistic file with CR LF line ends"},
    {Shape::removal, "removal", droppedevents, "short old sections of four assemblers of the programs, over and over"},
    {Shape::headers, "headers", headerevents, "every line a header, many beginning like an assembler's"},
    {Shape::extensions, "extensions", commentedevents,
     "a huge [EXTENSIONS] section of other assemblers' entries"},
    {Shape::mixedcrlf, "mixed-crlf", barelfevents, "the realistic file with CR LF line ends, 2% bare LF"},
    {Shape::mixedlf, "mixed-lf", allevents, "the realistic file with LF line ends, 2% CR LF"},
    {Shape::onebyte, "one-byte", allevents, "lines of one byte each"},
    {Shape::emptyruns, "empty-runs", allevents, "sections with runs of 100 to 5000 empty lines between"},
    {Shape::commented, "commented", commentedevents,
     "a huge [EXTENSIONS] section, a line to comment out in every 30 bytes"},
    {Shape::barelf, "bare-lf", barelfevents, "CR LF line ends, a bare LF at the end of every other line"},
    {Shape::dropped, "dropped", droppedevents,
     "old sections of every program's assembler, each program's one in every 15 bytes a program"},
    {Shape::noheaders, "no-headers", allevents,
     "no header behind [EXTENSIONS]: runs of plain lines and of empty lines"},
    {Shape::firstbytes, "first-bytes", eventbit(Event::firstbytes) | headerevents,
     "every line begins with [, ;, A or a, and none needs a decision"},
    {Shape::random, "random", allevents, "every kind of event at densities drawn from the seed"},
};
static_assert(sizeof makers / sizeof makers[0] == sizeof shapes / sizeof shapes[0]);

bool shapenamed(const char* name, Shape* shape) {
  for (const ShapeName& s : shapes) {
    if (std::strcmp(s.name, name) == 0) {
      *shape = s.shape;
      return true;
    }
  }
  return false;
}

GenStats generate(const GenOptions& opt, GenEmit emit, void* ctx) {
  static Gen g;  // large buffers: not on the stack
  const ShapeMaker& m = makers[int(opt.shape)];
  g.rng = opt.seed;
  g.crlf = m.crlf || (opt.crlf && !m.lf);
  g.flip = m.flip;
  g.alternate = m.alternate;
  g.left = opt.size;
  g.emit = emit;
  g.ctx = ctx;
  g.stats = {};
  g.old = false;
  g.outn = 0;
  g.n = 0;

  m.body(g);
  if (g.outn > 0) emit(ctx, g.out, g.outn);
  g.outn = 0;
  return g.stats;
}

static void tostring(void* ctx, const char* p, std::size_t n) {
  static_cast<std::string*>(ctx)->append(p, n);
}

std::string generated(const GenOptions& opt, GenStats* stats) {
  std::string s;
  s.reserve(opt.size);
  GenStats st = generate(opt, tostring, &s);
  if (stats) *stats = st;
  return s;
}
