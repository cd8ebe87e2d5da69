// The four programs, and the pieces of text each writes of its own.
#ifndef TINTLIST_TESTS_PROGRAMS_H
#define TINTLIST_TESTS_PROGRAMS_H

#include <string>

#include "process.h"

struct Program {
  const char* name;
  const char* assembler;   // its assembler
  const char* processor;   // the processor text of its entries
  const char* other;  // another assembler of the family
  const char* golden;
};

inline constexpr Program programs[] = {
    {"tintlist-m8", "AS74", "Mitsubishi 8 bit", "AS10", "m8.txt"},
    {"tintlist-m16", "AS77", "Mitsubishi 16 bit", "AS10", "m16.txt"},
    {"tintlist-78c10", "AS10", "78C10", "AS77", "78c10.txt"},
    {"tintlist-pic", "ASPIC", "16C5X", "AS10", "pic.txt"},
};

// Taken from the expected output on empty input: the instruction block,
// the colour section with its closing empty line, and the keyword section
// from the line end in front of its header; and the three entries of a
// merge.
struct Pieces {
  std::string block, colour, keywords, entries;
};

inline Pieces pieces(const Program& p) {
  std::string all = golden(p.golden);
  std::string a = p.assembler;
  std::size_t c = all.find("[" + a + "CONFIG]\n");
  std::size_t k = all.rfind("\n[" + a + "]\n");
  Pieces s;
  s.block = all.substr(0, c);
  s.colour = all.substr(c, k - c);
  s.keywords = all.substr(k);
  s.entries = ";For " + a + " (Quorvel Assembler for " + p.processor + ")\nASM=" + a + "\nASI=" + a + "\n";
  return s;
}

#endif
