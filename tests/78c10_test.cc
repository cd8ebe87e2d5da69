// tintlist-78c10 as a process.
#include <gtest/gtest.h>

#include <string>

#include "lines.h"
#include "process.h"

namespace {

const char* const prog = "tintlist-78c10";

TEST(P78c10, MergeBesideTheOtherAssemblers) {
  // A file that already holds the sections of every other program.
  std::string file = "[Editor]\nTabSize=8\n\n[EXTENSIONS]\nTXT=TEXT\n\n[Colors]\nText=0\n";
  // Each run takes the output of the one before, so the sections pile up in one file; 17c42 must
  // come last for its entries to be the active ones.
  file = runwith("tintlist-m8", file).out;
  file = runwith("tintlist-m16", file).out;
  file = runwith("tintlist-pic", file).out;
  file = runwith("tintlist-pic", file, {"17c42"}).out;
  Proc once = runwith(prog, file);
  EXPECT_EQ(once.status, 0);
  for (const char* header : {"[AS74CONFIG]", "[AS74]", "[AS77CONFIG]", "[AS77]", "[ASPICCONFIG]",
                             "[ASPIC]", "[ASPIC42CONFIG]", "[Colors]"}) {
    // Without this check, a section missing from both texts would compare as equal.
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
  // From its [AS10] line on, the golden text must be the very end of the output, with nothing
  // behind it.
  EXPECT_TRUE(once.out.ends_with(instr.substr(instr.find("\n[AS10]\n"))));
  // A second run over its own output must change nothing.
  EXPECT_EQ(runwith(prog, once.out).out, once.out);
}

}  // namespace
