#include "core/keywords.h"

#include <cstdint>

void showregs(Io& io, const ProcessorProfile& p, const Settled& s) {
  switch (p.listing) {
    case RegisterListing::ByValue:
      // A value of 256 and more is a register address times 256 plus a bit.
      for (const regdef& r : s.registers) {
        putupper(io, r.name);
        putline(io, std::uint16_t(r.value) >= 256 ? "=BIT" : "=REG");
      }
      break;
    case RegisterListing::ByClass:
      for (const regdef& r : s.registers) {
        putupper(io, r.name);
        putline(io, (r.class_ & 0xE0) == 0x60 ? "=BIT" : "=REG");
      }
      for (const regdef& r : p.pairs) {
        putupper(io, r.name);
        putline(io, "=RPA");
      }
      break;
    case RegisterListing::Names:
      // Stored as they are to be written.
      for (const regdef& r : s.registers) putline(io, r.name, "=REG");
      break;
  }
}

void showinstructions(Io& io, const ProcessorProfile& p, const Settled& s) {
  // The name of the row before, or the empty text when that row was not
  // listed; no name is empty, so a row after it is never a repeat.
  std::string_view mne;
  for (const oper& inst : p.table) {
    if (inst.mnemonic == mne) continue;
    mne = inst.mnemonic;
    if (s.mask == 0 || (s.mask & std::int16_t(inst.cycles)) != 0) {
      putupper(io, inst.mnemonic);
      putline(io, "=CPU");
    } else {
      mne = {};
    }
  }
}

void showdirectives(Io& io, const ProcessorProfile& p) {
  for (const oper& inst : p.pseudo) {
    std::string_view m = inst.mnemonic;
    if (m[0] == '=' || (m.size() > 1 && m[1] == '=')) continue;
    putupper(io, m.substr(0, m.find('(')));
    putline(io, "=ASM");
  }
}

void keywords(Io& io, const ProcessorProfile& p, const Settled& s, std::string_view ASxx) {
  puteol(io);
  putline(io, "[AS", s.cpu, "]");
  putline(io, ";", s.cpuv, " Using ", ASxx, " Version 5.32");
  putline(io, ";Internal register definitions for ", s.cpuv, ":");
  showregs(io, p, s);
  putline(io, ";Instruction set for ", s.cpuv, ":");
  showinstructions(io, p, s);
  putline(io, ";Assembler Directives for ", s.cpuv, ":");
  showdirectives(io, p);
  putupper(io, "endm");
  putline(io, "=ASM");
  putupper(io, "loop");
  putline(io, "=ASM");
}
