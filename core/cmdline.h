// The command line: what the run serves and how.
#ifndef TINTLIST_CORE_CMDLINE_H
#define TINTLIST_CORE_CMDLINE_H

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/profile.h"
#include "core/write.h"

enum class Action {
  Filter,   // standard input to standard output
  InPlace,  // into each of `files` itself
  Help,
  Version,
  Wrong,    // a wrong command line: `wrong` says what is wrong
};

struct Command {
  Action action = Action::Filter;
  Assembler assembler = {};
  std::vector<const char*> files;  // InPlace: the files to update, in order
  bool backup = false;             // InPlace: keep each one's old content as FILE.bak
  // Write nothing: tell whether a merge would change. Wrong: whether
  // --check or --diff stands on the command line, which makes its status 2.
  bool check = false;
  bool diff = false;               // as check, and the change shown as a unified diff
  bool remove = false;             // take this assembler out of the file instead of merging it
  const char* output = nullptr;    // the file the output goes to in place of standard output
  bool verbose = false;            // tell what was done to each file
  // Wrong: the parts of one message line, such as "unknown option '",
  // "--bogus", "'", and a hint where the mistake is plain.
  std::string_view wrong[16] = {};
  std::size_t wrongparts = 0;
};

// Whether `name` is an existing regular file, as the system tells it.
using FileExists = bool (*)(const char* name);

// Reads the command line as getopt_long does, with the options of
// cmdline.cc's table: they may stand anywhere, and "--" ends them; --help
// and --version act as soon as they are met. With variants, the first argument that is not an option names
// the variant, compared over its whole length with a to z equal to A to Z,
// and is shown as typed; without one the default variant serves. Each -i
// names a file to update, and with -i every other argument does too, in
// the order given; without -i there is no other argument.
// An option is never taken for a file: the file of -i given apart that
// begins with "-" is wrong ("-i -- -x" and "--in-place=-x" name the file
// "-x"), and so is one attached to -i ("-iX", "-biX") that `exists` (null:
// none exists) finds no file of. With variants, a second one is wrong, and
// with -i so is an argument behind the variant that names no file. -o
// names the file where standard output's bytes would go: wrong where
// nothing goes there (with -i or --check, but for --diff's diffs), and
// given twice.
void readcommand(const ProcessorProfile& p, int argc, const char* const* argv, Command& c,
                 FileExists exists = nullptr);

// The message line of a wrong command line, in parts.
inline std::span<const std::string_view> whatiswrong(const Command& c) {
  return {c.wrong, c.wrongparts};
}

// The usage text, the help and the version line, each naming the program by
// the profile's name.
void usage(Writer& w, const ProcessorProfile& p);
void help(Writer& w, const ProcessorProfile& p);
void version(Writer& w, const ProcessorProfile& p);

#endif
