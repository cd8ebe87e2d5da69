/*
 * Checks the keyword lists written for an assembler, against small made-up tables. profile()
 * builds a ProcessorProfile around those tables, capture() runs one writing function on an Io in
 * memory and returns its text, and the tests compare that with the expected lines. The register,
 * instruction and directive lists are tested one by one, then together as the whole section that
 * keywords() writes.
 */
#include "core/keywords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "inprocess.h"

namespace {

// Variant bits as the PIC table uses them.
constexpr Mnemonic table[] = {
    {"andlw", 1}, {"andlw ", 2}, {"andlw ", 4}, {"bc", 4},
    {"bc", 2},    {"bc", 1},     {"nop", 7},    {"zz", 3},
};
// Entries with a '=' give no line, and the others are cut at their first '(': "a(b(" becomes A.
// Names made equal by the cut are not merged, so "bank" and "bank(" give BANK twice.
constexpr Mnemonic directives[] = {{"*"},    {"*="},   {"="},
                           {"bank"}, {"bank("}, {"chr("},
                           {"a(b("}, {"pk32x"}, {"x="}};
// Values up to 0x00ff are listed as REG and larger ones as BIT, with y and x on either side of the
// limit. 0x8806 is negative as an int16_t, yet must count as large, so a plain signed comparison
// would list it wrongly.
constexpr Register byvalue[] = {{"status", 0x0003}, {"c", 0x0300}, {"adcs0", std::int16_t(0x8806)},
                              {"tcon2", 0x00d7}, {"ind", 0}, {"x", 0x0100}, {"y", 0x00ff}};
// Here the third field decides: the entries from 0x60 to 0x7F are listed as BIT, those from 0x82
// up as REG.
constexpr Register byclass[] = {{"cy", 0, 0x61}, {"an4", 0, 0x62}, {"v", 0, 0x82},
                              {"a", 0, 0x8B},  {"ea", 0, 0xAD},  {"q", 0, 0x7F},
                              {"r", 0, 0xE0},  {"s", 0, 0x60}};
// Listed as RPA whatever their third field, and only in the ByClass listing, after the registers.
constexpr Register pairs[] = {{"hl+ea", 0, 0x61}, {"d+~", 0, 0}, {"de-", 0, 0x82}};
// "low" shows that the Names listing keeps the spelling, where the other two turn names to upper
// case.
constexpr Register names[] = {{"A"}, {"X"}, {"Y"}, {"B"}, {"low"}};

// The pairs go into the profile for each listing, so the tests also notice if a listing other than
// ByClass starts to write them.
ProcessorProfile profile(RegisterListing l) {
  return {.name = "t", .processor = "Test cpu", .suffix = "TT", .variantbit = 0,
          .instructions = table, .directives = directives, .listing = l,
          .registers = l == RegisterListing::ByValue ? std::span<const Register>(byvalue)
                       : l == RegisterListing::ByClass ? std::span<const Register>(byclass)
                                                       : std::span<const Register>(names),
          .pairs = pairs, .variants = {}};
}

// What `write` writes.
template <class Writes>
std::string capture(Writes write) {
  // The input is empty because only the writer is used; the flush must come before `text` is read.
  InMemory m("");
  write(m.io->out);
  ioflush(*m.io);
  return m.text;
}

TEST(Keywords, RegisterListings) {
  struct Case {
    RegisterListing l;
    std::string want;
  };
  const Case cases[] = {
      {RegisterListing::ByValue,
       lines({"STATUS=REG", "C=BIT", "ADCS0=BIT", "TCON2=REG", "IND=REG", "X=BIT", "Y=REG"})},
      {RegisterListing::ByClass, lines({"CY=BIT", "AN4=BIT", "V=REG", "A=REG", "EA=REG", "Q=BIT",
                                        "R=REG", "S=BIT", "HL+EA=RPA", "D+~=RPA", "DE-=RPA"})},
      {RegisterListing::Names, lines({"A=REG", "X=REG", "Y=REG", "B=REG", "low=REG"})},
  };
  for (const Case& c : cases) {
    ProcessorProfile p = profile(c.l);
    Assembler a{p.processor, p.suffix, 0, p.registers};
    EXPECT_EQ(capture([&](Writer& w) { showregs(w, p, a); }), c.want);
  }
}

TEST(Keywords, InstructionMaskAndRepeats) {
  ProcessorProfile p = profile(RegisterListing::Names);
  struct Case {
    std::uint8_t variantbit;
    std::string want;
  };
  // A row is eligible if it shares a bit with `variantbit`, or if that is 0. With 1, the "bc" rows
  // 4 and 2 fail and row 1 gives the single BC line; with 8 not even "nop", 7, matches. "andlw "
  // with its space is a name apart from "andlw".
  const Case cases[] = {
      // Every name once, the first row of a run of equal names.
      {0, lines({"ANDLW=CPU", "ANDLW =CPU", "BC=CPU", "NOP=CPU", "ZZ=CPU"})},
      {1, lines({"ANDLW=CPU", "BC=CPU", "NOP=CPU", "ZZ=CPU"})},
      // A run whose first row is not eligible gives the line of the next.
      {2, lines({"ANDLW =CPU", "BC=CPU", "NOP=CPU", "ZZ=CPU"})},
      {4, lines({"ANDLW =CPU", "BC=CPU", "NOP=CPU"})},
      {8, ""},
  };
  for (const Case& c : cases) {
    Assembler a{p.processor, p.suffix, c.variantbit, p.registers};
    EXPECT_EQ(capture([&](Writer& w) { showinstructions(w, p, a); }), c.want) << c.variantbit;
  }
}

TEST(Keywords, DirectiveLines) {
  ProcessorProfile p = profile(RegisterListing::Names);
  EXPECT_EQ(capture([&](Writer& w) { showdirectives(w, p); }),
            lines({"*=ASM", "BANK=ASM", "BANK=ASM", "CHR=ASM", "A=ASM", "PK32X=ASM"}));
}

TEST(Keywords, WholeSection) {
  ProcessorProfile p = profile(RegisterListing::Names);
  // "As typed" differs from the profile's "Test cpu" to show that the headings take the
  // assembler's name. Bit 4 leaves out "andlw" and "zz".
  Assembler a{"As typed", "TT", 4, p.registers};
  std::string got = capture([&](Writer& w) { keywords(w, p, a, "ASTT"); });
  // The section opens with an empty line, and ENDM and LOOP close it though the directive table
  // has neither: keywords() adds them itself.
  EXPECT_EQ(got, lines({"", "[ASTT]", ";As typed Using ASTT Version 5.32",
                        ";Internal register definitions for As typed:", "A=REG", "X=REG", "Y=REG",
                        "B=REG", "low=REG", ";Instruction set for As typed:", "ANDLW =CPU",
                        "BC=CPU", "NOP=CPU", ";Assembler Directives for As typed:", "*=ASM",
                        "BANK=ASM", "BANK=ASM", "CHR=ASM", "A=ASM", "PK32X=ASM", "ENDM=ASM",
                        "LOOP=ASM"}));
}

}  // namespace
