// The command line: what the run serves and how.
#ifndef TINTLIST_CORE_CMDLINE_H
#define TINTLIST_CORE_CMDLINE_H

#include <cstdint>
#include <span>
#include <string_view>

#include "core/profile.h"
#include "core/write.h"

// The assembler the run serves, fixed before anything is read.
struct Assembler {
  std::string_view processor;  // processor text of the comment lines
  std::string_view suffix;     // assembler suffix
  std::uint8_t mask;           // the variant's bit; 0: every instruction row
  std::span<const regdef> registers;
};

enum class Action {
  Filter,   // standard input to standard output
  InPlace,  // into `file` itself
  Help,
  Version,
  Wrong,    // a wrong command line: `wrong` says what is wrong
};

struct Command {
  Action action = Action::Filter;
  Assembler assembler = {};
  const char* file = nullptr;  // InPlace: the file to update
  bool backup = false;         // InPlace: keep its old content as FILE.bak
  // Wrong: the parts of one message line, such as "unknown option '",
  // "--bogus", "'".
  std::string_view wrong[5] = {};
};

// Reads the command line. Options (-i FILE, --in-place FILE, --in-place=FILE,
// -b, --backup, -h, --help, --version) may stand anywhere, and "--" ends
// them; --help and --version act as soon as they are met. A profile without
// variants takes no other argument. With variants, at most one argument
// names the variant, compared over its whole length with a to z equal to
// A to Z, and is shown as typed; without one the default variant serves.
void readcommand(const ProcessorProfile& p, int argc, const char* const* argv, Command& c);

// The usage text, the help and the version line, each naming the program by
// the profile's name.
void usage(Writer& w, const ProcessorProfile& p);
void help(Writer& w, const ProcessorProfile& p);
void version(Writer& w, const ProcessorProfile& p);

#endif
