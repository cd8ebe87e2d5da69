// Fuzz target: the fuzzer's bytes are the configuration file, merged by one
// program in-process through the very code the program runs. Every input
// must keep the properties below; a broken one aborts with a message.
//
// Per target, the build defines:
//   TINTLIST_FUZZ_PROFILE  the profile object, such as profilem8
//   TINTLIST_FUZZ_ASXX     the assembler name it serves, such as "AS74"
//   TINTLIST_FUZZ_ARG      (optional) the one command-line argument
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

#include "core/io.h"
#include "core/memio.h"
#include "core/merge.h"
#include "core/profile.h"

extern const ProcessorProfile TINTLIST_FUZZ_PROFILE;

namespace {

constexpr std::string_view asxx = TINTLIST_FUZZ_ASXX;

// An input with a line that ends in more carriage returns than this is not
// merged again and again until it settles (see check below).
constexpr int maxcr = 6;

[[noreturn]] void broken(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "property broken: %s\n", what);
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
#ifdef TINTLIST_FUZZ_ARG
  const char* argv[] = {"tintlist", TINTLIST_FUZZ_ARG, nullptr};
#else
  const char* argv[] = {"tintlist", nullptr};
#endif
  r.status = ::run(TINTLIST_FUZZ_PROFILE, int(std::size(argv)) - 1, argv, *io);
  return r;
}

// The input as the rules see it.

struct Line {
  std::string_view text;  // without its line end
  bool eol;               // it had a line feed
};

struct Text {
  std::vector<Line> lines;
  bool crlf = false;      // the first line end is CR LF
  bool endseol = false;   // the last line has a line end
  int trailingcr = 0;     // most carriage returns at the end of one line's text
};

Text split(std::string_view data) {
  Text t;
  data = data.substr(0, data.find('\x1a'));  // nothing behind a Ctrl-Z is read
  bool first = true;
  while (!data.empty()) {
    std::size_t lf = data.find('\n');
    Line l{data.substr(0, lf), lf != std::string_view::npos};
    if (l.eol) {
      bool cr = l.text.ends_with('\r');
      if (first) t.crlf = cr;
      first = false;
      if (cr) l.text.remove_suffix(1);
    }
    int n = 0;
    while (n < int(l.text.size()) && l.text[l.text.size() - 1 - n] == '\r') n++;
    if (n > t.trailingcr) t.trailingcr = n;
    t.lines.push_back(l);
    data.remove_prefix(l.eol ? lf + 1 : data.size());
  }
  t.endseol = !t.lines.empty() && t.lines.back().eol;
  return t;
}

bool upeq(char c, char upper) { return c == upper || (c >= 'a' && c <= 'z' && c - 'a' + 'A' == upper); }

bool namechar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Whether the text begins with this assembler's whole name.
bool startsname(std::string_view s) {
  return s.substr(0, asxx.size()) == asxx && (s.size() == asxx.size() || !namechar(s[asxx.size()]));
}

// This assembler's entries of the "[EXTENSIONS]" section: ";For ASxx...",
// or ASM=ASxx / ASI=ASxx in any letter case, perhaps commented out.
bool ownentry(std::string_view l) {
  if (l.substr(0, 5) == ";For ") return startsname(l.substr(5));
  if (!l.empty() && l[0] == ';') l.remove_prefix(1);
  if (l.size() < 4 || !upeq(l[0], 'A') || !upeq(l[1], 'S') || l[3] != '=') return false;
  if (!upeq(l[2], 'M') && !upeq(l[2], 'I')) return false;
  return startsname(l.substr(4));
}

// A header of this assembler's colour or keyword section.
bool ownheader(std::string_view l) {
  if (l.substr(0, 1) != "[" || l.substr(1, asxx.size()) != asxx) return false;
  std::string_view rest = l.substr(1 + asxx.size());
  return rest.starts_with("]") || rest.starts_with("CONFIG]");
}

bool hasextensions(const Text& t) {
  for (const Line& l : t.lines)
    if (l.text.starts_with("[EXTENSIONS]")) return true;
  return false;
}

// The non-empty lines that must come through, in order.
std::vector<std::string_view> kept(const Text& t) {
  enum { before, extensions, rest } where = before;
  bool old = false;  // in one of this assembler's old sections
  std::vector<std::string_view> k;
  for (const Line& l : t.lines) {
    std::string_view s = l.text;
    if (where == before) {
      if (s.starts_with("[EXTENSIONS]")) where = extensions;
      if (!s.empty()) k.push_back(s);
      continue;
    }
    if (where == extensions) {
      if (s.empty()) {
        where = rest;
        continue;
      }
      if (s[0] != '[') {
        if (!ownentry(s)) k.push_back(s);
        continue;
      }
      where = rest;  // the header that ends the section opens the rest
    }
    if (s.empty()) {
      old = false;
      continue;
    }
    if (s[0] == '[') old = ownheader(s);
    if (!old) k.push_back(s);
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
// end in front of its header, in both kinds of line end.
const std::string& keywordsection(bool crlf) {
  static const std::string lf = [] {
    std::string all = run("").out;
    std::size_t at = all.rfind("\n[" + std::string(asxx) + "]\n");
    if (at == std::string::npos || !all.ends_with("\nLOOP=ASM\n"))
      broken("no keyword section on empty input", all);
    return all.substr(at);
  }();
  static const std::string dos = [] {
    std::string s;
    for (char c : lf) s += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return s;
  }();
  return crlf ? dos : lf;
}

void check(std::string_view data) {
  Text t = split(data);
  Result r = run(data);
  if (r.status != 0) broken("exit status not 0");
  if (r.out.find('\x1a') != std::string::npos) broken("a Ctrl-Z in the output");
  if (!r.out.ends_with(keywordsection(t.crlf)))
    broken("the output does not end with the keyword section");
  nothinglost(t, r.out);

  // How the input is cut into reads changes nothing, nor whether it is
  // read at all or looked at where it is.
  Result c = run(data, 1 + data.size() % 11);
  if (c.status != r.status || c.out != r.out) broken("the output depends on the size of reads");
  Result m = run(data, 0, true);
  if (m.status != r.status || m.out != r.out) broken("a mapped input gives another output");

  if (!hasextensions(t)) return;
  // A merge settles: merged again, its output comes back unchanged after
  // at most one more run, and at once for a tidy file, one that ends with
  // a line end and holds no two empty lines in a row. (The first merge of
  // an untidy file leaves work for the second: a last line without a line
  // end stands right above the keyword section, which a second merge sets
  // off by an empty line; empty lines after an "[EXTENSIONS]" section
  // follow the fresh colour section, and go with it in the second merge.)
  //
  // One thing takes more runs. In a file whose first line end is LF, a
  // line whose text ends with a carriage return is written with an LF
  // behind it, and the next run reads that carriage return as part of a
  // CR LF line end and drops it. A line that ends in k carriage returns
  // loses one per run, so the k runs that take them off come first here.
  int cr = t.crlf ? 0 : t.trailingcr;
  if (cr > maxcr) return;
  std::string prev = r.out;
  for (int i = 0; i < cr + 1; i++) prev = run(prev).out;  // the output of run cr + 2
  std::string next = run(prev).out;
  if (next != prev) broken("a merge does not settle within two runs");
  if (cr == 0 && t.endseol) {
    bool twoempty = false;
    for (std::size_t i = 1; i < t.lines.size(); i++)
      if (t.lines[i - 1].text.empty() && t.lines[i].text.empty()) twoempty = true;
    if (!twoempty && prev != r.out) broken("a tidy file does not merge to itself");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check({reinterpret_cast<const char*>(data), size});
  return 0;
}
