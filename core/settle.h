// The command line: what the run serves and how.
#ifndef TINTLIST_CORE_SETTLE_H
#define TINTLIST_CORE_SETTLE_H

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/io.h"
#include "core/profile.h"

// What the run serves, fixed before anything is read.
struct Settled {
  std::string_view cpuv;  // processor text of the comment lines
  std::string_view cpu;   // assembler suffix
  std::int16_t mask;
  std::span<const regdef> registers;
};

enum class Action {
  Filter,   // standard input to standard output
  InPlace,  // into each of `files` itself
  Help,
  Version,
  Wrong,    // a wrong command line: `wrong` says what is wrong
};

struct Command {
  Action action = Action::Filter;
  Settled settled = {};
  std::vector<const char*> files;  // InPlace: the files to update, in order
  bool backup = false;             // InPlace: keep each one's old content as FILE.bak
  // Wrong: the argument too many, or the one that names no variant, when
  // that is what is wrong.
  const char* unexpected = nullptr;
  // Wrong: the parts of one message line, such as "unknown option '",
  // "--bogus", "'".
  std::string_view wrong[5] = {};
};

// Reads the command line as getopt_long does. Options (-i FILE, -iFILE,
// --in-place FILE, --in-place=FILE, -b, --backup, -h, --help, --version,
// short ones bundled, long ones shortened to a unique beginning) may stand
// anywhere, and "--" ends them; --help and --version act as soon as they
// are met. With variants, the first argument that is not an option names
// the variant, compared over its whole length with a to z equal to A to Z,
// and is shown as typed; without one the default variant serves. Each -i
// names a file to update, and with -i every other argument does too, in
// the order given; without -i there is no other argument.
void settle(const ProcessorProfile& p, int argc, const char* const* argv, Command& c);

// The register table of processor code `Cpu`: the profile's own for any
// code it lists no table for.
std::span<const regdef> regsfor(const ProcessorProfile& p, std::int16_t Cpu);

// The usage text, the help and the version line, each naming the program by
// the profile's name.
void usage(Io& io, const ProcessorProfile& p);
void help(Io& io, const ProcessorProfile& p);
void version(Io& io, const ProcessorProfile& p);

#endif
