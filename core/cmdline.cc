#include "core/cmdline.h"

#include "core/letters.h"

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

void readcommand(const ProcessorProfile& p, int argc, const char* const* argv, Command& c) {
  c = Command{};
  const char* operand = nullptr;  // the first argument that is not an option
  const char* extra = nullptr;    // the first one after it
  bool options = true;
  for (int i = 1; i < argc; i++) {
    std::string_view a = argv[i];
    if (!options || a.size() < 2 || a[0] != '-') {
      if (!operand)
        operand = argv[i];
      else if (!extra)
        extra = argv[i];
      continue;
    }
    if (a == "--") {
      options = false;
    } else if (a == "-h" || a == "--help") {
      c.action = Action::Help;
      return;
    } else if (a == "--version") {
      c.action = Action::Version;
      return;
    } else if (a == "-b" || a == "--backup") {
      c.backup = true;
    } else if (a == "-i" || a == "--in-place" || a.starts_with("--in-place=")) {
      std::string_view opt = a.substr(0, a.find('='));
      const char* file = nullptr;
      if (opt.size() < a.size())
        file = argv[i] + opt.size() + 1;
      else if (i + 1 < argc)
        file = argv[++i];
      if (c.file) return wrong(c, "option '", opt, "' given twice");
      if (!file || !*file) return wrong(c, "option '", opt, "' needs a file name");
      c.file = file;
    } else {
      return wrong(c, "unknown option '", a, "'");
    }
  }
  if (c.backup && !c.file) return wrong(c, "option '-b' needs '-i FILE'");
  if (p.variants.empty()) {
    if (operand) return wrong(c, "unexpected argument '", operand, "'");
    c.assembler = {p.processor, p.suffix, p.mask, p.registers};
  } else {
    if (extra) return wrong(c, "unexpected argument '", extra, "'");
    std::string_view processor = operand ? std::string_view(operand) : p.processor;
    const ProcessorVariant* v = variant(p, processor);
    if (!v) return wrong(c, "unknown ", p.varword, " '", processor, "'");
    c.assembler = {processor, v->suffix, v->mask, v->registers};
  }
  c.action = c.file ? Action::InPlace : Action::Filter;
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
  putline(w, " -i FILE [-b]");
  callwith(w, p, "       ");
  putline(w, " [<VELDRIMA.INI] [>file]");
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
  putline(w, "                merge into FILE itself: it is replaced whole, or left as it is");
  putline(w, "  -b, --backup  with -i: keep the old content as FILE.bak");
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
  putline(w, "Exit status: 0 done, 1 wrong command line, 2 a file could not be read");
  putline(w, "or written, or FILE was left as it was for lack of an [EXTENSIONS] line.");
  puteol(w);
  putline(w, "Examples:");
  putline(w, "  ", p.name, arg.empty() ? "" : " ", arg, " -i VELDRIMA.INI");
  putline(w, "  ", p.name, arg.empty() ? "" : " ", arg, " < VELDRIMA.INI > NEW.INI");
}

void version(Writer& w, const ProcessorProfile& p) { putline(w, p.name, " " TINTLIST_VERSION); }
