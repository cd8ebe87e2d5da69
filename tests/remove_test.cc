// --remove as a process: an assembler taken out of a file again, as a
// filter, in place, with --check and with --diff.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "folder.h"
#include "process.h"

namespace {

const std::string prog = "tintlist-m8";

std::string crlf(const std::string& lf) {
  std::string s;
  for (char c : lf) s += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return s;
}

const std::string own = ";For AS74 (Quorvel Assembler for Mitsubishi 8 bit)\nASM=AS74\nASI=AS74\n";

struct Case {
  const char* what;
  std::string text, want;
  std::string err;  // standard error with -v, each line behind "tintlist-m8: standard input: "
};

std::vector<Case> cases() {
  const std::string given = "[EXTENSIONS]\n" + own + "C=CPP\n;ASM=AS77\n;ASI=AS77\n\n[AS74CONFIG]\nX=1\n\n"
                            "[Other]\nY=1\n\n[AS77]\nK=1\n\n[AS74]\nA=REG\n";
  const std::string back = "[EXTENSIONS]\nC=CPP\nASM=AS77\nASI=AS77\n[Other]\nY=1\n\n[AS77]\nK=1\n";
  return {
      {"one other assembler given back", given, back,
       "removed (3 entries, 2 sections; ASM and ASI given back to AS77)"},
      {"CR LF", crlf(given), crlf(back), "removed (3 entries, 2 sections; ASM and ASI given back to AS77)"},
      {"ASM and ASI given back to two",
       "[EXTENSIONS]\nASM=AS74\nASI=AS74\n;ASM=AS77\n;ASI=AS10\n[AS10]\n[AS77]\n",
       "[EXTENSIONS]\nASM=AS77\nASI=AS10\n[AS10]\n[AS77]\n",
       "removed (2 entries, 0 sections; ASM given back to AS77 and ASI to AS10)"},
      // Only an assembler whose keyword section is there is one.
      {"two candidates",
       "[EXTENSIONS]\nASM=AS74\n;ASM=AS77\n;ASM=AS10\n;ASM=ASNONE\n[AS10]\n[AS77]\n",
       "[EXTENSIONS]\n;ASM=AS77\n;ASM=AS10\n;ASM=ASNONE\n[AS10]\n[AS77]\n",
       "ASM belongs to no assembler now: line 3, ';ASM=AS77', line 4, ';ASM=AS10': these entries "
       "commented out name assemblers whose keyword sections the file holds; take the ';' off the "
       "one meant\n"
       "removed (1 entry, 0 sections)"},
      {"a candidate without its keyword section", "[EXTENSIONS]\nASI=AS74\n;ASI=AS77\n[AS77CONFIG]\n",
       "[EXTENSIONS]\n;ASI=AS77\n[AS77CONFIG]\n",
       "ASI belongs to no assembler now: line 3, ';ASI=AS77': the file holds the keyword section of "
       "no assembler that these entries commented out name\n"
       "removed (1 entry, 0 sections)"},
      {"no candidate", "[EXTENSIONS]\nASM=AS74\nASI=AS10\n", "[EXTENSIONS]\nASI=AS10\n",
       "ASM belongs to no assembler now: no entry commented out in [EXTENSIONS] names another "
       "assembler\n"
       "removed (1 entry, 0 sections)"},
      // In front of [EXTENSIONS], behind a byte-order mark too; every
      // other byte stays, the empty lines at the end and a last line
      // without a line end too.
      {"its sections in front of [EXTENSIONS]",
       "\xEF\xBB\xBF[AS74]\nA=REG\n\n[Editor]\nT=8\n\n[AS74CONFIG]\nASM=1\n[EXTENSIONS]\nC=CPP\n\n\nlast",
       "\xEF\xBB\xBF[Editor]\nT=8\n[EXTENSIONS]\nC=CPP\n\n\nlast", "removed (0 entries, 2 sections)"},
      // The line ends are those of the first line, however long (longer
      // than a window of the input too): a
      // carriage return alone is data.
      {"a first line longer than the window",
       std::string(3 << 20, 'x') + "\nA=1\r\n[EXTENSIONS]\nASM=AS74\n\r\n[AS74]\nA=1\n",
       std::string(3 << 20, 'x') + "\nA=1\r\n[EXTENSIONS]\n\r\n",
       "ASM belongs to no assembler now: no entry commented out in [EXTENSIONS] names another "
       "assembler\n"
       "removed (1 entry, 1 section)"},
      // In DOS text, a carriage return without a line feed at the end is
      // a last empty line, which stays as it stands.
      {"a last line that is a carriage return", "[EXTENSIONS]\r\nASM=AS74\r\n\r", "[EXTENSIONS]\r\n\r",
       "ASM belongs to no assembler now: no entry commented out in [EXTENSIONS] names another "
       "assembler\n"
       "removed (1 entry, 0 sections)"},
      {"nothing to remove", "[Editor]\n[as74]\n[EXTENSIONS]\nASM=AS77\n[AS745]\n\n",
       "[Editor]\n[as74]\n[EXTENSIONS]\nASM=AS77\n[AS745]\n\n", "nothing to remove"},
  };
}

TEST(Remove, EveryMode) {
  for (const Case& c : cases()) {
    const bool changes = c.want != c.text;
    std::string err;
    for (std::size_t at = 0, nl; (nl = c.err.find('\n', at)) != std::string::npos || at < c.err.size();
         at = nl + 1) {
      if (nl == std::string::npos) nl = c.err.size();
      err += errline(prog + ": standard input: " + c.err.substr(at, nl - at));
    }
    Proc p = runwith(prog, c.text, {"--remove", "-v"});
    EXPECT_EQ(p.status, 0) << c.what;
    EXPECT_EQ(p.out, c.want) << c.what;
    EXPECT_EQ(p.err, err) << c.what;
    // Removed twice is removed once.
    Proc again = runwith(prog, c.want, {"--remove"});
    EXPECT_EQ(again.out, c.want) << c.what;
    p = runwith(prog, c.text, {"--remove", "--check"});
    EXPECT_EQ(p.status, changes ? 1 : 0) << c.what;
    EXPECT_EQ(p.out, "") << c.what;
    // In place: the file gets the filter's bytes; one with nothing to
    // remove is not touched.
    Folder d;
    std::string f = d.put("F.INI", c.text);
    struct stat before, after;
    ASSERT_EQ(stat(f.c_str(), &before), 0);
    p = runfds(prog, {"--remove", "-v", "-i", f}, kClosed);
    EXPECT_EQ(p.status, 0) << c.what << ": " << p.err;
    EXPECT_EQ(readfile(f), c.want) << c.what;
    ASSERT_EQ(stat(f.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, !changes) << c.what;
    EXPECT_TRUE(p.err.ends_with(errline(prog + ": " + f + ": " + c.err.substr(c.err.rfind('\n') + 1))))
        << c.what << ": " << p.err;
    EXPECT_EQ(d.names(), std::set<std::string>{"F.INI"}) << c.what;
  }
}

// A file without [EXTENSIONS] is refused in place, as a merge refuses it;
// a filter takes its sections out, and says there are no entries.
TEST(Remove, NoExtensionsLine) {
  const std::string text = "[AS74]\nA=REG\n\n[Other]\nX=1\n";
  Folder d;
  std::string f = d.put("F.INI", text);
  Proc p = runfds(prog, {"--remove", "-i", f}, kClosed);
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.err, errline(prog + ": " + f +
                           ": no [EXTENSIONS] line (it must begin the line, in capitals); the file "
                           "was left as it was"));
  EXPECT_EQ(readfile(f), text);
  p = runwith(prog, text, {"--remove"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, "[Other]\nX=1\n");
  EXPECT_EQ(p.err, errline(prog + ": standard input: no [EXTENSIONS] line (it must begin the line, "
                                  "in capitals): there are no entries to remove"));
}

// Input ends at a Ctrl-Z: a keyword section behind it is not the file's.
TEST(Remove, NothingBehindACtrlZ) {
  // Far enough ahead that the reader has not come to the mark yet.
  std::string text = "[EXTENSIONS]\nASM=AS74\n;ASM=AS77\n[Notes]\n" + std::string(200000, 'x');
  Proc p = runwith(prog, text + "\x1a\n[AS77]\n", {"--remove"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, text.substr(0, 13) + text.substr(22));
  EXPECT_EQ(p.err, errline(prog + ": standard input: the Ctrl-Z at offset " + std::to_string(text.size()) + " ended the input; "
                                  "what follows it was not read") +
                       errline(prog + ": standard input: ASM belongs to no assembler now: line 3, "
                                      "';ASM=AS77': the file holds the keyword section of no "
                                      "assembler that these entries commented out name"));
}

// What a merge took away, a removal gives back.
TEST(Remove, UndoesAMerge) {
  for (const std::string& text :
       {std::string("[Editor]\nT=8\n\n[EXTENSIONS]\nC=CPP\n;For AS77 (x)\nASM=AS77\nASI=AS77\n\n[AS77]\nK=1\n"),
        crlf("[EXTENSIONS]\nASM=AS77\nASI=AS77\n[AS77CONFIG]\n[AS77]\nK=1\n")}) {
    std::string merged = runwith(prog, text).out;
    Proc p = runwith(prog, merged, {"--remove", "-v"});
    EXPECT_EQ(runwith(prog, p.out, {"--check"}).status, 1);
    // Everything comes back but the empty lines a merge drops.
    std::string want;
    for (std::size_t at = 0, nl; at < text.size(); at = nl + 1) {
      nl = text.find('\n', at);
      std::string line = text.substr(at, nl - at + 1);
      if (line != "\n" && line != "\r\n") want += line;
    }
    std::string got;
    for (std::size_t at = 0, nl; at < p.out.size(); at = nl + 1) {
      nl = p.out.find('\n', at);
      std::string line = p.out.substr(at, nl - at + 1);
      if (line != "\n" && line != "\r\n") got += line;
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(p.err, errline(prog + ": standard input: removed (3 entries, 2 sections; ASM and ASI "
                                    "given back to AS77)"));
  }
}

// The entries of [EXTENSIONS] and the keyword sections further from its
// line than a window of the input, in front of it or behind it: a file is
// read again there, and ASM is given back as where all is in the window;
// through a pipe, what was seen decides where that is enough to know, and
// the warning says why where it is not.
TEST(Remove, LookingAheadFurtherThanTheWindow) {
  std::string entries, sections, sixteen;
  for (int i = 0; entries.size() < (3u << 20); i++) entries += "C" + std::to_string(i) + "=CPP\n";
  for (int i = 0; sections.size() < (3u << 20); i++)
    sections += "[S" + std::to_string(i) + "]\nX=" + std::string(60, 'y') + "\n";
  for (int i = 0; i < 16; i++) sixteen += "[T" + std::to_string(i) + "]\n";
  const std::string given = "removed (1 entry, 0 sections; ASM given back to AS77)";
  const std::string kept = "removed (1 entry, 0 sections)";
  const std::string unknown =
      "': whether the file holds the keyword sections of the assemblers that these entries "
      "commented out name is not known, as the input cannot be read again; read the file "
      "itself (< FILE or -i FILE)";
  // The -v lines of a run, each behind the program's name and FILE.
  auto lines = [](const std::string& file, const std::string& text) {
    std::string err;
    for (std::size_t at = 0, nl; at < text.size(); at = nl + 1) {
      nl = text.find('\n', at);
      if (nl == std::string::npos) nl = text.size();
      err += errline(prog + ": " + file + ": " + text.substr(at, nl - at));
    }
    return err;
  };
  struct Case {
    const char* what;
    std::string front, candidates, behind;  // around "[EXTENSIONS]\nASM=AS74\n"
    std::string pipeerr;  // its -v lines through a pipe, "line N" for the candidate's line
    bool pipegiven;       // the candidate's ";" goes through a pipe too
  };
  const Case cases[] = {
      {"the candidate behind many entries", "", entries + ";ASM=AS77\n", "[AS77]\nK=1\n",
       "ASM may belong to no assembler now: [EXTENSIONS] goes on further than could be looked "
       "at ahead, as the input cannot be read again; read the file itself (< FILE or -i FILE)\n" +
           kept,
       false},
      // Of the headers in front, the first sixteen are kept, so the one
      // candidate's keyword section is known to be there.
      {"its keyword section in front of many others", "[AS77]\nK=1\n" + sections, ";ASM=AS77\n", "",
       given, true},
      {"its keyword section behind sixteen other headers, in front of many",
       sixteen + "[AS77]\nK=1\n" + sections, ";ASM=AS77\n", "",
       "ASM belongs to no assembler now: line N, ';ASM=AS77" + unknown + "\n" + kept, false},
      {"another candidate, its keyword section nowhere", "[AS77]\nK=1\n" + sections,
       ";ASM=AS10\n;ASM=AS77\n", "",
       "ASM belongs to no assembler now: line M, ';ASM=AS10', line N, ';ASM=AS77" + unknown + "\n" + kept,
       false},
  };
  for (const Case& c : cases) {
    const std::string text = c.front + "[EXTENSIONS]\nASM=AS74\n" + c.candidates + c.behind;
    std::string want = text;
    const std::size_t entry = want.find("\nASM=AS74\n") + 1;
    want.erase(entry, 9);
    const std::size_t candidate = want.rfind(";ASM=AS77");
    std::string back = want;
    back.erase(candidate, 1);
    // A regular file, on standard input and in place.
    Proc p = runwith(prog, text, {"--remove", "-v"});
    EXPECT_EQ(p.status, 0) << c.what;
    EXPECT_TRUE(p.out == back) << c.what;
    EXPECT_EQ(p.err, lines("standard input", given)) << c.what;
    Folder d;
    const std::string f = d.put("F.INI", text);
    p = runfds(prog, {"--remove", "-v", "-i", f}, kClosed);
    EXPECT_EQ(p.status, 0) << c.what;
    EXPECT_TRUE(readfile(f) == back) << c.what;
    EXPECT_EQ(p.err, lines(f, given)) << c.what;
    // A pipe.
    std::string err = c.pipeerr;
    auto number = [&](const std::string& line) {
      return std::to_string(std::count(text.begin(), text.begin() + text.find(line), '\n') + 1);
    };
    if (std::size_t n = err.find("line N"); n != std::string::npos) err.replace(n + 5, 1, number(";ASM=AS77"));
    if (std::size_t n = err.find("line M"); n != std::string::npos) err.replace(n + 5, 1, number(";ASM=AS10"));
    FedPipe in(text);
    p = runfds(prog, {"--remove", "-v"}, in.fd);
    EXPECT_EQ(p.status, 0) << c.what;
    EXPECT_TRUE(p.out == (c.pipegiven ? back : want)) << c.what;
    EXPECT_EQ(p.err, lines("standard input", err)) << c.what;
  }
}

}  // namespace
