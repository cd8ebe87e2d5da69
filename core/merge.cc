// The merge driver: the steps of a run, each writing its part of the
// output, in the order they come in it.
#include "core/merge.h"

#include <cstddef>
#include <cstdint>

#include "core/copyto.h"
#include "core/decided.h"
#include "core/entry.h"
#include "core/keywords.h"
#include "core/pass.h"

// Formats `a` followed by `b` into the fixed buffer `buf`.
static std::string_view join(char (&buf)[32], std::string_view a, std::string_view b) {
  std::size_t n = 0;
  for (char c : a) buf[n++] = c;
  for (char c : b) buf[n++] = c;
  return {buf, n};
}

Outcome run(const ProcessorProfile& p, const Assembler& a, Io& io) {
  char namebuf[32];
  static_assert(2 + maxsuffix <= sizeof namebuf);
  std::string_view name = join(namebuf, assemblerprefix, a.suffix.substr(0, maxsuffix));

  // This assembler's old sections: their headers begin with the header
  // byte and the name.
  char patternbuf[32];
  static_assert(3 + maxsuffix <= sizeof patternbuf);
  const HeaderPattern old = {join(patternbuf, {&headerbyte, 1}, name), Follows::SectionEnd};

  Outcome o;
  o.merged = copyto(io, {extensionsheader, Follows::Anything}, old, o.infront);
  if (o.merged)
    o.commented = entries(io, a, name);
  else
    instructions(io.out, a, name);
  colours(io.out, name);
  if (o.merged) o.removed = copywithout(io, old);
  keywords(io.out, p, a, name);
  o.hadline = io.in.anyline;
  if (!ioflush(io)) o.status = exitfault;
  o.fault = iofault(io);
  o.error = ioerror(io);
  return o;
}

void instructions(Writer& w, const Assembler& a, std::string_view name) {
  putline(w, ";Cut and paste these sections into VELDRIMA.INI to add syntax highlighting");
  putline(w, ";support for various Quorvel Assemblers. Change the [EXTENSIONS] section");
  putline(w, ";to switch between assemblers.");
  puteol(w);
  putline(w, ";Place the following 3 lines into the [EXTENSIONS] section of VELDRIMA.INI");
  puteol(w);
  putline(w, ";Enable the following lines for Quorvel Assembler for ", a.processor);
  putline(w, ";ASM=", name);
  putline(w, ";ASI=", name);
  puteol(w);
}

std::uint64_t entries(Io& io, const Assembler& a, std::string_view name) {
  linecopy(io);
  putline(io.out, ";For ", name, " (Quorvel Assembler for ", a.processor, ")");
  putline(io.out, "ASM=", name);
  putline(io.out, "ASI=", name);
  // Empty lines are written in front of the next line that stays; those at
  // the section's end become one.
  std::uint64_t emptypending = 0, commented = 0;
  bool empty = false;  // the line before was empty
  for (;;) {
    // Not behind an empty line: the pass stopped in front of the empty
    // lines that end what it had, which are read one by one.
    if (!empty) entrypass(io, name, emptypending, commented);
    if (!linenext(io)) break;
    Verdict verdict = entryverdict(linehead(io), name);
    empty = verdict == Verdict::Empty;
    if (verdict == Verdict::Header) {
      linehold(io);
      break;
    }
    if (verdict == Verdict::Empty || verdict == Verdict::Drop) {
      emptypending += verdict == Verdict::Empty;
      linedrop(io);
      continue;
    }
    putwaiting(io.out, emptypending);
    putentry(io.out, verdict, commented);
    linecopy(io);
  }
  puteol(io.out);
  return commented;
}

void colours(Writer& w, std::string_view name) {
  putline(w, std::string_view(&headerbyte, 1), name, coloursend);
  putline(w, "ASM=128,0,0");
  putline(w, "REG=0,128,0");
  putline(w, "BIT=0,128,128");
  putline(w, "CPU=0,0,128");
  putline(w, "KEYWORD=0,0,128");
  putline(w, "COMMENT=128,128,128");
  putline(w, "QUOTE=128,128,0");
  putline(w, "CHROMA=1");
  putline(w, "CMTSTART1=\";\"");
  putline(w, "CMTEND1=");
  putline(w, "CMTSTART2=\"if 0\"");
  putline(w, "CMTEND2=\"endif\"");
  putline(w, "CASE=0");
  puteol(w);
}
