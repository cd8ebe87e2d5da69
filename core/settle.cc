#include "core/settle.h"

#include "core/letters.h"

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

void settle(const ProcessorProfile& p, int argc, const char* const* argv, Command& c) {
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
    c.settled = {p.cpuv, p.cpu, p.mask, p.registers};
  } else {
    if (extra) return wrong(c, "unexpected argument '", extra, "'");
    std::string_view cpuv = operand ? std::string_view(operand) : p.cpuv;
    const ProcessorVariant* v = variant(p, cpuv);
    if (!v) return wrong(c, "unknown ", p.varword, " '", cpuv, "'");
    c.settled = {cpuv, v->cpu, v->mask, regsfor(p, v->Cpu)};
  }
  c.action = c.file ? Action::InPlace : Action::Filter;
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
  putline(io, " -i FILE [-b]");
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
  putline(io, "                merge into FILE itself: it is replaced whole, or left as it is");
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
