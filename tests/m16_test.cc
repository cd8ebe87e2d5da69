// tintlist-m16 as a process.
#include <gtest/gtest.h>

#include <string>

#include "lines.h"
#include "process.h"

namespace {

const char* const prog = "tintlist-m16";

TEST(M16, InstructionMode) {
  const std::string want = golden("m16.txt");
  ASSERT_EQ(count(want, ""), 237);
  Proc p = runwith(prog, "");
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, systemtext(want));
  const std::string out = lftext(p.out);
  EXPECT_EQ(between(out, ";Internal register definitions", ";Instruction set"),
            lines({"A=REG", "X=REG", "Y=REG", "B=REG"}));
  std::string cpu = between(out, ";Instruction set", ";Assembler Directives");
  EXPECT_EQ(count(cpu, "=CPU"), 125);
  EXPECT_TRUE(cpu.starts_with("ADC=CPU\nADCL=CPU\nAND=CPU\nANDL=CPU\n"));
  EXPECT_TRUE(cpu.ends_with("\nXAB=CPU\n"));
  std::string asmb = between(out, ";Assembler Directives", "\x01");
  EXPECT_EQ(count(asmb, "=ASM"), 77);
  for (const char* pair : {"\nCSET=ASM\nDATA=ASM\nDATA=ASM\nDB=ASM\n", "\nDO=ASM\nDP=ASM\nDP=ASM\nDS=ASM\n",
                           "\nDS=ASM\nDT=ASM\nDT=ASM\nDW=ASM\n",
                           "\nINCLUDE=ASM\nINDEX=ASM\nINDEX=ASM\nISDEF=ASM\n"})
    EXPECT_NE(asmb.find(pair), std::string::npos) << pair;
  EXPECT_NE(asmb.find("\nCPU=ASM\n"), std::string::npos);
  EXPECT_TRUE(asmb.starts_with("*=ASM\nBLKB=ASM\n"));
}

TEST(M16, MergeBesideTheEightBitAssembler) {
  // A file that holds the entries and sections of tintlist-m8.
  const std::string file =
      runwith("tintlist-m8", "[Editor]\nTabSize=8\n\n[EXTENSIONS]\nTXT=TEXT\n\n[Colors]\nText=0\n").out;
  Proc once = runwith(prog, file);
  EXPECT_EQ(once.status, 0);
  const std::string instr = golden("m16.txt");
  const std::string colour = section(instr, "[AS77CONFIG]");
  const std::string want =
      lines({"[Editor]", "TabSize=8", "[EXTENSIONS]",
             ";For AS77 (Quorvel Assembler for Mitsubishi 16 bit)", "ASM=AS77", "ASI=AS77",
             ";For AS74 (Quorvel Assembler for Mitsubishi 8 bit)", ";ASM=AS74", ";ASI=AS74",
             "TXT=TEXT", ""}) +
      colour + "\n" + section(file, "[AS74CONFIG]") + "\n" + "[Colors]\nText=0\n\n" +
      section(file, "[AS74]") + instr.substr(instr.find("\n[AS77]\n"));
  EXPECT_EQ(once.out, want);
  Proc twice = runwith(prog, once.out);
  EXPECT_EQ(twice.out, want);
}

}  // namespace
