// What a program serves, read from its profile as the program reads its
// command line: its assembler, or with variants each variant's, for the
// tests, the fuzz targets and the benchmarks that go over them all.
#ifndef TINTLIST_SUPPORT_SERVED_H
#define TINTLIST_SUPPORT_SERVED_H

#include <string>
#include <vector>

#include "core/cmdline.h"
#include "core/profile.h"

struct Served {
  std::string argument;   // the command-line argument that selects it; empty: none
  std::string assembler;  // the assembler's name, "AS" and the suffix
  std::string processor;  // the processor text of the comment lines
};

// The assembler of a run without an argument first, then, with variants,
// that of each other variant, selected by its argument.
inline std::vector<Served> served(const ProcessorProfile& p) {
  std::vector<Served> all;
  auto add = [&](std::string argument) {
    const char* argv[] = {"tintlist", argument.c_str(), nullptr};
    Command c;
    readcommand(p, argument.empty() ? 1 : 2, argv, c);
    all.push_back({argument, "AS" + std::string(c.assembler.suffix), std::string(c.assembler.processor)});
  };
  add("");
  for (std::size_t i = 1; i < p.variants.size(); i++) add(std::string(p.variants[i].argument));
  return all;
}

#endif
