#include "core/merge.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "inprocess.h"
#include "profiles/m8/m8.h"

namespace {

const std::string colour = lines({"[AS74CONFIG]", "ASM=128,0,0", "REG=0,128,0", "BIT=0,128,128",
                                  "CPU=0,0,128", "KEYWORD=0,0,128", "COMMENT=128,128,128",
                                  "QUOTE=128,128,0", "CHROMA=1", "CMTSTART1=\";\"", "CMTEND1=",
                                  "CMTSTART2=\"if 0\"", "CMTEND2=\"endif\"", "CASE=0", ""});

const std::string block =
    lines({";Cut and paste these sections into VELDRIMA.INI to add syntax highlighting",
           ";support for various Quorvel Assemblers. Change the [EXTENSIONS] section",
           ";to switch between assemblers.", "",
           ";Place the following 3 lines into the [EXTENSIONS] section of VELDRIMA.INI", "",
           ";Enable the following lines for Quorvel Assembler for Mitsubishi 8 bit",
           ";ASM=AS74", ";ASI=AS74", ""});

const std::string entries = lines({";For AS74 (Quorvel Assembler for Mitsubishi 8 bit)",
                                   "ASM=AS74", "ASI=AS74"});

// The keyword section, from the line end in front of its header on.
std::string keywordsection() {
  std::string all = runmem(profilem8, "").out;
  return all.substr(all.find("\n[AS74]\n"));
}

std::string merged(std::string_view in) { return runmem(profilem8, in).out; }

// What a merge tells it did, the same line by line and in the fast ways
// through large pieces.
TEST(Merge, CountsWhatItDid) {
  std::string many = "[EXTENSIONS]\n";
  for (int i = 0; i < 3000; i++) many += i % 3 ? "TXT=TEXT\n" : "asm=AS77\n";
  for (int i = 0; i < 500; i++) many += "[AS74]\nX=1\n\n[AS74CONFIG]\n[Other" + std::to_string(i) + "]\n";
  struct Case {
    std::string in;
    bool merged;
    std::uint64_t commented, removed;
  };
  const Case cases[] = {
      {"", false, 0, 0},
      {"[Colors]\nASM=AS77\n[AS74]\n", false, 0, 0},
      {"[EXTENSIONS]\n", true, 0, 0},
      {"[EXTENSIONS]\nASM=AS77\nASI=AS77\nASM=AS74\n;ASM=AS10\nC=CPP\n", true, 2, 0},
      // Sections one after the other count one each; in front of
      // [EXTENSIONS], or in other letter case, none.
      {"[AS74]\n[EXTENSIONS]\n\n[AS74CONFIG]\nA=1\n[AS74]\n[as74]\n[AS74]\n", true, 0, 3},
      {many, true, 1000, 1000},
      {merged("[EXTENSIONS]\nASM=AS77\n\n[AS74]\nX=1\n"), true, 0, 2},
  };
  for (const Case& c : cases)
    for (MemOptions o : {MemOptions{}, MemOptions{.chunk = 7}, MemOptions{.mapped = true}}) {
      InMemory m(c.in, o);
      const char* argv[] = {"prog", nullptr};
      Command cmd;
      readcommand(profilem8, 1, argv, cmd);
      Outcome got = run(profilem8, cmd.assembler, *m.io);
      EXPECT_EQ(got.merged, c.merged) << c.in.substr(0, 60);
      EXPECT_EQ(got.commented, c.commented) << c.in.substr(0, 60) << ", chunk " << o.chunk;
      EXPECT_EQ(got.removed, c.removed) << c.in.substr(0, 60) << ", chunk " << o.chunk;
    }
}

TEST(Merge, InstructionMode) {
  std::string kw = keywordsection();
  EXPECT_EQ(merged(""), block + colour + kw);
  EXPECT_EQ(runmem(profilem8, "[EXTENSIONS]\n", {.terminal = true}).out, block + colour + kw);
  // A file without an "[EXTENSIONS]" line comes first, without its final
  // empty lines; an unfinished last line is ended before the block.
  EXPECT_EQ(merged("FOO=1\n\n"), "FOO=1\n" + block + colour + kw);
  EXPECT_EQ(merged("FOO=1"), "FOO=1\n" + block + colour + kw);
  EXPECT_EQ(merged("[extensions]\n"), "[extensions]\n" + block + colour + kw);
}

TEST(Merge, WholeFile) {
  const std::string in = lines({"[Colors]", "Text=0,0,0", "", "", "[EXTENSIONS]", "DOC=TEXT",
                                "ASM=AS10", "asi=as10",
                                ";For AS74 (Quorvel Assembler for Mitsubishi 8 bit)",
                                ";ASM=AS74", "ASI=AS74", "B=1", "", "[AS74CONFIG]", "x=1", "y=2",
                                "", "[AS74]", "X=REG", "Y=REG", "", "", "[Other]", "X=1", "",
                                "Y=2"});
  const std::string want =
      lines({"[Colors]", "Text=0,0,0", "[EXTENSIONS]"}) + entries +
      lines({"DOC=TEXT", ";ASM=AS10", ";asi=as10", "B=1", ""}) + colour +
      lines({"[Other]", "X=1", "", "Y=2"}) + keywordsection();
  EXPECT_EQ(merged(in), want);
  EXPECT_EQ(merged(want), want);
  // Every read boundary gives the same text, and so does the input looked
  // at where it is.
  for (std::size_t chunk : {1, 2, 7})
    EXPECT_EQ(runmem(profilem8, in, {.chunk = chunk}).out, want) << chunk;
  EXPECT_EQ(runmem(profilem8, in, {.mapped = true}).out, want);
}

TEST(Merge, ExtensionEntries) {
  // Each line of the section: what becomes of it.
  struct Case {
    const char* line;
    const char* out;  // null: dropped
  };
  const Case cases[] = {
      {"ASM=AS74", nullptr},
      {"asi=AS74", nullptr},
      {";ASM=AS74", nullptr},
      {";aSi=AS74 ; old", nullptr},
      {";For AS74 (Quorvel Assembler for x)", nullptr},
      {";For AS74", nullptr},
      {"ASM=AS74\r", nullptr},  // a lone carriage return ends the name
      {"ASM=as74", ";ASM=as74"},  // the name counts letter case
      {"ASM=AS745", ";ASM=AS745"},
      {"ASM=AS74_", ";ASM=AS74_"},
      {"ASI=AS10", ";ASI=AS10"},
      {"ASMX=1", ";ASMX=1"},
      {"asm", ";asm"},
      {"ASI=AS74X", ";ASI=AS74X"},
      {";ASM=AS10", ";ASM=AS10"},
      {";;ASM=AS74", ";;ASM=AS74"},
      {";For AS745 (x)", ";For AS745 (x)"},
      {";for AS74", ";for AS74"},
      {"INCL=AS74", "INCL=AS74"},
      {"B=1", "B=1"},
      {" ASM=AS74", " ASM=AS74"},
      {"AS", "AS"},
      {"For AS74", "For AS74"},  // no ";": another line
      {"ASM:AS74", ";ASM:AS74"},  // no "=": an entry of no one
      {"ASM=AS740", ";ASM=AS740"},  // another assembler's name
  };
  for (const Case& c : cases) {
    std::string in = lines({"[EXTENSIONS]", c.line, "", "[Z]"});
    std::string want = "[EXTENSIONS]\n" + entries + (c.out ? std::string(c.out) + "\n" : "") +
                       "\n" + colour + "[Z]\n" + keywordsection();
    EXPECT_EQ(merged(in), want) << c.line;
  }
}

TEST(Merge, LastLineGetsALineEnd) {
  std::string kw = keywordsection();
  // The "[EXTENSIONS]" line last, without a line end.
  EXPECT_EQ(merged("a\n[EXTENSIONS]"), "a\n[EXTENSIONS]\n" + entries + "\n" + colour + kw);
  // The section's last line without a line end.
  EXPECT_EQ(merged("[EXTENSIONS]\nB=1"), "[EXTENSIONS]\n" + entries + "B=1\n\n" + colour + kw);
  // A last line after the section: as if it had ended with a line end.
  for (const char* end : {"", "\x1a", "\x1a" "after\n"})
    EXPECT_EQ(merged(std::string("[EXTENSIONS]\n\n[Z]\nq=1") + end),
              merged("[EXTENSIONS]\n\n[Z]\nq=1\n")) << end;
}

TEST(Merge, SectionsRunToTheNextHeader) {
  std::string kw = keywordsection();
  const std::string ext = "[EXTENSIONS]\n" + entries;
  struct Case {
    const char* what;
    std::string in, out;
  };
  const Case cases[] = {
      {"empty line inside [EXTENSIONS]",
       "[EXTENSIONS]\nC=CPP\n\nASM=AS77\nASI=AS77\nINC=AS77\n\n[CPP]\nK=1\n",
       ext + "C=CPP\n\n;ASM=AS77\n;ASI=AS77\nINC=AS77\n\n" + colour + "[CPP]\nK=1\n" + kw},
      {"empty lines right after the header", "[EXTENSIONS]\n\n\nA=1\n",
       ext + "\n\nA=1\n\n" + colour + kw},
      {"several empty lines at its end", "[EXTENSIONS]\nC=CPP\n\n\n[CPP]\nK=1\n",
       ext + "C=CPP\n\n" + colour + "[CPP]\nK=1\n" + kw},
      {"empty lines around an entry that is dropped", "[EXTENSIONS]\nA=1\n\nASM=AS74\n\nB=1\n\nASI=AS74\n\n[Z]\n",
       ext + "A=1\n\n\nB=1\n\n" + colour + "[Z]\n" + kw},
      {"no entries at all", "[EXTENSIONS]\n\n\n", ext + "\n" + colour + kw},
      {"empty line inside an old section",
       "[EXTENSIONS]\nC=CPP\n\n[AS74]\nA=REG\n\nB=REG\n[X]\nx=1\n",
       ext + "C=CPP\n\n" + colour + "[X]\nx=1\n" + kw},
      {"old section at the start of the rest", "[EXTENSIONS]\n[AS74CONFIG]\n\nx\n\n[A]\n",
       ext + "\n" + colour + "[A]\n" + kw},
      {"old section in the middle", "[EXTENSIONS]\n\n[A]\n1\n\n[AS74]\nx\n\ny\n\n\n[B]\n2\n",
       ext + "\n" + colour + "[A]\n1\n[B]\n2\n" + kw},
      {"old section at the end", "[EXTENSIONS]\n\n[A]\n1\n\n[AS74]\n\nx\n\n",
       ext + "\n" + colour + "[A]\n1\n" + kw},
      {"empty lines in front of [EXTENSIONS] dropped", "a\n\n\n[EXTENSIONS]\n",
       "a\n" + ext + "\n" + colour + kw},
      {"sections in front of [EXTENSIONS] and in other letter case stay",
       "[AS74]\nx\n\n[as74]\ny\n\n[EXTENSIONS]\n\n[as74CONFIG]\nz\n",
       "[AS74]\nx\n\n[as74]\ny\n" + ext + "\n" + colour + "[as74CONFIG]\nz\n" + kw},
      {"last line without line end", "[EXTENSIONS]\nA=1\n[Z]\nlast",
       ext + "A=1\n\n" + colour + "[Z]\nlast\n" + kw},
      {"last line ended by Ctrl-Z", "[EXTENSIONS]\nA=1\n[Z]\nlast\x1a\n[AS74]\n",
       ext + "A=1\n\n" + colour + "[Z]\nlast\n" + kw},
      {"CR in an LF file is data", "[EXTENSIONS]\nA=1\n\n[Z]\nK=1\r\r\nM=\r2\nlast\r",
       ext + "A=1\n\n" + colour + "[Z]\nK=1\r\r\nM=\r2\nlast\r\n" + kw},
      {"bare LF lines in a CR LF file", "[EXTENSIONS]\r\nA=1\nB=2\r\r\n\n[Z]\r\nz\n",
       dos(ext + "A=1\nB=2\r\n\n" + colour + "[Z]\nz\n" + kw)},
      {"an empty line, bare LF, in front of an entry commented out",
       "[EXTENSIONS]\r\nA=1\r\n\nASI=AS77\r\n\nASM=AS74\r\nB=1\r\n",
       dos(ext + "A=1\n\n;ASI=AS77\n\nB=1\n\n" + colour + kw)},
      {"the first line kept decides the line ends", "\n\n[EXTENSIONS]\r\nA=1\n",
       dos(ext + "A=1\n\n" + colour + kw)},
      {"...and an empty one kept decides too", "\nq\r\n[EXTENSIONS]\r\nA=1\n",
       "\nq\r\n[EXTENSIONS]\r\n" + entries + "A=1\n\n" + colour + kw},
      {"no line feed, a CR at the end", "[EXTENSIONS]\r", dos(ext + "\n" + colour + kw)},
      {"empty CR LF lines in front of an entry that is dropped",
       "[EXTENSIONS]\r\nA=1\r\n\r\n\r\nASM=AS74\r\nB=1\r\n\r\n\r\nASI=AS74\r\n[Z]\r\n",
       dos(ext + "A=1\n\n\nB=1\n\n" + colour + "[Z]\n" + kw)},
      {"an empty line, bare LF, in front of [EXTENSIONS] in a CR LF file",
       "A=1\r\n\n\r\n\n[EXTENSIONS]\r\nB=1\r\n", dos("A=1\n" + ext + "B=1\n\n" + colour + kw)},
  };
  for (const Case& c : cases) {
    std::string got = merged(c.in);
    EXPECT_EQ(got, c.out) << c.what;
    EXPECT_EQ(merged(got), got) << c.what << ": a second run changes it";
    EXPECT_EQ(runmem(profilem8, c.in, {.chunk = 1}).out, got) << c.what;
    EXPECT_EQ(runmem(profilem8, c.in, {.mapped = true}).out, got) << c.what;
  }
}

TEST(Merge, ExtensionsSectionIsClosed) {
  std::string kw = keywordsection();
  const std::string head = "[EXTENSIONS]\n" + entries + "B=1\n\n" + colour;
  struct Case {
    const char* what;
    std::string in, out;
  };
  const Case cases[] = {
      {"ends at an empty line", "[EXTENSIONS]\nB=1\n\n[Z]\nq\n", head + "[Z]\nq\n" + kw},
      {"ends at another header", "[EXTENSIONS]\nB=1\n[Z]\nq\n", head + "[Z]\nq\n" + kw},
      {"ends at an old section", "[EXTENSIONS]\nB=1\n[AS74CONFIG]\nold\n\n[Z]\nq\n",
       head + "[Z]\nq\n" + kw},
      {"ends at the end of input", "[EXTENSIONS]\nB=1\n", head + kw},
      {"ends at the end of input, no line end", "[EXTENSIONS]\nB=1", head + kw},
  };
  for (const Case& c : cases) {
    std::string got = merged(c.in);
    EXPECT_EQ(got, c.out) << c.what;
    EXPECT_EQ(merged(got), got) << c.what;
  }
}

TEST(Merge, OldSectionsRemoved) {
  std::string kw = keywordsection();
  const std::string head = "[EXTENSIONS]\n" + entries + "\n" + colour;
  struct Case {
    const char* what;
    std::string rest, out;
  };
  const Case cases[] = {
      // An old section runs to the next header; the empty lines in front of
      // it go with it.
      {"with the empty lines around it", "[A]\n1\n\n[AS74]\nx\n\n\n[B]\n2\n", "[A]\n1\n[B]\n2\n"},
      {"one right after the other", "[AS74CONFIG]\nx\n[AS74]\ny\n\n[B]\n", "[B]\n"},
      {"a header of another right after the body", "[AS74]\nx\n[B]\n2\n", "[B]\n2\n"},
      {"at the end of the file", "[A]\n1\n\n[AS74]\nx\ny", "[A]\n1\n"},
      {"last line is a header without line end", "[AS74]\nx\n[B", "[B\n"},
      {"whole names only", "[AS745]\nx\n\n[AS74CONFIGX]\ny\n\n[AS7]\nz\n",
       "[AS745]\nx\n\n[AS74CONFIGX]\ny\n\n[AS7]\nz\n"},
      {"a section that only begins like one", "[AS74] old\nx\n\n[B]\n", "[B]\n"},
      {"empty body", "[AS74]\n\n[B]\n", "[B]\n"},
  };
  for (const Case& c : cases) {
    std::string got = merged("[EXTENSIONS]\n\n" + c.rest);
    EXPECT_EQ(got, head + c.out + kw) << c.what;
  }
}

TEST(Merge, DosLineEndsComeBackAsDosLineEnds) {
  const std::string in = lines({"[Colors]", "Text=0", "", "[EXTENSIONS]", "ASM=AS10", "",
                                "[AS74]", "x", "", "[Other]", "X=1"}, "\r\n");
  std::string got = merged(in);
  EXPECT_EQ(got.find("\n"), got.find("\r\n") + 1);
  std::string lf = merged(lines({"[Colors]", "Text=0", "", "[EXTENSIONS]", "ASM=AS10", "",
                                 "[AS74]", "x", "", "[Other]", "X=1"}));
  EXPECT_EQ(got, dos(lf));
  EXPECT_EQ(merged(got), got);
}

TEST(Merge, Failures) {
  Ran r = runmem(profilem8, "[EXTENSIONS]\nA=1\n\n[B]\n", {.readfail = 16});
  EXPECT_EQ(r.status, exitfault);
  EXPECT_EQ(r.fault, Fault::Read);
  EXPECT_EQ(r.out.find("[AS74]"), std::string::npos);  // nothing written after the failure

  r = runmem(profilem8, "", {.writefail = 100});
  EXPECT_EQ(r.status, exitfault);
  EXPECT_EQ(r.fault, Fault::Write);
  EXPECT_EQ(r.error, ENOSPC);
}

// Lines that cross the edge of the read buffer and of the mapped window,
// in every part of the file: wherever an edge falls, a byte behind it that
// would begin a line that needs a decision is no line start.
TEST(Merge, LinesAcrossTheEdgesOfBufferAndWindow) {
  std::string kw = keywordsection();
  const std::string head = "[EXTENSIONS]\n" + entries;
  // Lines whose every byte but the first would be a mark at a line start;
  // short ones and ones longer than the window.
  std::string brackets, semis;
  while (brackets.size() < 3 * mapsize) brackets += "x" + std::string(999, '[') + "\n";
  while (semis.size() < 3 * mapsize) semis += "x" + std::string(499, ';') + "A\n";
  std::string huge(2 * mapsize + 5, '[');
  huge.front() = 'x';
  huge.back() = '\n';
  struct Case {
    const char* what;
    std::string in, out;
  };
  const Case cases[] = {
      {"in a section removed", "[EXTENSIONS]\n\n[AS74]\n" + brackets + "[B]\nb\n",
       head + "\n" + colour + "[B]\nb\n" + kw},
      {"a long line in a section removed", "[EXTENSIONS]\n\n[AS74CONFIG]\n" + huge + "[B]\nb\n",
       head + "\n" + colour + "[B]\nb\n" + kw},
      {"in a section kept", "[EXTENSIONS]\n\n[Z]\n" + brackets + huge,
       head + "\n" + colour + "[Z]\n" + brackets + huge + kw},
      {"in the entries", "[EXTENSIONS]\n" + semis + brackets + "[Z]\n",
       head + semis + brackets + "\n" + colour + "[Z]\n" + kw},
      {"in front of [EXTENSIONS]", brackets + "[EXTENSIONS]\n", brackets + head + "\n" + colour + kw},
  };
  for (const Case& c : cases) {
    for (bool crlf : {false, true}) {
      std::string in = crlf ? dos(c.in) : c.in, want = crlf ? dos(c.out) : c.out;
      EXPECT_TRUE(samebytes(runmem(profilem8, in).out, want)) << c.what << crlf;
      EXPECT_TRUE(samebytes(runmem(profilem8, in, {.chunk = 4093}).out, want)) << c.what << crlf;
      EXPECT_TRUE(samebytes(runmem(profilem8, in, {.mapped = true}).out, want)) << c.what << crlf;
    }
  }
}

}  // namespace
