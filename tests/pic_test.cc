// tintlist-pic as a process: its variants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lines.h"
#include "process.h"
#include "programs.h"

namespace {

const char* const prog = "tintlist-pic";

TEST(Pic, ArgumentsAsTyped) {
  const std::string ext = "[EXTENSIONS]\n";
  struct Case {
    std::vector<std::string> args;
    const char* comment;  // the first line under "[EXTENSIONS]"
  };
  const Case cases[] = {
      {{"16c71"}, ";For ASPIC7X (Quorvel Assembler for 16c71)"},
      {{"16C71"}, ";For ASPIC7X (Quorvel Assembler for 16C71)"},
      {{"16c5x"}, ";For ASPIC (Quorvel Assembler for 16c5x)"},
      {{"16C84"}, ";For ASPIC8X (Quorvel Assembler for 16C84)"},
      {{"17C42"}, ";For ASPIC42 (Quorvel Assembler for 17C42)"},
      {{}, ";For ASPIC (Quorvel Assembler for 16C5X)"},
  };
  for (const Case& c : cases) {
    Proc p = runwith(prog, ext, c.args);
    EXPECT_EQ(p.status, 0);
    EXPECT_TRUE(p.out.starts_with(ext + c.comment + "\n")) << c.comment << "\n" << p.out.substr(0, 80);
  }
  // The same variant whatever the case: only the comments differ.
  Proc lower = runwith(prog, "", {"16c71"}), upper = runwith(prog, "", {"16C71"});
  std::string l = lower.out, u = upper.out;
  for (std::size_t at; (at = u.find("16C71")) != std::string::npos;) u.replace(at, 5, "16c71");
  EXPECT_EQ(l, u);
}

TEST(Pic, ArgumentsThatNameNoVariant) {
  for (const char* arg : {"16c74", "16c7", "16c711", "17C4", "16c55", "", " 16c71"}) {
    Proc p = runwith(prog, "[EXTENSIONS]\n", {arg});
    EXPECT_EQ(p.status, 1) << arg;
    EXPECT_EQ(p.out, "") << arg;
    EXPECT_TRUE(p.err.starts_with(errline("tintlist-pic: unknown PIC variant '" + std::string(arg) + "'") +
                                  "Usage: tintlist-pic [16C5X|16c71|16c84|17c42] [--remove] [-b] [-v] -i FILE ..."))
        << p.err;
  }
  // Two variants are one too many, not the default.
  for (std::vector<std::string> args : {std::vector<std::string>{"17c42", "x"}, {"a", "b", "c"}}) {
    Proc p = runwith(prog, "[EXTENSIONS]\n", args);
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out, "");
    EXPECT_TRUE(p.err.starts_with(errline("tintlist-pic: unexpected argument '" + args[1] + "'")))
        << p.err;
  }
}

TEST(Pic, MergeOfAWholeFile) {
  Proc p = runwith(prog, golden("merge-pic.in"));
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, golden("merge-pic.out"));
  EXPECT_EQ(runwith(prog, p.out).out, p.out);
}

TEST(Pic, EveryVariantMergesOnceAndForAll) {
  // A file that already holds entries and sections of every variant.
  const std::vector<Served> variants = served(*program(prog).profile);
  auto args = [](const Served& v) {
    return v.argument.empty() ? std::vector<std::string>{} : std::vector<std::string>{v.argument};
  };
  std::string file = "[Editor]\nTabSize=8\n\n[EXTENSIONS]\nTXT=TEXT\n\n";
  for (const Served& v : variants) file = runwith(prog, file, args(v)).out;
  for (const Served& v : variants) {
    Proc once = runwith(prog, file, args(v));
    EXPECT_EQ(once.status, 0);
    EXPECT_EQ(runwith(prog, once.out, args(v)).out, once.out) << v.processor;
    // This variant's sections once each; every other variant's kept.
    for (const Served& w : variants) {
      EXPECT_EQ(count(once.out, "[" + w.assembler + "CONFIG]"), 1) << v.processor;
      EXPECT_EQ(count(once.out, "[" + w.assembler + "]"), 1) << v.processor;
    }
    EXPECT_TRUE(once.out.ends_with("LOOP=ASM\n"));
  }
}

TEST(Pic, AVariantsNameIsWhole) {
  // The 16C5X assembler ASPIC is the beginning of the other three names:
  // a 16C5X run leaves their entries and sections to them.
  const std::string others =
      lines({";For ASPIC7X (Quorvel Assembler for 16c71)", "ASM=ASPIC7X", ";ASI=ASPIC8X",
             "asm=ASPIC42"});
  const std::string sections =
      lines({"[ASPIC7XCONFIG]", "ASM=1,1,1", "", "[ASPIC8X]", "MOVF=CPU", "", "[ASPIC42]",
             "TABLRD=CPU", "", "[ASPICX]", "Q=1"});
  Proc p = runwith(prog, "[EXTENSIONS]\n" + others + "\n" + sections + "\n");
  EXPECT_EQ(p.status, 0);
  const std::string want_ext =
      lines({"[EXTENSIONS]", ";For ASPIC (Quorvel Assembler for 16C5X)", "ASM=ASPIC", "ASI=ASPIC",
             ";For ASPIC7X (Quorvel Assembler for 16c71)", ";ASM=ASPIC7X", ";ASI=ASPIC8X",
             ";asm=ASPIC42", ""});
  EXPECT_TRUE(p.out.starts_with(want_ext + "[ASPICCONFIG]\n")) << p.out.substr(0, 400);
  const std::string kept = "CASE=0\n\n" + sections + "\n[ASPIC]\n";
  EXPECT_NE(p.out.find(kept), std::string::npos);

  // And a run for another variant treats ASPIC's like any other assembler's.
  Proc q = runwith(prog, "[EXTENSIONS]\nASM=ASPIC\n\n[ASPICCONFIG]\nA=1\n\n[ASPIC]\nB=1\n", {"16c71"});
  EXPECT_TRUE(q.out.starts_with(lines({"[EXTENSIONS]", ";For ASPIC7X (Quorvel Assembler for 16c71)",
                                       "ASM=ASPIC7X", "ASI=ASPIC7X", ";ASM=ASPIC", ""})));
  EXPECT_NE(q.out.find("CASE=0\n\n[ASPICCONFIG]\nA=1\n\n[ASPIC]\nB=1\n\n[ASPIC7X]\n"),
            std::string::npos);
}

TEST(Pic, NamesFromBothTables) {
  // OPTION is a register and, for 16C71 and 16C84, an instruction with a blank.
  for (const char* arg : {"16c71", "16c84"}) {
    std::string out = lftext(runwith(prog, "", {arg}).out);
    EXPECT_NE(out.find("\nOPTION=REG\n"), std::string::npos);
    EXPECT_NE(out.find("\nOPTION =CPU\n"), std::string::npos);
    EXPECT_NE(out.find("\nTRIS =CPU\n"), std::string::npos);
    EXPECT_NE(out.find("\nANDLW =CPU\n"), std::string::npos);
    EXPECT_EQ(out.find("\nANDLW=CPU\n"), std::string::npos);
  }
  std::string c5x = lftext(runwith(prog, "").out);
  EXPECT_NE(c5x.find("\nOPTION=CPU\nRETLW=CPU\n"), std::string::npos);
  EXPECT_EQ(c5x.find(" =CPU"), std::string::npos);
  std::string c42 = lftext(runwith(prog, "", {"17c42"}).out);
  EXPECT_EQ(c42.find("OPTION"), std::string::npos);
  EXPECT_EQ(c42.find("\nMOVF=CPU"), std::string::npos);
  EXPECT_NE(c42.find("\nTABLRD=CPU\n"), std::string::npos);
  // A bit whose value is negative as a signed word is still a bit.
  EXPECT_NE(lftext(runwith(prog, "", {"16c71"}).out).find("\nADCS0=BIT\n"), std::string::npos);
}

}  // namespace
