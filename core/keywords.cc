#include "core/keywords.h"

#include <cstdint>

#include "core/match.h"

void showregs(Writer& w, const ProcessorProfile& p, const Assembler& a) {
  switch (p.listing) {
    case RegisterListing::ByValue:
      // A value of 256 and more is a register address times 256 plus a bit.
      for (const Register& r : a.registers) {
        putupper(w, r.name);
        putline(w, std::uint16_t(r.value) >= 256 ? "=BIT" : "=REG");
      }
      break;
    case RegisterListing::ByClass:
      for (const Register& r : a.registers) {
        putupper(w, r.name);
        putline(w, (r.class_ & 0xE0) == 0x60 ? "=BIT" : "=REG");
      }
      for (const Register& r : p.pairs) {
        putupper(w, r.name);
        putline(w, "=RPA");
      }
      break;
    case RegisterListing::Names:
      // Stored as they are to be written.
      for (const Register& r : a.registers) putline(w, r.name, "=REG");
      break;
  }
}

void showinstructions(Writer& w, const ProcessorProfile& p, const Assembler& a) {
  // The name of the row before, or the empty text when that row was not
  // listed; no name is empty, so a row after it is never a repeat.
  std::string_view mne;
  for (const Mnemonic& inst : p.instructions) {
    if (inst.mnemonic == mne) continue;
    mne = inst.mnemonic;
    if (a.variantbit == 0 || (a.variantbit & inst.variants) != 0) {
      putupper(w, inst.mnemonic);
      putline(w, "=CPU");
    } else {
      mne = {};
    }
  }
}

void showdirectives(Writer& w, const ProcessorProfile& p) {
  for (const Mnemonic& inst : p.directives) {
    std::string_view m = inst.mnemonic;
    if (m[0] == '=' || (m.size() > 1 && m[1] == '=')) continue;
    putupper(w, m.substr(0, m.find('(')));
    putline(w, "=ASM");
  }
}

void keywords(Writer& w, const ProcessorProfile& p, const Assembler& a, std::string_view name) {
  puteol(w);
  putline(w, std::string_view(&headerbyte, 1), name, keywordsend);
  putline(w, ";", a.processor, " Using ", name, " Version 5.32");
  putline(w, ";Internal register definitions for ", a.processor, ":");
  showregs(w, p, a);
  putline(w, ";Instruction set for ", a.processor, ":");
  showinstructions(w, p, a);
  putline(w, ";Assembler Directives for ", a.processor, ":");
  showdirectives(w, p);
  putupper(w, "endm");
  putline(w, "=ASM");
  putupper(w, "loop");
  putline(w, "=ASM");
}
