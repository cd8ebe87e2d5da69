#include "core/settle.h"

#include "core/letters.h"

#include <getopt.h>

#include <array>
#include <cstring>
#include <type_traits>

#ifndef TINTLIST_VERSION
#error "the build defines TINTLIST_VERSION, the project's version"
#endif

std::span<const regdef> regsfor(const ProcessorProfile& p, std::int16_t Cpu) {
  for (const CpuRegisters& r : p.cpuregs)
    if (r.Cpu == Cpu) return r.registers;
  return p.registers;
}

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
enum { optversion = 256 };
constexpr option longoptions[] = {
    {"in-place", required_argument, nullptr, 'i'},
    {"backup", no_argument, nullptr, 'b'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, optversion},
    {nullptr, 0, nullptr, 0},
};
// "-": an argument that is not an option comes back where it stands, so
// the arguments are never reordered; ":": a missing file name is told
// apart from an unknown option.
constexpr char shortoptions[] = "-:i:bh";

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

void settle(const ProcessorProfile& p, int argc, const char* const* argv, Command& c) {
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
      case 'h':
        c.action = Action::Help;
        return;
      case optversion:
        c.action = Action::Version;
        return;
      case ':': {
        // A missing file name; some getopt_long report a long option
        // given a value it does not take in the same way.
        Named n = named(optopt, at);
        return wrong(c, "option '", n.dashes, n.name,
                     optopt == 'i' ? "' needs a file name" : "' takes no argument");
      }
      default:
        if (optopt == 0)  // a long option: unknown, or not told by its beginning
          return wrong(c, ambiguous(at) ? "ambiguous option '" : "unknown option '", at, "'");
        if (std::strchr("ibh", optopt) || optopt == optversion) {
          Named n = named(optopt, at);
          return wrong(c, "option '", n.dashes, n.name, "' takes no argument");
        }
        return wrong(c, "unknown option '-", byte(optopt), "'");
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
    c.settled = {p.cpuv, p.cpu, p.mask, p.registers};
  } else {
    std::string_view cpuv = operand ? std::string_view(operand) : p.cpuv;
    const ProcessorVariant* v = variant(p, cpuv);
    if (!v) {
      c.unexpected = operand;
      return wrong(c, "unknown ", p.varword, " '", cpuv, "'");
    }
    c.settled = {cpuv, v->cpu, v->mask, regsfor(p, v->Cpu)};
  }
  c.action = inplace ? Action::InPlace : Action::Filter;
}

// The program's name and, where the profile has variants, the list of them.
static void callwith(Io& io, const ProcessorProfile& p, std::string_view lead) {
  put(io, lead);
  put(io, p.name);
  if (p.variants.empty()) return;
  put(io, " [");
  put(io, p.varlist);
  put(io, "]");
}

void usage(Io& io, const ProcessorProfile& p) {
  callwith(io, p, "Usage: ");
  putline(io, " -i FILE [FILE ...] [-b]");
  callwith(io, p, "       ");
  putline(io, " [<VELDRIMA.INI] [>file]");
  putline(io, "       ", p.name, " -h | --help | --version");
}

void help(Io& io, const ProcessorProfile& p) {
  put(io, p.name);
  putline(io, " writes the sections that the editor colour file VELDRIMA.INI needs");
  if (p.variants.empty()) {
    putline(io, "to highlight the source of assembler AS", p.cpu, " (", p.cpuv, "),");
  } else {
    putline(io, "to highlight the source of the assembler of a ", p.varword, ",");
  }
  putline(io, "and merges them into such a file.");
  puteol(io);
  usage(io, p);
  puteol(io);
  putline(io, "  -i FILE, --in-place FILE, --in-place=FILE");
  putline(io, "                merge into FILE itself: it is replaced whole, or left as it is;");
  putline(io, "                more FILEs may follow, each updated on its own");
  putline(io, "  -b, --backup  with -i: keep the old content as FILE.bak");
  putline(io, "  -h, --help    show this help");
  putline(io, "  --version     show the version");
  puteol(io);
  putline(io, "Without -i the program reads standard input and writes standard output:");
  putline(io, "a VELDRIMA.INI with an [EXTENSIONS] line is merged; other input is copied,");
  putline(io, "followed by instructions to paste the sections by hand.");
  std::string_view arg;
  if (!p.variants.empty()) {
    puteol(io);
    putline(io, p.varword, "s, in any letter case (", p.cpuv, " without one):");
    for (const ProcessorVariant& v : p.variants) putline(io, "  ", v.argument, "  AS", v.cpu);
    arg = p.variants.back().argument;
  }
  puteol(io);
  putline(io, "Exit status: 0 done, 1 wrong command line, 2 a file could not be read");
  putline(io, "or written, or FILE was left as it was for lack of an [EXTENSIONS] line.");
  puteol(io);
  putline(io, "Examples:");
  putline(io, "  ", p.name, arg.empty() ? "" : " ", arg, " -i VELDRIMA.INI");
  putline(io, "  ", p.name, arg.empty() ? "" : " ", arg, " < VELDRIMA.INI > NEW.INI");
}

void version(Io& io, const ProcessorProfile& p) { putline(io, p.name, " " TINTLIST_VERSION); }
