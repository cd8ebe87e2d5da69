#include "core/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inprocess.h"

namespace {

constexpr regdef regsa[] = {{"a", 1}};
constexpr regdef regsb[] = {{"b", 2}};
constexpr regdef regsc[] = {{"c", 3}};
constexpr ProcessorVariant variants[] = {
    {"16C5X", "PIC", 1, regsa}, {"16c71", "PIC7X", 2, regsb}, {"17c42", "PIC42", 4, regsc}};

const ProcessorProfile withvariants = {
    .name = "tintlist-x",
    .processor = "16C5X",
    .table = {},
    .pseudo = {},
    .listing = RegisterListing::ByValue,
    .pairs = {},
    .variants = variants,
    .varlist = "16c5X|16c71|17c42",
    .varword = "PIC variant",
};

const ProcessorProfile plain = {
    .name = "tintlist-y",
    .processor = "Y",
    .suffix = "99",
    .mask = 0,
    .table = {},
    .pseudo = {},
    .listing = RegisterListing::Names,
    .registers = regsa,
    .pairs = {},
    .variants = {},
    .varlist = {},
};

Command commandof(const ProcessorProfile& p, std::vector<const char*> args) {
  args.insert(args.begin(), "prog");
  Command c;
  readcommand(p, int(args.size()), args.data(), c);
  return c;
}

std::string wrongline(const Command& c) {
  std::string s;
  for (std::string_view w : c.wrong) s += w;
  return s;
}

TEST(Command, VariantNamedByTheOneArgument) {
  struct Case {
    std::vector<const char*> args;
    const char* processor;
    const char* suffix;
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
    Command got = commandof(withvariants, c.args);
    ASSERT_EQ(got.action, Action::Filter) << c.processor << ": " << wrongline(got);
    EXPECT_EQ(got.assembler.processor, c.processor);
    EXPECT_EQ(got.assembler.suffix, c.suffix);
    EXPECT_EQ(got.assembler.mask, c.mask);
    EXPECT_EQ(got.assembler.registers.data(), c.regs) << c.processor;
  }
}

TEST(Command, CommandLines) {
  struct Case {
    const ProcessorProfile* p;
    std::vector<const char*> args;
    Action action;
    const char* file;  // InPlace: the file; Wrong: the message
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
      {n, {"-i", "--", "--", "-i"}, Action::Wrong, "unexpected argument '-i'", false},
      {v, {"-i", "F", "16c71"}, Action::InPlace, "F", false},
      {v, {"16c71", "-i", "F"}, Action::InPlace, "F", false},
      {n, {"-h"}, Action::Help, nullptr, false},
      {n, {"x", "--help"}, Action::Help, nullptr, false},  // acts when met
      {n, {"--version", "--bogus"}, Action::Version, nullptr, false},
      {n, {"--bogus", "--help"}, Action::Wrong, "unknown option '--bogus'", false},
      {n, {"-"}, Action::Wrong, "unexpected argument '-'", false},
      {n, {"x"}, Action::Wrong, "unexpected argument 'x'", false},
      {n, {""}, Action::Wrong, "unexpected argument ''", false},
      {n, {"-ib"}, Action::Wrong, "unknown option '-ib'", false},
      {n, {"--in-place"}, Action::Wrong, "option '--in-place' needs a file name", false},
      {n, {"--in-place="}, Action::Wrong, "option '--in-place' needs a file name", false},
      {n, {"-i", ""}, Action::Wrong, "option '-i' needs a file name", false},
      {n, {"-i", "A", "-i", "B"}, Action::Wrong, "option '-i' given twice", false},
      {n, {"-b"}, Action::Wrong, "option '-b' needs '-i FILE'", false},
      {v, {"16c7l"}, Action::Wrong, "unknown PIC variant '16c7l'", false},
      {v, {"16c84", "F.INI"}, Action::Wrong, "unexpected argument 'F.INI'", false},
      {v, {"-i", "F", "a", "b", "c"}, Action::Wrong, "unexpected argument 'b'", false},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    Command got = commandof(*c.p, c.args);
    EXPECT_EQ(got.action, c.action) << line;
    if (c.action == Action::Wrong) {
      EXPECT_EQ(wrongline(got), c.file) << line;
      continue;
    }
    EXPECT_EQ(got.file ? std::string(got.file) : "", c.file ? c.file : "") << line;
    EXPECT_EQ(got.backup, c.backup) << line;
  }
}

TEST(Command, ArgumentsThatNameNoVariant) {
  for (const char* arg : {"16c74", "16c7", "16c711", "17C4", "", "16C5X ", "16\xc3" "5X"}) {
    Command c = commandof(withvariants, {arg});
    EXPECT_EQ(c.action, Action::Wrong) << arg;
    EXPECT_EQ(wrongline(c), "unknown PIC variant '" + std::string(arg) + "'");
  }
}

TEST(Command, NoArgumentWithoutVariants) {
  Command c = commandof(plain, {});
  ASSERT_EQ(c.action, Action::Filter);
  EXPECT_EQ(c.assembler.processor, "Y");
  EXPECT_EQ(c.assembler.suffix, "99");
  EXPECT_EQ(c.assembler.mask, 0);
  // No argument zero at all is still no argument.
  readcommand(plain, 0, nullptr, c);
  EXPECT_EQ(c.action, Action::Filter);
}

std::string text(void (*write)(Writer&, const ProcessorProfile&), const ProcessorProfile& p) {
  InMemory m("");
  write(m.io->out, p);
  ioflush(*m.io);
  return m.text;
}

TEST(Command, UsageTexts) {
  EXPECT_EQ(text(usage, withvariants),
            "Usage: tintlist-x [16c5X|16c71|17c42] -i FILE [-b]\n"
            "       tintlist-x [16c5X|16c71|17c42] [<VELDRIMA.INI] [>file]\n"
            "       tintlist-x -h | --help | --version\n");
  EXPECT_EQ(text(usage, plain),
            "Usage: tintlist-y -i FILE [-b]\n"
            "       tintlist-y [<VELDRIMA.INI] [>file]\n"
            "       tintlist-y -h | --help | --version\n");
  EXPECT_EQ(text(version, plain), "tintlist-y " TINTLIST_VERSION "\n");
  // The help: the usage, the variants with their assemblers, one example
  // of each mode.
  std::string h = text(help, withvariants);
  EXPECT_NE(h.find(text(usage, withvariants)), std::string::npos);
  EXPECT_NE(h.find("\n  16c71  ASPIC7X\n"), std::string::npos) << h;
  EXPECT_NE(h.find("\n  tintlist-x 17c42 -i VELDRIMA.INI\n"), std::string::npos) << h;
  EXPECT_NE(h.find("\n  tintlist-x 17c42 < VELDRIMA.INI > NEW.INI\n"), std::string::npos) << h;
  h = text(help, plain);
  EXPECT_NE(h.find("assembler AS99 (Y)"), std::string::npos) << h;
  EXPECT_NE(h.find("\n  tintlist-y -i VELDRIMA.INI\n"), std::string::npos) << h;
  EXPECT_EQ(h.find("variant"), std::string::npos) << h;
}

}  // namespace
