#include "core/cmdline.h"

#include "core/letters.h"
#include "core/texts.h"

#include <getopt.h>

#include <array>
#include <type_traits>

#ifndef TINTLIST_VERSION
#error "the build defines TINTLIST_VERSION, the project's version"
#endif

// Adds parts to the message of a wrong command line, such as a hint.
template <class... Parts>
static void more(Command& c, Parts... parts) {
  static_assert(sizeof...(parts) <= std::extent_v<decltype(Command::wrong)>);
  for (std::string_view part : {std::string_view(parts)...})
    if (c.wrongparts < std::size(c.wrong)) c.wrong[c.wrongparts++] = part;
}
// Makes the command line a wrong one, with a message of these parts.
template <class... Parts>
static void wrong(Command& c, Parts... parts) {
  c.action = Action::Wrong;
  c.wrongparts = 0;
  more(c, parts...);
}

// The processor text of a run without an argument: with variants, the
// first one's argument, as it is shown.
static std::string_view defaultprocessor(const ProcessorProfile& p) {
  return p.variants.empty() ? p.processor : p.variants.front().argument;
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
enum { optversion = 256, optcheck, optdiff, optremove };
constexpr option longoptions[] = {
    {"in-place", required_argument, nullptr, 'i'},
    {"backup", no_argument, nullptr, 'b'},
    {"check", no_argument, nullptr, optcheck},
    {"diff", no_argument, nullptr, optdiff},
    {"remove", no_argument, nullptr, optremove},
    {"output", required_argument, nullptr, 'o'},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, optversion},
    {nullptr, 0, nullptr, 0},
};
// "-": an argument that is not an option comes back where it stands, so
// the arguments are never reordered; ":": a missing file name is told
// apart from an unknown option.
constexpr char shortoptions[] = "-:i:o:bvh";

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
    return wrong(c, msg::optionopen, n.dashes, n.name,
                 optopt == 'i' || optopt == 'o' ? msg::needsafile : msg::takesnoargument);
  }
  if (optopt == 0)  // a long option: unknown, or not told by its beginning
    return wrong(c, ambiguous(at) ? msg::ambiguousoption : msg::unknownoption, at, "'");
  for (const option* l = longoptions; l->name; l++)
    if (l->val == optopt) {
      Named n = named(optopt, at);
      return wrong(c, msg::optionopen, n.dashes, n.name, msg::takesnoargument);
    }
  return wrong(c, msg::unknownshortoption, byte(optopt), "'");
}

// Whether the command line asks for --check or --diff: an argument in
// front of the first "--" that is one of them or a beginning of it, with a
// value or not.
static bool askscheck(int argc, const char* const* argv) {
  for (int i = 1; i < argc; i++) {
    std::string_view arg = argv[i];
    if (arg == "--") break;
    std::string_view name = arg.substr(0, arg.find('='));
    if (name.size() > 2 &&
        (std::string_view("--check").starts_with(name) || std::string_view("--diff").starts_with(name)))
      return true;
  }
  return false;
}

static void readoptions(const ProcessorProfile& p, int argc, const char* const* argv, Command& c,
                        FileExists exists) {
  auto isfile = [&](const char* name) { return exists && exists(name); };
  const char* operand = nullptr;  // the first argument that is not an option
  const char* extra = nullptr;    // the first one after it
  const char* second = nullptr;   // with variants: one after it that names a variant too
  const char* nofile = nullptr;   // with variants: one after it that names no file
  auto take = [&](const char* arg) {
    if (!p.variants.empty() && !operand) {
      operand = arg;
      return;
    }
    if (!extra) extra = arg;
    if (!second && !p.variants.empty() && variant(p, arg)) second = arg;
    if (!nofile && !p.variants.empty() && !isfile(arg)) nofile = arg;
    c.files.push_back(arg);
  };
  // getopt_long keeps its place between calls: 0 starts it afresh. It
  // reorders nothing here (see shortoptions), so the cast is safe.
  optind = 0;
  opterr = 0;
  char* const* args = const_cast<char* const*>(argv);
  bool inplace = false;
  for (bool ended = false; !ended;) {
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
      case 'o': {
        Named n = named(o, at);
        // The file given as an argument of its own, or attached to the
        // option: "-iX", "--in-place=X".
        const bool apart = optarg == argv[optind - 1];
        std::string_view file = optarg;
        if (apart && file == "--") {
          // "-i -- FILE": the options end, and FILE is the file, whatever
          // it begins with.
          if (optind >= argc) return wrong(c, msg::optionopen, n.dashes, n.name, msg::needsafile);
          file = argv[optind++];
          ended = true;
        }
        if (file.empty()) return wrong(c, msg::optionopen, n.dashes, n.name, msg::needsafile);
        // An option where the file should be: getopt_long would take it
        // for the file, and the option would be lost.
        if (apart && !ended && file.starts_with('-'))
          return wrong(c, msg::optionopen, n.dashes, n.name, msg::needsafilenot, file, "': ",
                       n.dashes, n.name, o == 'i' ? msg::takesthefile : msg::takesthefiletowrite,
                       n.dashes, n.name, msg::afilenamed, file, msg::iswrittenhere, file);
        if (o == 'o') {
          if (c.output) return wrong(c, msg::asecondoutput, file, msg::onefileoutput);
          c.output = file.data();
          break;
        }
        // "-i.bak" and "-ib" as sed and other programs read them: a
        // backup, which here is -b.
        if (!apart && n.dashes == "-" && !isfile(file.data()))
          return wrong(c, msg::optionitakes, file, msg::nosuchfileforbackup);
        inplace = true;
        c.files.push_back(file.data());
        break;
      }
      case 'b':
        c.backup = true;
        break;
      case optcheck:
        c.check = true;
        break;
      case optdiff:
        c.diff = c.check = true;
        break;
      case optremove:
        c.remove = true;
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
  const std::string_view processor = operand ? std::string_view(operand) : defaultprocessor(p);
  const ProcessorVariant* v = p.variants.empty() ? nullptr : variant(p, processor);
  if (second && v) {
    wrong(c, msg::asecond, p.variantlabel, " '", second, msg::eachrunserves);
    if (inplace && isfile(second)) more(c, msg::afileofthatname, second);
    return;
  }
  // Behind the variant, with -i: most likely a variant mistyped, and in
  // doubt nothing is updated.
  if (v && inplace && nofile)
    return wrong(c, msg::unexpectedargument, nofile, msg::nofileofthatname,
                 p.variantlabel, msg::isthefirstargument);
  // A file name that a hint may put behind "-i".
  auto tofile = [&](const char* arg) {
    if (isfile(arg)) more(c, msg::touseafile);
  };
  // -o takes what standard output would: nothing with --check, and -i
  // writes each FILE itself; --diff writes its diffs there.
  if (c.output && !c.diff && (inplace || c.check))
    return wrong(c, msg::optionogoes, inplace ? msg::iwritesitself : msg::checkwritesnothing);
  if (c.backup && !inplace) {
    // The command most likely meant: the file behind -i.
    const bool variantfirst = !p.variants.empty() && operand && v;
    const char* file = p.variants.empty() || variantfirst ? extra : operand;
    std::size_t after = c.files.size() - (file && file == extra ? 1 : 0);
    return wrong(c, msg::optionbneeds, p.name, variantfirst ? " " : "",
                 variantfirst ? operand : "", msg::backupinplace, file ? file : msg::fileword,
                 after > 0 ? " ..." : "");
  }
  if (extra && !inplace) {
    wrong(c, msg::unexpectedargument, extra, "'");
    return tofile(extra);
  }
  if (!p.variants.empty() && !v) {
    wrong(c, msg::unknownvariant, p.variantlabel, " '", processor, "'");
    return tofile(operand);
  }
  c.assembler = v ? Assembler{processor, v->suffix, v->variantbit, v->registers}
                  : Assembler{p.processor, p.suffix, p.variantbit, p.registers};
  c.action = inplace ? Action::InPlace : Action::Filter;
}

void readcommand(const ProcessorProfile& p, int argc, const char* const* argv, Command& c,
                 FileExists exists) {
  c = Command{};
  readoptions(p, argc, argv, c, exists);
  if (c.action == Action::Wrong) c.check = askscheck(argc, argv);
}

// The program's name and, where the profile has variants, the list of them.
static void callwith(Writer& w, const ProcessorProfile& p, std::string_view lead) {
  put(w, lead);
  put(w, p.name);
  if (p.variants.empty()) return;
  std::string_view between = " [";
  for (const ProcessorVariant& v : p.variants) {
    put(w, between);
    put(w, v.argument);
    between = "|";
  }
  put(w, "]");
}

// The program's name and, where the profile has variants, a place for one.
static void callshort(Writer& w, const ProcessorProfile& p) {
  put(w, "       ");
  put(w, p.name);
  if (!p.variants.empty()) put(w, " [VARIANT]");
}

void usage(Writer& w, const ProcessorProfile& p) {
  callwith(w, p, "Usage: ");
  putline(w, " [--remove] [-b] [-v] -i FILE ...");
  callshort(w, p);
  putline(w, " [--remove] [-v] [<VELDRIMA.INI] [-o FILE | >file]");
  callshort(w, p);
  putline(w, " [--remove] --check [-v] [-i FILE ...]");
  callshort(w, p);
  putline(w, " [--remove] --diff [-v] [-o FILE] [-i FILE ...]");
  putline(w, "       ", p.name, " -h | --help | --version");
}

void help(Writer& w, const ProcessorProfile& p) {
  put(w, p.name);
  putline(w, " writes the sections that the editor colour file VELDRIMA.INI");
  if (p.variants.empty()) {
    putline(w, "needs to highlight the source of assembler AS", p.suffix, " (", p.processor, "),");
  } else {
    putline(w, "needs to highlight the source of the assembler of a ", p.variantlabel, ",");
  }
  putline(w, "and merges them into such a file, or takes them out of it again.");
  puteol(w);
  usage(w, p);
  puteol(w);
  putline(w, "  -i FILE, --in-place FILE, --in-place=FILE");
  putline(w, "                 merge into FILE itself: replaced whole, or left as it is;");
  putline(w, "                 more FILEs may follow, each updated on its own");
  putline(w, "  -b, --backup   with -i: keep the old content as FILE.bak");
  putline(w, "  -o FILE, --output FILE, --output=FILE");
  putline(w, "                 write what would go to standard output to FILE, replaced");
  putline(w, "                 whole as -i replaces its FILE (in PowerShell, in place of >)");
  putline(w, "  --check        write nothing: tell by the exit status whether a merge would");
  putline(w, "                 change each FILE, or standard input, which must be a file");
  putline(w, "  --diff         as --check, and show on standard output, as a unified diff,");
  putline(w, "                 what a run would change, for patch or git apply to apply");
  putline(w, "  --remove       take this assembler out again instead of merging it: its");
  putline(w, "                 entries and sections go, and ASM and ASI go back to the one");
  putline(w, "                 other assembler whose entries the merge commented out");
  putline(w, "  -v, --verbose  tell on standard error, for each FILE, what was done");
  putline(w, "  -h, --help     show this help");
  putline(w, "  --version      show the version");
  puteol(w);
  putline(w, "Without -i the program reads standard input and writes standard output:");
  putline(w, "a VELDRIMA.INI with an [EXTENSIONS] line is merged; other input is copied,");
  putline(w, "followed by instructions to paste the sections by hand.");
  std::string_view arg;
  if (!p.variants.empty()) {
    puteol(w);
    putline(w, p.variantlabel, "s, in any letter case (", defaultprocessor(p), " without one):");
    for (const ProcessorVariant& v : p.variants) putline(w, "  ", v.argument, "  AS", v.suffix);
    arg = p.variants.back().argument;
  }
  puteol(w);
  putline(w, "Exit status                                     without --check  with --check");
  putline(w, "                                                                 or --diff");
  putline(w, "  each FILE, or standard input, up to date            0               0");
  putline(w, "  a run changes one (--check: would change one)       0               1");
  putline(w, "  a wrong command line: nothing was read              1               2");
  putline(w, "  a file could not be read or written, or FILE        2               2");
  putline(w, "  has no [EXTENSIONS] line and was left as it was");
  puteol(w);
  putline(w, "Examples:");
  putline(w, "  ", p.name, arg.empty() ? "" : " ", arg, " -i VELDRIMA.INI");
  putline(w, "  ", p.name, arg.empty() ? "" : " ", arg, " < VELDRIMA.INI > NEW.INI");
  putline(w, "  ", p.name, arg.empty() ? "" : " ", arg, " --diff -i VELDRIMA.INI");
  putline(w, "  ", p.name, arg.empty() ? "" : " ", arg, " --remove -i VELDRIMA.INI");
}

void version(Writer& w, const ProcessorProfile& p) { putline(w, p.name, " " TINTLIST_VERSION); }
