/*
 * Turns command lines into Command values inside the test process and compares the outcome, the
 * wording of each error and the usage texts with fixed expectations. Two made-up profiles stand
 * for the two kinds of program, one whose first argument names a variant and one that has no
 * variants. An argument list goes through commandof to readcommand, with a fixed list of names
 * answering whether a file exists; the tests then look at the fields of the Command, or join the
 * pieces of whatiswrong into one line. The usage, version and help writers run against a memory
 * buffer that is flushed before it is read.
 */
#include "core/cmdline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "inprocess.h"

namespace {

// One array for each variant, so that the address of the array a Command ends up with tells which
// variant was chosen. They stand at namespace scope because the profiles and the expected values
// both refer to them.
constexpr Register regsa[] = {{"a", 1}};
constexpr Register regsb[] = {{"b", 2}};
constexpr Register regsc[] = {{"c", 3}};
// The order counts: the first entry serves when no variant is named, and the help's examples name
// the last one. The names mix capitals and small letters so that matching is tried in both
// directions, "16c5x" against "16C5X" and "16C71" against "16c71". The bits 1, 2 and 4 differ, so
// a mixed-up entry shows.
constexpr ProcessorVariant variants[] = {
    {"16C5X", "PIC", 1, regsa}, {"16c71", "PIC7X", 2, regsb}, {"17c42", "PIC42", 4, regsc}};

// Processor, suffix and registers are left out here: for this profile the tests expect them from
// the chosen variant. The label is the wording that error messages put in front of a name, as in
// "unknown PIC variant '16c7l'".
const ProcessorProfile withvariants = {
    .name = "tintlist-x",
    .instructions = {},
    .directives = {},
    .listing = RegisterListing::ByValue,
    .pairs = {},
    .variants = variants,
    .variantlabel = "PIC variant",
};

// With an empty variant list, the processor, suffix, bit and registers come from the profile
// itself, and an argument that is not an option has no variant to name: it is a file beside -i or
// an error.
const ProcessorProfile plain = {
    .name = "tintlist-y",
    .processor = "Y",
    .suffix = "99",
    .variantbit = 0,
    .instructions = {},
    .directives = {},
    .listing = RegisterListing::Names,
    .registers = regsa,
    .pairs = {},
    .variants = {},
};

// The files that exist, for the command lines below.
bool exists(const char* name) {
  // Compared by content and with letter case, so "F" is there and "f" is not; rows that give "f"
  // to -i show that a name given apart or with "=" need not exist. "17C42" is a file as well as a
  // variant in other letter case, which brings out the hint that such a file is written ./17C42.
  for (std::string_view f : {"F", "F.INI", "A", "B", "C", "G", "17C42"})
    if (name == f) return true;
  return false;
}

// Takes the list by value, so the program name put in front stays out of the caller's table. The
// vector is gone once the Command is returned, but the strings it pointed to are the caller's and
// live on. Unlike the argv of main, the array has no null pointer behind its last element, so the
// count alone may bound the reading.
Command commandof(const ProcessorProfile& p, std::vector<const char*> args) {
  // Deliberately neither profile's name: the messages are expected to say "use tintlist-y -b -i
  // FILE", so the name in them has to come from the profile and not from argument zero.
  args.insert(args.begin(), "prog");
  Command c;
  readcommand(p, int(args.size()), args.data(), c, exists);
  return c;
}

// The message comes in pieces that already hold their own blanks and quotes, so they are joined
// with nothing between them. The result has no program name in front and no line end.
std::string wrongline(const Command& c) {
  std::string s;
  for (std::string_view w : whatiswrong(c)) s += w;
  return s;
}

// Letter case is ignored when a variant is looked up, but the processor name keeps the spelling of
// the argument, while suffix, bit and registers come from the table entry.
TEST(Command, VariantNamedByTheOneArgument) {
  struct Case {
    std::vector<const char*> args;
    const char* processor;
    const char* suffix;
    int variantbit;
    const Register* regs;
  };
  // Without an argument the first variant, 16C5X, is taken. "16C71" finds the entry "16c71" and
  // brings its suffix PIC7X and bit 2, yet the processor reads "16C71". The last row shows that
  // "--" ends the options without using up the variant's place.
  const Case cases[] = {
      {{}, "16C5X", "PIC", 1, regsa},
      {{"16c71"}, "16c71", "PIC7X", 2, regsb},
      {{"16C71"}, "16C71", "PIC7X", 2, regsb},  // shown as typed
      {{"16c5x"}, "16c5x", "PIC", 1, regsa},
      {{"17C42"}, "17C42", "PIC42", 4, regsc},
      {{"--", "17c42"}, "17c42", "PIC42", 4, regsc},
  };
  for (const Case& c : cases) {
    Command got = commandof(withvariants, c.args);
    // Stops the test here on a mismatch, since the assembler fields mean nothing for a command
    // line that was refused; the message then says why it was.
    ASSERT_EQ(got.action, Action::Filter) << c.processor << ": " << wrongline(got);
    EXPECT_EQ(got.assembler.processor, c.processor);
    EXPECT_EQ(got.assembler.suffix, c.suffix);
    EXPECT_EQ(got.assembler.variantbit, c.variantbit);
    // Compares addresses, not contents: the registers have to be the variant's own array, not an
    // equal copy.
    EXPECT_EQ(got.assembler.registers.data(), c.regs) << c.processor;
  }
}

TEST(Command, CommandLines) {
  // One row is one command line. For Filter, Help and Version the file column is null, and for
  // Wrong it holds the whole message. The letters in set name the options that must be on; a
  // letter that is absent means the option must be off, so a row also catches a flag set by
  // mistake.
  struct Case {
    const ProcessorProfile* p;
    std::vector<const char*> args;
    Action action;
    const char* file;  // InPlace: the files, one space apart; Wrong: the message
    bool backup;
    const char* set = "";  // the other options set: c --check, d --diff, r --remove, v --verbose
    const char* output = nullptr;  // the file of -o
  };
  // Short names for the profile column: v has variants, n has none.
  const ProcessorProfile* v = &withvariants;
  const ProcessorProfile* n = &plain;
  // Kept as named strings because two rows each expect the same text. The table stores their
  // c_str() pointers, so they have to be declared before it and live as long.
  const std::string dashb = "option '-i' needs a file name, not '-b': -i takes the file to update: "
                            "-i FILE; a file named '-b' is written ./-b";
  const std::string dotbak = "option '-i' takes '.bak' for the file to update, and there is no such "
                             "file: for a backup, use -b -i FILE";
  // Two rules are easy to miss. A shortened option must fit one name: "--ver" fits --version and
  // --verbose and is refused, while "--vers" and "--verb" each fit one. In a bundle, -i takes the
  // rest of the word: "-biF" sets the backup and names F, which exists, whereas "-bi.bak" leaves
  // ".bak", which does not, and is refused. Also, without -i, a surplus argument is reported ahead
  // of a first one that names no variant, as in "16c84 F.INI".
  const Case cases[] = {
      {n, {}, Action::Filter, nullptr, false},
      {n, {"-i", "F.INI"}, Action::InPlace, "F.INI", false},
      {n, {"--in-place", "F.INI", "-b"}, Action::InPlace, "F.INI", true},
      {n, {"--backup", "--in-place=F.INI"}, Action::InPlace, "F.INI", true},
      {v, {"-i", "F", "16c71"}, Action::InPlace, "F", false},
      {v, {"16c71", "-i", "F"}, Action::InPlace, "F", false},
      // As getopt_long takes them: bundled, attached, shortened.
      {n, {"-bi", "F"}, Action::InPlace, "F", true},
      {n, {"-iF.INI"}, Action::InPlace, "F.INI", false},
      {n, {"-biF", "-b"}, Action::InPlace, "F", true},
      {n, {"--in", "F", "--back"}, Action::InPlace, "F", true},
      {n, {"--in=f"}, Action::InPlace, "f", false},  // given with "=": whether it exists or not
      {n, {"--vers", "--bogus"}, Action::Version, nullptr, false},
      {n, {"--h"}, Action::Help, nullptr, false},
      // An option is never the file: the file of -i begins with "-" only
      // behind "--", or given with "=".
      {n, {"-i", "-b"}, Action::Wrong, dashb.c_str(), false},
      {n, {"-bi", "-b", "F"}, Action::Wrong, dashb.c_str(), false},
      {n, {"--in-place", "--check", "F"}, Action::Wrong,
       "option '--in-place' needs a file name, not '--check': --in-place takes the file to update: "
       "--in-place FILE; a file named '--check' is written ./--check",
       false, "c"},
      {n, {"-i", "-"}, Action::Wrong,
       "option '-i' needs a file name, not '-': -i takes the file to update: -i FILE; a file named "
       "'-' is written ./-",
       false},
      {n, {"-i", "--", "-x"}, Action::InPlace, "-x", false},
      {n, {"-i", "--", "-x", "-y", "--check"}, Action::InPlace, "-x -y --check", false},
      {n, {"-i", "--", "--", "-i"}, Action::InPlace, "-- -i", false},
      {n, {"--in-place", "--"}, Action::Wrong, "option '--in-place' needs a file name", false},
      {n, {"--in-place=-x"}, Action::InPlace, "-x", false},
      {n, {"--", "-i", "F"}, Action::Wrong, "unexpected argument '-i'", false},
      // A file attached to -i must exist: "-i.bak" and "-ib" are most
      // likely meant as a backup.
      {n, {"-i.bak", "F"}, Action::Wrong, dotbak.c_str(), false},
      {n, {"-bi.bak", "F"}, Action::Wrong, dotbak.c_str(), false},
      {n, {"-ib", "F"}, Action::Wrong,
       "option '-i' takes 'b' for the file to update, and there is no such file: for a backup, use "
       "-b -i FILE",
       false},
      // Several files, each -i's and the arguments beside them, in order.
      {n, {"-i", "A", "-i", "B"}, Action::InPlace, "A B", false},
      {n, {"-i", "A", "B", "C"}, Action::InPlace, "A B C", false},
      {n, {"C", "-bi", "A", "B"}, Action::InPlace, "C A B", true},
      {n, {"-i", "A", "--", "-b"}, Action::InPlace, "A -b", false},
      {v, {"-i", "A", "16c71", "B"}, Action::InPlace, "A B", false},
      // One variant a run.
      {v, {"16c71", "17c42", "-i", "F"}, Action::Wrong,
       "a second PIC variant '17c42': each run serves one; run the program once for each", false},
      {v, {"16c71", "-i", "F", "16C5X"}, Action::Wrong,
       "a second PIC variant '16C5X': each run serves one; run the program once for each", false},
      {v, {"16c71", "-i", "F", "17C42"}, Action::Wrong,
       "a second PIC variant '17C42': each run serves one; run the program once for each; a file "
       "of that name is written ./17C42",
       false},
      {v, {"--check", "16c71", "17c42"}, Action::Wrong,
       "a second PIC variant '17c42': each run serves one; run the program once for each", false,
       "c"},
      {v, {"-i", "F", "16c7l", "17c42"}, Action::Wrong, "unknown PIC variant '16c7l'", false},
      {v, {"16c71", "-i", "F", "16c7l"}, Action::Wrong,
       "unexpected argument '16c7l': no file of that name, and the PIC variant is the first "
       "argument",
       false},
      {v, {"16c71", "G", "-i", "F", "x"}, Action::Wrong,
       "unexpected argument 'x': no file of that name, and the PIC variant is the first argument",
       false},
      {v, {"16c71", "-i", "f"}, Action::InPlace, "f", false},  // named by -i: a file all the same
      {n, {"-i", "F", "x"}, Action::InPlace, "F x", false},  // each on its own, as sed -i
      {v, {"-i", "17C42", "16c71"}, Action::InPlace, "17C42", false},  // -i names a file
      // What would change, and what was done.
      {n, {"--check"}, Action::Filter, nullptr, false, "c"},
      {n, {"--ch", "-vi", "F"}, Action::InPlace, "F", false, "cv"},
      {v, {"16c71", "--verb", "-bi", "F", "G"}, Action::InPlace, "F G", true, "v"},
      {n, {"--ver"}, Action::Wrong, "ambiguous option '--ver'", false},
      {n, {"--v=1"}, Action::Wrong, "ambiguous option '--v=1'", false},
      // With --check anywhere in front of "--", a wrong command line is
      // told apart from a file a merge would change.
      {n, {"--check=1"}, Action::Wrong, "option '--check' takes no argument", false, "c"},
      {n, {"--check", "F.INI"}, Action::Wrong,
       "unexpected argument 'F.INI': to update it, use -i FILE; to read it, < FILE", false, "c"},
      {n, {"--check", "--quiet", "-i", "F"}, Action::Wrong, "unknown option '--quiet'", false, "c"},
      {n, {"--check", "-i", "F", "-x"}, Action::Wrong, "unknown option '-x'", false, "c"},
      {n, {"-x", "--c"}, Action::Wrong, "unknown option '-x'", false, "c"},
      {n, {"-x", "--", "--check"}, Action::Wrong, "unknown option '-x'", false},
      {n, {"-v", "--check", "-b"}, Action::Wrong,
       "option '-b' needs '-i FILE': use tintlist-y -b -i FILE", false, "c"},
      {n, {"-h"}, Action::Help, nullptr, false},
      {n, {"x", "--help"}, Action::Help, nullptr, false},  // acts when met
      {n, {"--version", "--bogus"}, Action::Version, nullptr, false},
      {n, {"--bogus", "--help"}, Action::Wrong, "unknown option '--bogus'", false},
      {n, {"-"}, Action::Wrong, "unexpected argument '-'", false},
      {n, {"x"}, Action::Wrong, "unexpected argument 'x'", false},
      {n, {""}, Action::Wrong, "unexpected argument ''", false},
      {n, {"-x"}, Action::Wrong, "unknown option '-x'", false},
      {n, {"-bx"}, Action::Wrong, "unknown option '-x'", false},
      {n, {"-i", "F", "-xb"}, Action::Wrong, "unknown option '-x'", false},
      {n, {"--bogus=1"}, Action::Wrong, "unknown option '--bogus=1'", false},
      {n, {"--help=1"}, Action::Wrong, "option '--help' takes no argument", false},
      {n, {"--back=1", "-i", "F"}, Action::Wrong, "option '--backup' takes no argument", false},
      {n, {"--in-place"}, Action::Wrong, "option '--in-place' needs a file name", false},
      {n, {"--in"}, Action::Wrong, "option '--in-place' needs a file name", false},
      {n, {"--in-place="}, Action::Wrong, "option '--in-place' needs a file name", false},
      {n, {"--in-place", ""}, Action::Wrong, "option '--in-place' needs a file name", false},
      {n, {"-i", ""}, Action::Wrong, "option '-i' needs a file name", false},
      {n, {"-i"}, Action::Wrong, "option '-i' needs a file name", false},
      {n, {"-bi"}, Action::Wrong, "option '-i' needs a file name", false},
      // -b without -i: the command most likely meant.
      {n, {"-b"}, Action::Wrong, "option '-b' needs '-i FILE': use tintlist-y -b -i FILE", false},
      {n, {"-b", "F.INI"}, Action::Wrong, "option '-b' needs '-i FILE': use tintlist-y -b -i F.INI",
       false},
      {n, {"A", "--backup", "B"}, Action::Wrong,
       "option '-b' needs '-i FILE': use tintlist-y -b -i A ...", false},
      {v, {"-b", "F.INI"}, Action::Wrong, "option '-b' needs '-i FILE': use tintlist-x -b -i F.INI",
       false},
      {v, {"17c42", "-b", "F.INI"}, Action::Wrong,
       "option '-b' needs '-i FILE': use tintlist-x 17c42 -b -i F.INI", false},
      {v, {"17c42", "-b"}, Action::Wrong, "option '-b' needs '-i FILE': use tintlist-x 17c42 -b -i FILE",
       false},
      {v, {"16c7l"}, Action::Wrong, "unknown PIC variant '16c7l'", false},
      {v, {"F.INI"}, Action::Wrong,
       "unknown PIC variant 'F.INI': to update it, use -i FILE; to read it, < FILE", false},
      {v, {"16c84", "F.INI"}, Action::Wrong,
       "unexpected argument 'F.INI': to update it, use -i FILE; to read it, < FILE", false},
      {v, {"-i", "F", "a", "b", "c"}, Action::Wrong, "unknown PIC variant 'a'", false},
      // --diff is --check that shows the change; --remove goes with every
      // mode; -o takes standard output's place, which --check and -i do
      // not write, but --diff does.
      {n, {"--diff"}, Action::Filter, nullptr, false, "cd"},
      {n, {"--diff", "--check", "-i", "F"}, Action::InPlace, "F", false, "cd"},
      {n, {"--d", "-vi", "F", "G"}, Action::InPlace, "F G", false, "cdv"},
      {n, {"--remove"}, Action::Filter, nullptr, false, "r"},
      {v, {"16c71", "--rem", "-bi", "F"}, Action::InPlace, "F", true, "r"},
      {v, {"--remove", "--diff", "17c42", "-i", "F"}, Action::InPlace, "F", false, "cdr"},
      {n, {"-o", "OUT"}, Action::Filter, nullptr, false, "", "OUT"},
      {n, {"-oOUT", "--remove"}, Action::Filter, nullptr, false, "r", "OUT"},
      {n, {"--output=-x"}, Action::Filter, nullptr, false, "", "-x"},
      {n, {"--out", "--", "--remove"}, Action::Filter, nullptr, false, "", "--remove"},
      {n, {"-vo", "F", "--diff", "-i", "G"}, Action::InPlace, "G", false, "cdv", "F"},
      {n, {"-o"}, Action::Wrong, "option '-o' needs a file name", false},
      {n, {"--output="}, Action::Wrong, "option '--output' needs a file name", false},
      {n, {"-o", "-v"}, Action::Wrong,
       "option '-o' needs a file name, not '-v': -o takes the file to write: -o FILE; a file named "
       "'-v' is written ./-v",
       false},
      {n, {"--diff", "--output", "--check"}, Action::Wrong,
       "option '--output' needs a file name, not '--check': --output takes the file to write: "
       "--output FILE; a file named '--check' is written ./--check",
       false, "c"},
      {n, {"-o", "A", "-o", "B"}, Action::Wrong,
       "a second output file 'B': -o names the one file the output goes to", false},
      {n, {"-o", "A", "-i", "F"}, Action::Wrong,
       "option '-o' goes with a filter or --diff: -i writes each FILE itself", false},
      {n, {"--check", "-o", "A"}, Action::Wrong,
       "option '-o' goes with a filter or --diff: --check writes nothing", false, "c"},
      {n, {"-b", "-o", "A"}, Action::Wrong, "option '-b' needs '-i FILE': use tintlist-y -b -i FILE",
       false},
      {n, {"--diff=1"}, Action::Wrong, "option '--diff' takes no argument", false, "c"},
      {n, {"--di", "x"}, Action::Wrong, "unexpected argument 'x'", false, "c"},
      {n, {"--remove", "F.INI"}, Action::Wrong,
       "unexpected argument 'F.INI': to update it, use -i FILE; to read it, < FILE", false},
  };
  for (const Case& c : cases) {
    // The command line as typed, to identify the row when a check fails, since the loop goes on to
    // the next row.
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    Command got = commandof(*c.p, c.args);
    EXPECT_EQ(got.action, c.action) << line;
    // Checked for wrong command lines too, before they are set apart below: the exit status of a
    // refused command line is 2 with --check and 1 without it, so the flag has to be right even
    // when parsing stopped early.
    EXPECT_EQ(got.check, std::strchr(c.set, 'c') != nullptr) << line;
    // A refused command line is judged by its message; the remaining fields are not compared, and
    // the backup column of such a row has no effect.
    if (c.action == Action::Wrong) {
      EXPECT_EQ(wrongline(got), c.file) << line;
      continue;
    }
    // Joined with single blanks so that one comparison covers the names, their number and their
    // order. This relies on the table having no file name with a blank in it.
    std::string files;
    for (const char* f : got.files) {
      if (!files.empty()) files += ' ';
      files += f;
    }
    // The other actions have a null file column, and comparing a std::string with a null pointer
    // is undefined behaviour.
    if (c.action == Action::InPlace) {
      EXPECT_EQ(files, c.file) << line;
    }
    EXPECT_EQ(got.backup, c.backup) << line;
    EXPECT_EQ(got.verbose, std::strchr(c.set, 'v') != nullptr) << line;
    EXPECT_EQ(got.diff, std::strchr(c.set, 'd') != nullptr) << line;
    EXPECT_EQ(got.remove, std::strchr(c.set, 'r') != nullptr) << line;
    // EXPECT_STREQ compares the text and takes two null pointers as equal, which is what a row
    // without -o needs; a null against a name fails.
    EXPECT_STREQ(got.output, c.output) << line;
  }
}

// Near misses: a name cut short, one with a character too many, a trailing blank, and the empty
// string. In the last one the byte C3 is 'C' (43) with the high bit set, so a case folding that
// drops this bit would take it for 16C5X. The literal is split because the hex escape would
// otherwise swallow the 5 as a further digit.
TEST(Command, ArgumentsThatNameNoVariant) {
  for (const char* arg : {"16c74", "16c7", "16c711", "17C4", "", "16C5X ", "16\xc3" "5X"}) {
    Command c = commandof(withvariants, {arg});
    EXPECT_EQ(c.action, Action::Wrong) << arg;
    // The message ends at the closing quote, without the advice on -i and "<" that follows an
    // existing file's name, because none of these is in the list of files.
    EXPECT_EQ(wrongline(c), "unknown PIC variant '" + std::string(arg) + "'");
  }
}

// The counterpart of the variant test: processor, suffix and bit are the profile's own. The second
// call passes a count of zero and a null array, which the C and C++ standards allow for as a
// program's start, so argument zero must not be looked at before the count is.
TEST(Command, NoArgumentWithoutVariants) {
  Command c = commandof(plain, {});
  ASSERT_EQ(c.action, Action::Filter);
  EXPECT_EQ(c.assembler.processor, "Y");
  EXPECT_EQ(c.assembler.suffix, "99");
  EXPECT_EQ(c.assembler.variantbit, 0);
  // No argument zero at all is still no argument.
  readcommand(plain, 0, nullptr, c);
  EXPECT_EQ(c.action, Action::Filter);
}

// Takes the writer as a function pointer, since usage, version and help share one signature, and
// returns what it wrote for the given profile. The memory stream has empty input because these
// writers are only tried for their output.
std::string text(void (*write)(Writer&, const ProcessorProfile&), const ProcessorProfile& p) {
  InMemory m("");
  write(m.io->out, p);
  // Has to come before the text is read, or output still held in the buffer would be missing from
  // the result.
  ioflush(*m.io);
  return m.text;
}

// The usage is compared whole, so a changed blank or line order fails. The first line spells out
// the variants in table order, joined with "|"; the next three say just [VARIANT].
TEST(Command, UsageTexts) {
  EXPECT_EQ(text(usage, withvariants),
            "Usage: tintlist-x [16C5X|16c71|17c42] [--remove] [-b] [-v] -i FILE ...\n"
            "       tintlist-x [VARIANT] [--remove] [-v] [<VELDRIMA.INI] [-o FILE | >file]\n"
            "       tintlist-x [VARIANT] [--remove] --check [-v] [-i FILE ...]\n"
            "       tintlist-x [VARIANT] [--remove] --diff [-v] [-o FILE] [-i FILE ...]\n"
            "       tintlist-x -h | --help | --version\n");
  // Without variants both the list and the [VARIANT] word disappear, together with the blank in
  // front of them.
  EXPECT_EQ(text(usage, plain),
            "Usage: tintlist-y [--remove] [-b] [-v] -i FILE ...\n"
            "       tintlist-y [--remove] [-v] [<VELDRIMA.INI] [-o FILE | >file]\n"
            "       tintlist-y [--remove] --check [-v] [-i FILE ...]\n"
            "       tintlist-y [--remove] --diff [-v] [-o FILE] [-i FILE ...]\n"
            "       tintlist-y -h | --help | --version\n");
  // TINTLIST_VERSION is a string literal that the compiler joins with its neighbours, so the
  // expectation follows the version without an edit here.
  EXPECT_EQ(text(version, plain), "tintlist-y " TINTLIST_VERSION "\n");
  // The help: the usage, the variants with their assemblers, one example
  // of each mode.
  std::string h = text(help, withvariants);
  // The help is searched for parts instead of compared whole, so its prose can change; the usage
  // inside it must still be the very text that usage writes.
  EXPECT_NE(h.find(text(usage, withvariants)), std::string::npos);
  // The line ends in the pattern pin a whole line. The assembler's name is "AS" and the variant's
  // suffix: PIC7X gives ASPIC7X.
  EXPECT_NE(h.find("\n  16c71  ASPIC7X\n"), std::string::npos) << h;
  EXPECT_NE(h.find("\n  tintlist-x 17c42 -i VELDRIMA.INI\n"), std::string::npos) << h;
  EXPECT_NE(h.find("\n  tintlist-x 17c42 < VELDRIMA.INI > NEW.INI\n"), std::string::npos) << h;
  h = text(help, plain);
  // Here the name is built from the profile's own fields: suffix 99 gives AS99, and processor Y
  // stands in the brackets.
  EXPECT_NE(h.find("assembler AS99 (Y)"), std::string::npos) << h;
  EXPECT_NE(h.find("\n  tintlist-y -i VELDRIMA.INI\n"), std::string::npos) << h;
  // The word must be absent from the entire help, so text about variants has to be written only
  // for profiles that have some.
  EXPECT_EQ(h.find("variant"), std::string::npos) << h;
}

}  // namespace
