// Fuzz target: the fuzzer's bytes are the configuration file, merged by one
// program in-process through the very code the program runs, once for
// each assembler it serves (with variants, each variant's), and that
// assembler taken out of it again (--remove), and each run's diff (--diff)
// applied to the input. Every input must keep the properties below; a
// broken one aborts with a message that names the assembler.
//
// Per target, the build defines TINTLIST_FUZZ_PROFILE, the profile object,
// such as profilem8.
//
// The checks do not use the core's own line tests: the input is split and
// classified here again, as simply as the rules allow, so that a fault in
// the core's tests cannot hide itself.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/cmdline.h"
#include "core/diff.h"
#include "core/line.h"
#include "core/merge.h"
#include "core/profile.h"
#include "core/unmerge.h"
#include "support/applydiff.h"
#include "support/memio.h"
#include "support/served.h"

extern const ProcessorProfile TINTLIST_FUZZ_PROFILE;

namespace {

// The assembler of the merge under check.
const Served* target = nullptr;

[[noreturn]] void broken(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "property broken for %s: %s\n", target->assembler.c_str(), what);
  if (!detail.empty()) std::fprintf(stderr, "%.*s\n", int(detail.size()), detail.data());
  std::abort();
}

struct Result {
  int status;
  std::string out;
};

// What a run is asked to do, beside merging.
struct Ask {
  std::size_t chunk = 0;  // read into the buffer at most this many bytes at a time (0: no limit)
  bool mapped = false;    // looked at where it is, as a regular file is
  bool remove = false;    // the assembler taken out instead
  bool again = true;      // a removal may read the input again, as from a file
  bool diff = false;      // the output is the diff of the run, against the input
};

Removal removal;  // what the last removal did

// The input read again, as a removal looks ahead.
long readagain(void* ctx, char* buf, std::size_t n, std::uint64_t off) {
  std::string_view data = *static_cast<const std::string_view*>(ctx);
  if (off >= data.size()) return 0;
  n = std::min<std::size_t>(n, data.size() - std::size_t(off));
  std::memcpy(buf, data.data() + off, n);
  return long(n);
}

// The input as a file, which a diff reads where the window has moved on.
int memoryfile(std::string_view data) {
  static int fd = memfd_create("fuzz-input", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 ||
      pwrite(fd, data.data(), data.size(), 0) != ssize_t(data.size()))
    broken("no file for the diff");
  return fd;
}

// One run of the program on `input`, as `ask` says.
Result run(std::string_view input, const Ask& ask = {}) {
  static std::unique_ptr<Io> io = std::make_unique<Io>();
  static std::unique_ptr<Writer> shown = std::make_unique<Writer>();
  static Diff diff;
  MemIn in{input};
  in.chunk = ask.chunk;
  Result r, shownout;
  r.out.reserve(input.size() + (16 << 10));
  MemOut out{&r.out}, diffout{&shownout.out};
  const char* argv[] = {"tintlist", target->argument.c_str(), nullptr};
  Command c;
  readcommand(TINTLIST_FUZZ_PROFILE, target->argument.empty() ? 1 : 2, argv, c);
  if (c.action != Action::Filter) broken("the command line of the target is wrong");
  if (ask.diff) {
    // A small store, so that hunks go to the temporary file too.
    diff.memlimit = 200;
    writeinit(*shown, memsink(diffout));
    diffinit(diff, memoryfile(input), 0, input.size(), &io->in, shown.get(), "F.INI");
    ioinit(*io, memsource(in, false, ask.mapped), diffsink(diff));
  } else {
    ioinit(*io, memsource(in, false, ask.mapped), memsink(out));
  }
  const Ahead ahead{readagain, &input};
  Outcome o = ask.remove ? unmerge(c.assembler, *io, ask.again ? &ahead : nullptr, removal)
                         : ::run(TINTLIST_FUZZ_PROFILE, c.assembler, *io);
  r.status = o.status;
  if (ask.diff) {
    if (!diffend(diff, !ask.remove || removal.any()) || !writeflush(*shown)) broken("the diff failed");
    r.out = shownout.out;
  }
  return r;
}

// The input as the rules see it.

struct Text {
  std::vector<std::string_view> lines;  // without their line ends
  bool crlf = false;  // the output's line ends are CR LF
};

bool endscr(std::string_view l) { return !l.empty() && l.back() == '\r'; }

Text split(std::string_view data) {
  data = data.substr(0, data.find('\x1a'));  // nothing behind a Ctrl-Z is read
  // Each line with what ends it: its line feed, or the end of input.
  std::vector<std::string_view> raw;
  while (!data.empty()) {
    std::size_t lf = data.find('\n');
    raw.push_back(data.substr(0, lf));
    data.remove_prefix(lf == std::string_view::npos ? data.size() : lf + 1);
  }
  Text t;
  if (raw.empty()) return t;
  // The first line end decides whether a line is empty; the first line
  // the output keeps decides its line ends. That is the first line, unless
  // the empty lines in front of an "[EXTENSIONS]" line are dropped.
  bool first = endscr(raw[0]);
  std::size_t f = 0;
  while (f < raw.size() && (raw[f].empty() || (first && raw[f] == "\r"))) f++;
  t.crlf = first;
  if (f > 0 && f < raw.size() && raw[f].starts_with("[EXTENSIONS]")) t.crlf = endscr(raw[f]);
  for (std::size_t i = 0; i < raw.size(); i++) {
    std::string_view l = i < f ? std::string_view() : raw[i];
    if (t.crlf && endscr(l)) l.remove_suffix(1);
    t.lines.push_back(l);
  }
  return t;
}

bool upeq(char c, char upper) { return c == upper || (c >= 'a' && c <= 'z' && c - 'a' + 'A' == upper); }

bool namechar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Whether the text begins with this assembler's whole name.
bool startsname(std::string_view s) {
  const std::string_view assembler = target->assembler;
  return s.substr(0, assembler.size()) == assembler && (s.size() == assembler.size() || !namechar(s[assembler.size()]));
}

// This assembler's entries of the "[EXTENSIONS]" section: ";For name...",
// or ASM=name / ASI=name in any letter case, perhaps commented out.
bool ownentry(std::string_view l) {
  if (l.substr(0, 5) == ";For ") return startsname(l.substr(5));
  if (!l.empty() && l[0] == ';') l.remove_prefix(1);
  if (l.size() < 4 || !upeq(l[0], 'A') || !upeq(l[1], 'S') || l[3] != '=') return false;
  if (!upeq(l[2], 'M') && !upeq(l[2], 'I')) return false;
  return startsname(l.substr(4));
}

// A header of this assembler's colour or keyword section.
bool ownheader(std::string_view l) {
  const std::string_view assembler = target->assembler;
  if (l.substr(0, 1) != "[" || l.substr(1, assembler.size()) != assembler) return false;
  std::string_view rest = l.substr(1 + assembler.size());
  return rest.starts_with("]") || rest.starts_with("CONFIG]");
}

// Whether line i is an "[EXTENSIONS]" line: the first is looked at behind
// a byte-order mark at the start of the input.
bool isextensions(const Text& t, std::size_t i) {
  std::string_view l = t.lines[i];
  if (i == 0 && l.starts_with("\xEF\xBB\xBF")) l.remove_prefix(3);
  return l.starts_with("[EXTENSIONS]");
}

bool hasextensions(const Text& t) {
  for (std::size_t i = 0; i < t.lines.size(); i++)
    if (isextensions(t, i)) return true;
  return false;
}

// The non-empty lines that must come through, in order. A section runs
// from its header to the next one. A removal (`removal`) takes this
// assembler's sections in front of "[EXTENSIONS]" out too.
std::vector<std::string_view> kept(const Text& t, bool removal = false) {
  enum { before, extensions, rest } where = before;
  bool old = false;  // in one of this assembler's old sections
  std::vector<std::string_view> k;
  for (std::size_t i = 0; i < t.lines.size(); i++) {
    std::string_view s = t.lines[i];
    if (where == before) {
      if (isextensions(t, i)) {
        where = extensions;
        old = false;
      } else if (removal && s.starts_with("[")) {
        old = ownheader(s);
      } else if (removal && i == 0 && s.starts_with("\xEF\xBB\xBF[")) {
        old = ownheader(s.substr(3));
      }
      if (!s.empty() && !old) k.push_back(s);
      continue;
    }
    if (where == extensions) {
      if (!s.starts_with("[")) {
        if (!s.empty() && !ownentry(s)) k.push_back(s);
        continue;
      }
      where = rest;  // the header that ends the section opens the rest
    }
    if (s.starts_with("[")) old = ownheader(s);
    if (!old && !s.empty()) k.push_back(s);
  }
  return k;
}

// The output's lines; only the line ends the program writes are taken off.
std::vector<std::string_view> outlines(std::string_view out, bool crlf) {
  std::vector<std::string_view> v;
  while (!out.empty()) {
    std::size_t lf = out.find('\n');
    if (lf == std::string_view::npos) broken("the output does not end with a line end");
    std::string_view l = out.substr(0, lf);
    if (crlf) {
      if (!l.ends_with('\r')) broken("an LF line end in CR LF output");
      l.remove_suffix(1);
    }
    v.push_back(l);
    out.remove_prefix(lf + 1);
  }
  return v;
}

// Every kept line appears in the output in order, as it was or behind one
// ";". Taking the first fitting output line each time finds such an order
// whenever there is one.
void nothinglost(const Text& t, const std::string& out) {
  std::vector<std::string_view> want = kept(t);
  std::vector<std::string_view> have = outlines(out, t.crlf);
  std::size_t j = 0;
  for (std::string_view w : want) {
    while (j < have.size() && have[j] != w && !(have[j].starts_with(';') && have[j].substr(1) == w))
      j++;
    if (j == have.size()) broken("a line was lost", w);
    j++;
  }
}

// The keyword section as a run on empty input writes it, from the line
// end in front of its header.
std::string keywordsection() {
  std::string all = run("").out;
  std::size_t at = all.rfind("\n[" + target->assembler + "]\n");
  if (at == std::string::npos || !all.ends_with("\nLOOP=ASM\n"))
    broken("no keyword section on empty input", all);
  return all.substr(at);
}

// Each assembler the program serves, with its keyword section in both
// kinds of line end.
struct Target {
  Served served;
  std::string keywords[2];  // with LF, with CR LF line ends
};

const std::vector<Target>& targets() {
  static const std::vector<Target> all = [] {
    std::vector<Target> v;
    for (const Served& s : served(TINTLIST_FUZZ_PROFILE)) v.push_back({s, {}});
    for (Target& t : v) {
      target = &t.served;
      t.keywords[0] = keywordsection();
      for (char c : t.keywords[0]) t.keywords[1] += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return v;
  }();
  return all;
}

// Whether a line of this assembler's stands in front of "[EXTENSIONS]": a
// header of its sections, which a merge leaves and a removal takes out.
bool ownsectionbefore(const Text& t) {
  for (std::size_t i = 0; i < t.lines.size(); i++) {
    if (isextensions(t, i)) return false;
    std::string_view l = t.lines[i];
    if (i == 0 && l.starts_with("\xEF\xBB\xBF")) l.remove_prefix(3);
    if (ownheader(l)) return true;
  }
  return false;
}

// The diff of a run, applied to the input, gives the run's output.
void diffapplies(std::string_view data, const Result& r, const Ask& ask) {
  Ask d = ask;
  d.diff = true;
  std::string diff = run(data, d).out, applied, why;
  if (!applydiff(data, diff, applied, why)) broken("the diff does not apply", why + "\n" + diff);
  // A removal that takes nothing out leaves the file as it is, Ctrl-Z and all.
  if (applied != (ask.remove && !removal.any() ? std::string(data) : r.out))
    broken("the diff applied is not the output", diff);
}

// The properties of a removal of this assembler.
void checkremove(std::string_view data, const Text& t, const std::string& merged) {
  Ask remove;
  remove.remove = true;
  Result r = run(data, remove);
  if (r.status != 0) broken("exit status of a removal not 0");
  if (r.out.find('\x1a') != std::string::npos) broken("a Ctrl-Z in the output of a removal");
  // Taken out once is taken out: again, it is up to date.
  Result again = run(r.out, remove);
  if (again.out != r.out || removal.any()) broken("a second removal changes the output", again.out);
  // Read in pieces or looked at where it is, it is the same; read as from
  // a pipe, it may only leave an entry commented out where it could not
  // look far enough ahead.
  Ask pieces = remove;
  pieces.chunk = 1 + data.size() % 7;
  if (run(data, pieces).out != r.out) broken("a removal depends on the size of reads");
  Ask mapped = remove;
  mapped.mapped = true;
  if (run(data, mapped).out != r.out) broken("a mapped input gives another removal");
  diffapplies(data, r, remove);
  Ask pipe = pieces;
  pipe.again = false;
  Result p = run(data, pipe);
  bool unknown = false;
  for (const Owner& o : removal.owners) {
    unknown |= !o.seen;
    for (int i = 0; i < o.count; i++) unknown |= !o.candidates[i].known;
  }
  if (!unknown && p.out != r.out) broken("a removal from a pipe differs from one from a file", p.out);
  // A removal then a merge is the merge, where the removal took nothing
  // out that the merge leaves: a section in front of "[EXTENSIONS]".
  if (!ownsectionbefore(t) && run(r.out).out != merged) broken("a removal and a merge are not the merge");
  if (!hasextensions(t)) return;
  // A merge then a removal leaves no line of this assembler, and every
  // other line of the input in its order (perhaps commented out).
  Result back = run(merged, remove);
  Text m = split(merged);
  std::vector<std::string_view> lines = outlines(back.out, m.crlf);
  // A byte-order mark stays at the start of the file, in front of the
  // first line that stays: the lines are compared without it.
  constexpr std::string_view mark = "\xEF\xBB\xBF";
  if (!lines.empty() && lines[0].starts_with(mark)) lines[0].remove_prefix(mark.size());
  // The merge's entries stand in the first "[EXTENSIONS]" section; a
  // later one is a section like any other, copied as it stands.
  bool inextensions = false, seen = false;
  for (std::size_t i = 0; i < lines.size(); i++) {
    std::string_view l = lines[i];
    if (l.starts_with("[")) {
      inextensions = !seen && l.starts_with("[EXTENSIONS]");
      seen |= inextensions;
    }
    if (ownheader(l) || (inextensions && ownentry(l)))
      broken("a line of this assembler is left by a merge and a removal", l);
  }
  std::size_t j = 0;
  std::vector<std::string_view> want = kept(t, true);
  if (!want.empty() && !t.lines.empty() && want[0].data() == t.lines[0].data() && want[0].starts_with(mark))
    want[0].remove_prefix(mark.size());
  for (std::string_view w : want) {
    // A line may come back commented out, or an entry commented out
    // given back.
    while (j < lines.size() && lines[j] != w && !(lines[j].starts_with(';') && lines[j].substr(1) == w) &&
           !(w.starts_with(';') && w.substr(1) == lines[j]))
      j++;
    if (j == lines.size()) broken("a merge and a removal lose a line", w);
    j++;
  }
  // A file whose entries name one other assembler, whose keyword section
  // it holds, gets its entries back from a merge and a removal.
  const std::string other = "ASQQ";
  std::string y = "[EXTENSIONS]\nASM=" + other + "\nASI=" + other + "\n[" + other + "]\n" + std::string(data);
  std::string z = run(run(y).out, remove).out;
  if (!z.starts_with("[EXTENSIONS]\nASM=" + other + "\nASI=" + other + "\n[" + other + "]\n"))
    broken("a merge and a removal do not give the entries back", z.substr(0, 200));
}

void check(std::string_view data, const Target& x) {
  target = &x.served;
  Text t = split(data);
  Result r = run(data);
  if (r.status != 0) broken("exit status not 0");
  if (r.out.find('\x1a') != std::string::npos) broken("a Ctrl-Z in the output");
  if (!r.out.ends_with(x.keywords[t.crlf ? 1 : 0]))
    broken("the output does not end with the keyword section");
  nothinglost(t, r.out);

  // How the input is cut into reads changes nothing, nor whether it is
  // read at all or looked at where it is.
  Ask pieces;
  pieces.chunk = 1 + data.size() % 11;
  Result c = run(data, pieces);
  if (c.status != r.status || c.out != r.out) broken("the output depends on the size of reads");
  Ask mapped;
  mapped.mapped = true;
  Result m = run(data, mapped);
  if (m.status != r.status || m.out != r.out) broken("a mapped input gives another output");

  // One merge is enough: merged again, its output comes back unchanged.
  if (hasextensions(t) && run(r.out).out != r.out) broken("a second merge changes the output");

  // The diff of the merge gives the merge, read in pieces or mapped.
  diffapplies(data, r, data.size() % 2 ? pieces : mapped);
  checkremove(data, t, r.out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const Target& x : targets()) check({reinterpret_cast<const char*>(data), size}, x);
  return 0;
}
