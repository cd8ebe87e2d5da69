// Fuzz target: the fuzzer's bytes are the configuration file, merged by one
// program in-process through the very code the program runs, once for
// each assembler it serves (with variants, each variant's). Every input
// must keep the properties below; a broken one aborts with a message that
// names the assembler.
//
// Per target, the build defines TINTLIST_FUZZ_PROFILE, the profile object,
// such as profilem8.
//
// The checks do not use the core's own line tests: the input is split and
// classified here again, as simply as the rules allow, so that a fault in
// the core's tests cannot hide itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/cmdline.h"
#include "core/line.h"
#include "core/merge.h"
#include "core/profile.h"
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

// One run of the program on `input`: read into the buffer at most `chunk`
// bytes at a time (0: no limit), or with `mapped` looked at where it is, as
// a regular file is.
Result run(std::string_view input, std::size_t chunk = 0, bool mapped = false) {
  static std::unique_ptr<Io> io = std::make_unique<Io>();
  MemIn in{input};
  in.chunk = chunk;
  Result r;
  r.out.reserve(input.size() + (16 << 10));
  MemOut out{&r.out};
  ioinit(*io, memsource(in, false, mapped), memsink(out));
  const char* argv[] = {"tintlist", target->argument.c_str(), nullptr};
  Command c;
  readcommand(TINTLIST_FUZZ_PROFILE, target->argument.empty() ? 1 : 2, argv, c);
  if (c.action != Action::Filter) broken("the command line of the target is wrong");
  r.status = ::run(TINTLIST_FUZZ_PROFILE, c.assembler, *io).status;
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
// from its header to the next one.
std::vector<std::string_view> kept(const Text& t) {
  enum { before, extensions, rest } where = before;
  bool old = false;  // in one of this assembler's old sections
  std::vector<std::string_view> k;
  for (std::size_t i = 0; i < t.lines.size(); i++) {
    std::string_view s = t.lines[i];
    if (where == before) {
      if (isextensions(t, i)) where = extensions;
      if (!s.empty()) k.push_back(s);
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
  Result c = run(data, 1 + data.size() % 11);
  if (c.status != r.status || c.out != r.out) broken("the output depends on the size of reads");
  Result m = run(data, 0, true);
  if (m.status != r.status || m.out != r.out) broken("a mapped input gives another output");

  // One merge is enough: merged again, its output comes back unchanged.
  if (hasextensions(t) && run(r.out).out != r.out) broken("a second merge changes the output");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const Target& x : targets()) check({reinterpret_cast<const char*>(data), size}, x);
  return 0;
}
