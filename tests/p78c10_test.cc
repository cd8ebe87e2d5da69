// tintlist-78c10 as a process.
#include <gtest/gtest.h>

#include <string>

#include "lines.h"
#include "process.h"

namespace {

// Runs the 78C10 program as a separate process and checks the text it writes. One test gives it
// empty input, compares the whole output with a golden file and then looks at each block of it
// apart. The other passes one file through the other assemblers' programs in turn, gives the
// result to this one, and checks which parts change and which stay.
const char* const prog = "tintlist-78c10";

TEST(P78c10, InstructionMode) {
  const std::string want = golden("78c10.txt");
  ASSERT_EQ(count(want, ""), 359);
  Proc p = runwith(prog, "");
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, systemtext(want));
  // The golden text has bare line feeds, while a Windows build of the program writes CR LF, so the
  // carriage returns are taken out before any search for "\n".
  const std::string out = lftext(p.out);

  std::string regs = between(out, ";Internal register definitions", ";Instruction set");
  // The three counts below add up to this one, 21 + 48 + 28 = 97, which leaves no room for an
  // entry of a fourth kind.
  EXPECT_EQ(count(regs, ""), 97);
  EXPECT_EQ(count(regs, "=BIT"), 21);
  EXPECT_EQ(count(regs, "=REG"), 48);
  EXPECT_EQ(count(regs, "=RPA"), 28);
  // Registers and flags first, then the pair forms; the six names of both
  // tables stand in both.
  EXPECT_TRUE(regs.starts_with("A=REG\nAN4=BIT\n"));
  // The last REG entry in front of the first RPA entry means that the two kinds nowhere mix.
  EXPECT_LT(regs.rfind("=REG\n"), regs.find("=RPA\n"));
  EXPECT_LT(regs.rfind("=BIT\n"), regs.find("=RPA\n"));
  for (const char* name : {"B", "BC", "D", "DE", "H", "HL"}) {
    EXPECT_NE(regs.find(std::string("\n") + name + "=REG\n"), std::string::npos) << name;
    EXPECT_NE(regs.find(std::string("\n") + name + "=RPA\n"), std::string::npos) << name;
  }
  EXPECT_NE(regs.find("\nCY=BIT\n"), std::string::npos);
  EXPECT_NE(regs.find("\nBC=REG\n"), std::string::npos);
  EXPECT_NE(regs.find("\nD=RPA\nD+=RPA\nD++=RPA\nD+~=RPA\nD-=RPA\n"), std::string::npos);
  EXPECT_TRUE(regs.ends_with("\nHL+EA=RPA\nHL+~=RPA\nHL-=RPA\n"));

  std::string cpu = between(out, ";Instruction set", ";Assembler Directives");
  EXPECT_EQ(count(cpu, "=CPU"), 161);
  EXPECT_TRUE(cpu.starts_with("ACI=CPU\n"));
  EXPECT_TRUE(cpu.ends_with("\nXRI=CPU\n~~~~=CPU\n"));

  std::string asmb = between(out, ";Assembler Directives", "\x01");
  EXPECT_EQ(count(asmb, "=ASM"), 70);
  EXPECT_NE(asmb.find("\nTITLE=ASM\nVDEF=ASM\nWARN=ASM\n"), std::string::npos);
  // The directive block is the Mitsubishi 8 bit one with VDEF added.
  std::string m8 = between(golden("m8.txt"), ";Assembler Directives", "\x01");
  std::string without = asmb;
  // Nine characters are the eight of VDEF=ASM and its line feed. Without that entry, find gives
  // npos and erase throws std::out_of_range.
  without.erase(without.find("VDEF=ASM\n"), 9);
  EXPECT_EQ(without, m8);
}

TEST(P78c10, MergeBesideTheOtherAssemblers) {
  // A file that already holds the sections of every other program.
  std::string file = "[Editor]\nTabSize=8\n\n[EXTENSIONS]\nTXT=TEXT\n\n[Colors]\nText=0\n";
  // Each run's output is the next one's input, so the last program run holds the active entries.
  file = runwith("tintlist-m8", file).out;
  file = runwith("tintlist-m16", file).out;
  file = runwith("tintlist-pic", file).out;
  file = runwith("tintlist-pic", file, {"17c42"}).out;
  Proc once = runwith(prog, file);
  EXPECT_EQ(once.status, 0);
  for (const char* header : {"[AS74CONFIG]", "[AS74]", "[AS77CONFIG]", "[AS77]", "[ASPICCONFIG]",
                             "[ASPIC]", "[ASPIC42CONFIG]", "[Colors]"}) {
    // Two empty sections would also pass the comparison below.
    EXPECT_FALSE(section(file, header).empty()) << header;
    EXPECT_EQ(section(once.out, header), section(file, header)) << header;
  }
  // The 17c42 run owned the entries; now AS10 does.
  EXPECT_NE(once.out.find(lines({"[EXTENSIONS]", ";For AS10 (Quorvel Assembler for 78C10)",
                                 "ASM=AS10", "ASI=AS10", ";For ASPIC42 (Quorvel Assembler for 17c42)",
                                 ";ASM=ASPIC42", ";ASI=ASPIC42"})),
            std::string::npos);
  EXPECT_NE(once.out.find("\n[AS10CONFIG]\n"), std::string::npos);
  const std::string instr = golden("78c10.txt");
  EXPECT_TRUE(once.out.ends_with(instr.substr(instr.find("\n[AS10]\n"))));
  // A second run over its own output must change nothing.
  EXPECT_EQ(runwith(prog, once.out).out, once.out);
}

}  // namespace
