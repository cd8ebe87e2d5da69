#include "core/merge.h"

#include <cstddef>
#include <cstdint>

#include "core/copyto.h"
#include "core/entry.h"
#include "core/keywords.h"
#include "core/letters.h"
#include "core/pass.h"

// Formats `a` followed by `b` into the fixed buffer `buf`.
static std::string_view join(char (&buf)[32], std::string_view a, std::string_view b) {
  std::size_t n = 0;
  for (char c : a) buf[n++] = c;
  for (char c : b) buf[n++] = c;
  return {buf, n};
}

int run(const ProcessorProfile& p, const Settled& s, Io& io) {
  // The assembler name, and in merge mode the section pattern made from it.
  char ASxx[32];
  static_assert(2 + maxcpu <= sizeof ASxx);
  std::string_view name = join(ASxx, "AS", s.cpu.substr(0, maxcpu));

  bool parsing = copyto(io, "[EXTENSIONS]", Match::Prefix);
  io.merged = parsing;
  bool handed = false;
  if (parsing)
    handed = entries(io, s, name);
  else
    instructions(io, s);
  colours(io, name);
  if (parsing) removeold(io, name, handed);
  keywords(io, p, s, name);
  return ioflush(io) ? exitok : exitfault;
}

void instructions(Io& io, const Settled& s) {
  putline(io, ";Cut and paste these sections into VELDRIMA.INI to add syntax highlighting");
  putline(io, ";support for various Quorvel Assemblers. Change the [EXTENSIONS] section");
  putline(io, ";to switch between assemblers.");
  puteol(io);
  putline(io, ";Place the following 3 lines into the [EXTENSIONS] section of VELDRIMA.INI");
  puteol(io);
  putline(io, ";Enable the following lines for Quorvel Assembler for ", s.cpuv);
  putline(io, ";ASM=AS", s.cpu);
  putline(io, ";ASI=AS", s.cpu);
  puteol(io);
}

bool entries(Io& io, const Settled& s, std::string_view ASxx) {
  linecopy(io);
  putline(io, ";For ", ASxx, " (Quorvel Assembler for ", s.cpuv, ")");
  putline(io, "ASM=", ASxx);
  putline(io, "ASI=", ASxx);
  // The section runs to the next header. Empty lines in it are written in
  // front of the next entry that is kept; those at its end become one.
  std::uint64_t newlines = 0;
  bool header = false;
  for (;;) {
    entrypass(io, ASxx, newlines);
    if (!linenext(io)) break;
    std::string_view line = linehead(io);
    if (lineempty(io) || namesthis(line, ASxx)) {
      newlines += lineempty(io);
      linedrop(io);
      continue;
    }
    if (line[0] == '[') {
      header = true;
      break;
    }
    for (; newlines > 0; newlines--) puteol(io);
    if (isasmorasi(line)) put(io, ";");
    linecopy(io);
  }
  puteol(io);
  return header;
}

void colours(Io& io, std::string_view ASxx) {
  putline(io, "[", ASxx, "CONFIG]");
  putline(io, "ASM=128,0,0");
  putline(io, "REG=0,128,0");
  putline(io, "BIT=0,128,128");
  putline(io, "CPU=0,0,128");
  putline(io, "KEYWORD=0,0,128");
  putline(io, "COMMENT=128,128,128");
  putline(io, "QUOTE=128,128,0");
  putline(io, "CHROMA=1");
  putline(io, "CMTSTART1=\";\"");
  putline(io, "CMTEND1=");
  putline(io, "CMTSTART2=\"if 0\"");
  putline(io, "CMTEND2=\"endif\"");
  putline(io, "CASE=0");
  puteol(io);
}

// Drops the old section whose header is in hand: every line up to the next
// header, or to the end of input. Returns true when a header is left in hand
// for the copier.
static bool skipsection(Io& io) {
  do {
    linedrop(io);
    lineskip(io, '[');
    if (!linenext(io)) return false;
  } while (lineempty(io) || linehead(io)[0] != '[');
  return true;
}

void removeold(Io& io, std::string_view ASxx, bool handed) {
  char Tmplab[32];
  static_assert(3 + maxcpu <= sizeof Tmplab);
  std::string_view pattern = join(Tmplab, "[", ASxx);
  while (copyto(io, pattern, Match::Section, handed)) handed = skipsection(io);
}
