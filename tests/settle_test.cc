/*
 * Checks how settle turns a profile and a command line into a Command, which register table a
 * processor code selects, and what usage, help and version print. One profile has variants and one
 * has none, since the meaning of a bare word depends on that. Command lines go through settlewith,
 * messages come back joined by wrongline, and text catches printed output in a string.
 */
#include "core/settle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/memio.h"

namespace {

// One-entry tables told apart by address: the tests compare data() pointers, so each must stay a
// separate array with static storage.
constexpr regdef regsa[] = {{"a", 1}};
constexpr regdef regsb[] = {{"b", 2}};
constexpr regdef regsc[] = {{"c", 3}};
// The third value is the code looked up in cpuregs and the fourth the mask. 16c71 has code 11 and
// so gets regsb, 17c42 has 14 and gets regsc, while 7 has no entry there and falls back to the
// profile's registers.
constexpr ProcessorVariant variants[] = {
    {"16C5X", "PIC", 7, 1}, {"16c71", "PIC7X", 11, 2}, {"17c42", "PIC42", 14, 4}};
constexpr CpuRegisters cpuregs[] = {{11, regsb}, {14, regsc}};

// The defaults equal the first variant's values, so an empty line and 16c5x settle on the same
// assembler and mask.
const ProcessorProfile withvariants = {
    .name = "tintlist-x",
    .cpuv = "16C5X",
    .cpu = "PIC",
    .mask = 1,
    .table = {},
    .pseudo = {},
    .listing = RegisterListing::ByValue,
    .registers = regsa,
    .pairs = {},
    .variants = variants,
    .cpuregs = cpuregs,
    .varlist = "16c5X|16c71|17c42",
    .varword = "PIC variant",
};

const ProcessorProfile plain = {
    .name = "tintlist-y",
    .cpuv = "Y",
    .cpu = "99",
    .mask = 0,
    .table = {},
    .pseudo = {},
    .listing = RegisterListing::Names,
    .registers = regsa,
    .pairs = {},
    .variants = {},
    .cpuregs = {},
    .varlist = {},
};

// Puts a program name in front, as main would get it, in a by-value copy so the case tables stay
// unchanged. The vector is gone on return; the argument strings must outlive the Command, as the
// literals passed here do.
Command settlewith(const ProcessorProfile& p, std::vector<const char*> args) {
  args.insert(args.begin(), "prog");
  Command c;
  settle(p, int(args.size()), args.data(), c);
  return c;
}

std::string wrongline(const Command& c) {
  std::string s;
  for (std::string_view w : c.wrong) s += w;
  return s;
}

TEST(Settle, VariantNamedByTheOneArgument) {
  struct Case {
    std::vector<const char*> args;
    const char* cpuv;
    const char* cpu;
    int mask;
    const regdef* regs;
  };
  const Case cases[] = {
      {{}, "16C5X", "PIC", 1, regsa},
      {{"16c71"}, "16c71", "PIC7X", 2, regsb},
      {{"16C71"}, "16C71", "PIC7X", 2, regsb},  // shown as typed
      {{"16c5x"}, "16c5x", "PIC", 1, regsa},
      {{"17C42"}, "17C42", "PIC42", 4, regsc},
      {{"--", "17c42"}, "17c42", "PIC42", 4, regsc},
  };
  for (const Case& c : cases) {
    Command got = settlewith(withvariants, c.args);
    ASSERT_EQ(got.action, Action::Filter) << c.cpuv << ": " << wrongline(got);
    EXPECT_EQ(got.settled.cpuv, c.cpuv);
    EXPECT_EQ(got.settled.cpu, c.cpu);
    EXPECT_EQ(got.settled.mask, c.mask);
    EXPECT_EQ(got.settled.registers.data(), c.regs) << c.cpuv;
  }
}

// Beside -i, a profile with variants takes the first bare word as a variant and later ones as
// files, so 16c71 drops out of -i A 16c71 B; without variants all are files. Bare words are judged
// once the line is read, as C -bi A B shows, but help, version and unknown options act when met.
// The argument of -i is whatever follows it: -bi F sets the backup and takes F, while -ib names
// the file b.
TEST(Settle, CommandLines) {
  struct Case {
    const ProcessorProfile* p;
    std::vector<const char*> args;
    Action action;
    const char* file;  // InPlace: the files, one space apart; Wrong: the message
    bool backup;
  };
  const ProcessorProfile* v = &withvariants;
  const ProcessorProfile* n = &plain;
  const Case cases[] = {
      {n, {}, Action::Filter, nullptr, false},
      {n, {"-i", "F.INI"}, Action::InPlace, "F.INI", false},
      {n, {"--in-place", "F.INI", "-b"}, Action::InPlace, "F.INI", true},
      {n, {"--backup", "--in-place=F.INI"}, Action::InPlace, "F.INI", true},
      {n, {"-i", "-b"}, Action::InPlace, "-b", false},  // the file named -b
      {n, {"-i", "--", "--", "-i"}, Action::InPlace, "-- -i", false},
      {n, {"--", "-i", "F"}, Action::Wrong, "unexpected argument '-i'", false},
      {v, {"-i", "F", "16c71"}, Action::InPlace, "F", false},
      {v, {"16c71", "-i", "F"}, Action::InPlace, "F", false},
      // As getopt_long takes them: bundled, attached, shortened.
      {n, {"-bi", "F"}, Action::InPlace, "F", true},
      {n, {"-iF.INI"}, Action::InPlace, "F.INI", false},
      {n, {"-biF", "-b"}, Action::InPlace, "F", true},
      {n, {"-ib"}, Action::InPlace, "b", false},  // the file named b
      {n, {"--in", "F", "--back"}, Action::InPlace, "F", true},
      {n, {"--in=F"}, Action::InPlace, "F", false},
      {n, {"--vers", "--bogus"}, Action::Version, nullptr, false},
      {n, {"--h"}, Action::Help, nullptr, false},
      // Several files, each -i's and the arguments beside them, in order.
      {n, {"-i", "A", "-i", "B"}, Action::InPlace, "A B", false},
      {n, {"-i", "A", "B", "C"}, Action::InPlace, "A B C", false},
      {n, {"C", "-bi", "A", "B"}, Action::InPlace, "C A B", true},
      {n, {"-i", "A", "--", "-b"}, Action::InPlace, "A -b", false},
      {v, {"-i", "A", "16c71", "B"}, Action::InPlace, "A B", false},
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
      {n, {"-b"}, Action::Wrong, "option '-b' needs '-i FILE'", false},
      {v, {"16c7l"}, Action::Wrong, "unknown PIC variant '16c7l'", false},
      {v, {"16c84", "F.INI"}, Action::Wrong, "unexpected argument 'F.INI'", false},
      {v, {"-i", "F", "a", "b", "c"}, Action::Wrong, "unknown PIC variant 'a'", false},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    Command got = settlewith(*c.p, c.args);
    EXPECT_EQ(got.action, c.action) << line;
    if (c.action == Action::Wrong) {
      EXPECT_EQ(wrongline(got), c.file) << line;
      continue;
    }
    std::string files;
    for (const char* f : got.files) {
      if (!files.empty()) files += ' ';
      files += f;
    }
    // The table's file is null for the other actions, and comparing a std::string with a null
    // pointer is undefined.
    if (c.action == Action::InPlace) {
      EXPECT_EQ(files, c.file) << line;
    }
    EXPECT_EQ(got.backup, c.backup) << line;
  }
}

// Near misses: unlike long options, variant names may not be shortened, and nothing around them is
// trimmed. The last has byte 0xc3, the letter C (0x43) with its top bit set, so a case folding
// that drops that bit would match 16C5X. Its literal is split because the hex escape would
// otherwise swallow the 5.
TEST(Settle, ArgumentsThatNameNoVariant) {
  for (const char* arg : {"16c74", "16c7", "16c711", "17C4", "", "16C5X ", "16\xc3" "5X"}) {
    Command c = settlewith(withvariants, {arg});
    EXPECT_EQ(c.action, Action::Wrong) << arg;
    EXPECT_EQ(wrongline(c), "unknown PIC variant '" + std::string(arg) + "'");
  }
}

// The last call passes a count of zero and a null argv, so settle must check the count before
// reading any element.
TEST(Settle, NoArgumentWithoutVariants) {
  Command c = settlewith(plain, {});
  ASSERT_EQ(c.action, Action::Filter);
  EXPECT_EQ(c.settled.cpuv, "Y");
  EXPECT_EQ(c.settled.cpu, "99");
  EXPECT_EQ(c.settled.mask, 0);
  // No argument zero at all is still no argument.
  settle(plain, 0, nullptr, c);
  EXPECT_EQ(c.action, Action::Filter);
}

// regsfor has to return a view of the profile's own arrays, not of a copy; the equality of data()
// depends on it.
TEST(Settle, RegistersByProcessorCode) {
  EXPECT_EQ(regsfor(withvariants, 11).data(), regsb);
  EXPECT_EQ(regsfor(withvariants, 14).data(), regsc);
  EXPECT_EQ(regsfor(withvariants, 7).data(), regsa);
  EXPECT_EQ(regsfor(withvariants, 12).data(), regsa);  // any other code
}

std::string text(void (*write)(Io&, const ProcessorProfile&), const ProcessorProfile& p) {
  MemIn in{""};
  std::string t;
  MemOut out{&t};
  auto io = std::make_unique<Io>();
  ioinit(*io, memsource(in), memsink(out));
  write(*io, p);
  // Output may still sit in the writer's buffer, so t is complete only after this.
  ioflush(*io);
  return t;
}

TEST(Settle, UsageTexts) {
  EXPECT_EQ(text(usage, withvariants),
            "Usage: tintlist-x [16c5X|16c71|17c42] -i FILE [FILE ...] [-b]\n"
            "       tintlist-x [16c5X|16c71|17c42] [<VELDRIMA.INI] [>file]\n"
            "       tintlist-x -h | --help | --version\n");
  EXPECT_EQ(text(usage, plain),
            "Usage: tintlist-y -i FILE [FILE ...] [-b]\n"
            "       tintlist-y [<VELDRIMA.INI] [>file]\n"
            "       tintlist-y -h | --help | --version\n");
  // Adjacent literals are joined at compile time, so TINTLIST_VERSION must itself be a string
  // literal.
  EXPECT_EQ(text(version, plain), "tintlist-y " TINTLIST_VERSION "\n");
  // The help: the usage, the variants with their assemblers, one example
  // of each mode.
  std::string h = text(help, withvariants);
  EXPECT_NE(h.find(text(usage, withvariants)), std::string::npos);
  // AS goes in front of the cpu text: PIC7X prints as ASPIC7X, and 99 as AS99. The leading newline
  // pins the match to the start of a line.
  EXPECT_NE(h.find("\n  16c71  ASPIC7X\n"), std::string::npos) << h;
  EXPECT_NE(h.find("\n  tintlist-x 17c42 -i VELDRIMA.INI\n"), std::string::npos) << h;
  EXPECT_NE(h.find("\n  tintlist-x 17c42 < VELDRIMA.INI > NEW.INI\n"), std::string::npos) << h;
  h = text(help, plain);
  EXPECT_NE(h.find("assembler AS99 (Y)"), std::string::npos) << h;
  EXPECT_NE(h.find("\n  tintlist-y -i VELDRIMA.INI\n"), std::string::npos) << h;
  EXPECT_EQ(h.find("variant"), std::string::npos) << h;
}

}  // namespace
