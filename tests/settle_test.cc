#include "core/settle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/memio.h"

namespace {

constexpr regdef regsa[] = {{"a", 1}};
constexpr regdef regsb[] = {{"b", 2}};
constexpr regdef regsc[] = {{"c", 3}};
constexpr ProcessorVariant variants[] = {
    {"16C5X", "PIC", 7, 1}, {"16c71", "PIC7X", 11, 2}, {"17c42", "PIC42", 14, 4}};
constexpr CpuRegisters cpuregs[] = {{11, regsb}, {14, regsc}};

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

bool settlewith(const ProcessorProfile& p, std::vector<const char*> args, Settled& s) {
  args.insert(args.begin(), "prog");
  return settle(p, int(args.size()), args.data(), s);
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
      {{"17c42", "x"}, "16C5X", "PIC", 1, regsa},  // two arguments: both ignored
      {{"bad", "worse", "worst"}, "16C5X", "PIC", 1, regsa},
  };
  for (const Case& c : cases) {
    Settled s;
    ASSERT_TRUE(settlewith(withvariants, c.args, s)) << c.cpuv;
    EXPECT_EQ(s.cpuv, c.cpuv);
    EXPECT_EQ(s.cpu, c.cpu);
    EXPECT_EQ(s.mask, c.mask);
    EXPECT_EQ(s.registers.data(), c.regs) << c.cpuv;
  }
}

TEST(Settle, ArgumentsThatNameNoVariant) {
  for (const char* arg : {"16c74", "16c7", "16c711", "17C4", "", "16C5X ", "16\xc3" "5X"}) {
    Settled s;
    EXPECT_FALSE(settlewith(withvariants, {arg}, s)) << arg;
  }
}

TEST(Settle, NoArgumentWithoutVariants) {
  Settled s;
  ASSERT_TRUE(settlewith(plain, {}, s));
  EXPECT_EQ(s.cpuv, "Y");
  EXPECT_EQ(s.cpu, "99");
  EXPECT_EQ(s.mask, 0);
  EXPECT_FALSE(settlewith(plain, {"x"}, s));
  EXPECT_FALSE(settlewith(plain, {""}, s));
  // No argument zero at all is still no argument.
  EXPECT_TRUE(settle(plain, 0, nullptr, s));
}

TEST(Settle, RegistersByProcessorCode) {
  EXPECT_EQ(regsfor(withvariants, 11).data(), regsb);
  EXPECT_EQ(regsfor(withvariants, 14).data(), regsc);
  EXPECT_EQ(regsfor(withvariants, 7).data(), regsa);
  EXPECT_EQ(regsfor(withvariants, 12).data(), regsa);  // any other code
}

TEST(Settle, UsageTexts) {
  auto text = [](const ProcessorProfile& p, int argc, const char* const* argv) {
    MemIn in{""};
    std::string t;
    MemOut out{&t};
    auto io = std::make_unique<Io>();
    ioinit(*io, memsource(in), memsink(out));
    usage(*io, p, argc, argv);
    ioflush(*io);
    return t;
  };
  const char* argv[] = {"C:\\BIN\\TOOL.EXE", nullptr};
  EXPECT_EQ(text(withvariants, 1, argv),
            "Usage: C:\\BIN\\TOOL.EXE [16c5X|16c71|17c42] [<VELDRIMA.INI] [>file]\n");
  EXPECT_EQ(text(plain, 1, argv), "Usage: C:\\BIN\\TOOL.EXE [<VELDRIMA.INI] [>file]\n");
  EXPECT_EQ(text(plain, 0, nullptr), "Usage: tintlist-y [<VELDRIMA.INI] [>file]\n");
}

}  // namespace
