#include "core/cmdline.h"

#include "core/letters.h"

#include <getopt.h>

#include <array>
#include <type_traits>

#ifndef TINTLIST_VERSION
#error "the build defines TINTLIST_VERSION, the project's version"
#endif

template <class... Parts>
static void wrong(Command& c, Parts... parts) {
  static_assert(sizeof...(parts) <= std::extent_v<decltype(Command::wrong)>);
  c.action = Action::Wrong;
  std::size_t n = 0;
  ((c.wrong[n++] = std::string_view(parts)), ...);
}

// The variant that `arg` names, or null.
static const ProcessorVariant* variant(const ProcessorProfile& p, std::string_view arg) {
  for (const ProcessorVariant& v : p.variants)
    if (sameletters(arg, v.argument)) return &v;
  return nullptr;
}

// The options as getopt_long takes them: short ones may be bundled (-bi F)
// and take their file name attached (-iF), long ones may be shortened to
// any unique beginning. Those without a short form have values above
// every byte.
enum { optversion = 256, optcheck };
constexpr option longoptions[] = {
    {"in-place", required_argument, nullptr, 'i'},
    {"backup", no_argument, nullptr, 'b'},
    {"check", no_argument, nullptr, optcheck},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, optversion},
    {nullptr, 0, nullptr, 0},
};
// "-": an argument that is not an option comes back where it stands, so
// the arguments are never reordered; ":": a missing file name is told
// apart from an unknown option.
constexpr char shortoptions[] = "-:i:bvh";

// Every byte as a text of its own, for messages that name one.
constexpr auto bytes = [] {
  std::array<char, 256> b{};
  for (std::size_t i = 0; i < b.size(); i++) b[i] = char(i);
  return b;
}();
static std::string_view byte(int c) { return {&bytes[std::size_t(c) & 0xff], 1}; }

// An option as a message names it: "--" and its long name when it was
// given in its long form `arg` ("--in=F"), else "-" and its letter.
struct Named {
  std::string_view dashes, name;
};
static Named named(int val, std::string_view arg) {
  if (arg.starts_with("--"))
    for (const option* o = longoptions; o->name; o++)
      if (o->val == val) return {"--", o->name};
  return {"-", byte(val)};
}

// Whether the long option `arg` ("--name" or "--name=value") begins the
// names of more than one of them.
static bool ambiguous(std::string_view arg) {
  std::string_view name = arg.substr(2, arg.find('=') - 2);
  if (name.empty()) return false;
  int n = 0;
  for (const option* o = longoptions; o->name; o++) {
    if (o->name == name) return false;
    n += std::string_view(o->name).starts_with(name);
  }
  return n > 1;
}

// What getopt_long's `o` (':' or '?') says is wrong with the option in
// argument `at`, in our own words.
static void badoption(Command& c, int o, std::string_view at) {
  if (o == ':') {
    // A missing file name; some getopt_long report a long option given a
    // value it does not take in the same way.
    Named n = named(optopt, at);
    return wrong(c, "option '", n.dashes, n.name,
                 optopt == 'i' ? "' needs a file name" : "' takes no argument");
  }
  if (optopt == 0)  // a long option: unknown, or not told by its beginning
    return wrong(c, ambiguous(at) ? "ambiguous option '" : "unknown option '", at, "'");
  for (const option* l = longoptions; l->name; l++)
    if (l->val == optopt) {
      Named n = named(optopt, at);
      return wrong(c, "option '", n.dashes, n.name, "' takes no argument");
    }
  return wrong(c, "unknown option '-", byte(optopt), "'");
}

void readcommand(const ProcessorProfile& p, int argc, const char* const* argv, Command& c) {
  c = Command{};
  const char* operand = nullptr;  // the first argument that is not an option
  const char* extra = nullptr;    // the first one after it
  auto take = [&](const char* arg) {
    if (!p.variants.empty() && !operand) {
      operand = arg;
      return;
    }
    if (!extra) extra = arg;
    c.files.push_back(arg);
  };
  // getopt_long keeps its place between calls: 0 starts it afresh. It
  // reorders nothing here (see shortoptions), so the cast is safe.
  optind = 0;
  opterr = 0;
  char* const* args = const_cast<char* const*>(argv);
  bool inplace = false;
  for (;;) {
    // The argument the next option stands in, whole.
    int next = optind > 0 ? optind : 1;
    std::string_view at = next < argc ? argv[next] : "";
    int o = argc > 0 ? getopt_long(argc, args, shortoptions, longoptions, nullptr) : -1;
    if (o == -1) break;
    switch (o) {
      case 1:
        take(optarg);
        break;
      case 'i':
        if (!*optarg) {
          Named n = named('i', at);
          return wrong(c, "option '", n.dashes, n.name, "' needs a file name");
        }
        inplace = true;
        c.files.push_back(optarg);
        break;
      case 'b':
        c.backup = true;
        break;
      case optcheck:
        c.check = true;
        break;
      case 'v':
        c.verbose = true;
        break;
      case 'h':
        c.action = Action::Help;
        return;
      case optversion:
        c.action = Action::Version;
        return;
      default:
        return badoption(c, o, at);
    }
  }
  // Behind "--", every argument.
  for (int i = optind > 0 ? optind : 1; i < argc; i++) take(argv[i]);
  if (c.backup && !inplace) return wrong(c, "option '-b' needs '-i FILE'");
  if (extra && !inplace) {
    c.unexpected = extra;
    return wrong(c, "unexpected argument '", extra, "'");
  }
  if (p.variants.empty()) {
    c.assembler = {p.processor, p.suffix, p.mask, p.registers};
  } else {
    std::string_view processor = operand ? std::string_view(operand) : p.processor;
    const ProcessorVariant* v = variant(p, processor);
    if (!v) {
      c.unexpected = operand;
      return wrong(c, "unknown ", p.varword, " '", processor, "'");
    }
    c.assembler = {processor, v->suffix, v->mask, v->registers};
  }
  c.action = inplace ? Action::InPlace : Action::Filter;
}

// The program's name and, where the profile has variants, the list of them.
static void callwith(Writer& w, const ProcessorProfile& p, std::string_view lead) {
  put(w, lead);
  put(w, p.name);
  if (p.variants.empty()) return;
  put(w, " [");
  put(w, p.varlist);
  put(w, "]");
}

void usage(Writer& w, const ProcessorProfile& p) {
  callwith(w, p, "Usage: ");
  putline(w, " [-b] [-v] -i FILE [FILE ...]");
  callwith(w, p, "       ");
  putline(w, " [-v] [<VELDRIMA.INI] [>file]");
  callwith(w, p, "       ");
  putline(w, " --check [-v] [-i FILE [FILE ...]]");
  putline(w, "       ", p.name, " -h | --help | --version");
}

void help(Writer& w, const ProcessorProfile& p) {
  put(w, p.name);
  putline(w, " writes the sections that the editor colour file VELDRIMA.INI needs");
  if (p.variants.empty()) {
    putline(w, "to highlight the source of assembler AS", p.suffix, " (", p.processor, "),");
  } else {
    putline(w, "to highlight the source of the assembler of a ", p.varword, ",");
  }
  putline(w, "and merges them into such a file.");
  puteol(w);
  usage(w, p);
  puteol(w);
  putline(w, "  -i FILE, --in-place FILE, --in-place=FILE");
  putline(w, "                merge into FILE itself: it is replaced whole, or left as it is;");
  putline(w, "                more FILEs may follow, each updated on its own");
  putline(w, "  -b, --backup  with -i: keep the old content as FILE.bak");
  putline(w, "  --check       write nothing: exit 0 when each FILE, or standard input, is");
  putline(w, "                as a merge makes it already, 1 when a merge would change one");
  putline(w, "  -v, --verbose tell on standard error, for each FILE, what was done");
  putline(w, "  -h, --help    show this help");
  putline(w, "  --version     show the version");
  puteol(w);
  putline(w, "Without -i the program reads standard input and writes standard output:");
  putline(w, "a VELDRIMA.INI with an [EXTENSIONS] line is merged; other input is copied,");
  putline(w, "followed by instructions to paste the sections by hand.");
  std::string_view arg;
  if (!p.variants.empty()) {
    puteol(w);
    putline(w, p.varword, "s, in any letter case (", p.processor, " without one):");
    for (const ProcessorVariant& v : p.variants) putline(w, "  ", v.argument, "  AS", v.suffix);
    arg = p.variants.back().argument;
  }
  puteol(w);
  putline(w, "Exit status: 0 done, 1 wrong command line, or with --check a file to change,");
  putline(w, "2 a file could not be read or written, or FILE was left as it was for lack");
  putline(w, "of an [EXTENSIONS] line.");
  puteol(w);
  putline(w, "Examples:");
  putline(w, "  ", p.name, arg.empty() ? "" : " ", arg, " -i VELDRIMA.INI");
  putline(w, "  ", p.name, arg.empty() ? "" : " ", arg, " < VELDRIMA.INI > NEW.INI");
}

void version(Writer& w, const ProcessorProfile& p) { putline(w, p.name, " " TINTLIST_VERSION); }
