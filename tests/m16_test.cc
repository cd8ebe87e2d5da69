// tintlist-m16 as a process.
#include <gtest/gtest.h>

#include <string>

#include "lines.h"
#include "process.h"

namespace {

const char* const prog = "tintlist-m16";

TEST(M16, MergeBesideTheEightBitAssembler) {
  // A file that holds the entries and sections of tintlist-m8.
  const std::string file =
      runwith("tintlist-m8", "[Editor]\nTabSize=8\n\n[EXTENSIONS]\nTXT=TEXT\n\n[Colors]\nText=0\n").out;
  Proc once = runwith(prog, file);
  EXPECT_EQ(once.status, 0);
  const std::string instr = golden("m16.txt");
  const std::string colour = section(instr, "[AS77CONFIG]");
  // section() leaves off the empty line behind a section, so each "\n" here puts it back; the tail
  // cut from instr brings its own. The AS74 entries stay as comments, since both assemblers claim
  // ASM and ASI.
  const std::string want =
      lines({"[Editor]", "TabSize=8", "[EXTENSIONS]",
             ";For AS77 (Quorvel Assembler for Mitsubishi 16 bit)", "ASM=AS77", "ASI=AS77",
             ";For AS74 (Quorvel Assembler for Mitsubishi 8 bit)", ";ASM=AS74", ";ASI=AS74",
             "TXT=TEXT", ""}) +
      colour + "\n" + section(file, "[AS74CONFIG]") + "\n" + "[Colors]\nText=0\n\n" +
      section(file, "[AS74]") + instr.substr(instr.find("\n[AS77]\n"));
  EXPECT_EQ(once.out, want);
  // A merge of its own output must change nothing: no doubled entries or sections, no second
  // semicolon before ASM=AS74.
  Proc twice = runwith(prog, once.out);
  EXPECT_EQ(twice.out, want);
}

}  // namespace
