// The programs of the build, as the list in CMakeLists.txt names them, and
// the pieces of text each writes of its own.
#ifndef TINTLIST_TESTS_PROGRAMS_H
#define TINTLIST_TESTS_PROGRAMS_H

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"
#include "programlist.h"
#include "support/served.h"

struct Program {
  std::string name;
  std::string assembler;  // its assembler (with variants, that of a run without an argument)
  std::string processor;  // the processor text of its entries
  std::string other;      // another program's assembler
  std::string golden;     // its expected output on empty input, without an argument
  const ProcessorProfile* profile;
  std::string folder;     // of its profile
};

// The expected output on empty input of an assembler that the program of
// the profile in `folder` serves: FOLDER.txt, or FOLDER-ARGUMENT.txt for
// one selected by its argument.
inline std::string goldenname(std::string_view folder, const Served& s) {
  return std::string(folder) + (s.argument.empty() ? "" : "-" + s.argument) + ".txt";
}

inline const std::vector<Program> programs = [] {
  std::vector<Program> all;
  for (const ListedProgram& l : programlist) {
    const Served s = served(l.profile).front();
    all.push_back({std::string(l.profile.name), s.assembler, s.processor, "", goldenname(l.folder, s),
                   &l.profile, std::string(l.folder)});
  }
  for (std::size_t i = 0; i < all.size(); i++) all[i].other = all[(i + 1) % all.size()].assembler;
  return all;
}();

// The program of that name.
inline const Program& program(std::string_view name) {
  for (const Program& p : programs)
    if (p.name == name) return p;
  throw std::invalid_argument("no program " + std::string(name));
}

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
