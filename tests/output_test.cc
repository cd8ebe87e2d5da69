// -o FILE as a process: what standard output would get, in FILE, made as
// -i makes its new file; FILE that is the input refused; a failure leaves
// FILE as it was, and nothing beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "folder.h"
#include "process.h"

namespace {

const std::string prog = "tintlist-m8";
const bool wine = windowsprograms();

// Runs the program with standard input read from `path`.
Proc runfrom(const std::string& path, const std::vector<std::string>& args,
             const std::vector<std::string>& front = {}) {
  int fd = open(path.c_str(), O_RDONLY);
  Proc p = runbehind(front, prog, args, fd);
  close(fd);
  return p;
}

const std::string old = "[Editor]\nTabSize=8\n\n[EXTENSIONS]\nASM=AS10\nTXT=TEXT\n\n[Colors]\nText=0\n";

TEST(Output, TheBytesOfStandardOutput) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"instruction mode", "", {}},
      {"a merge", old, {}},
      {"a removal", runwith(prog, old).out, {"--remove"}},
      {"a diff", old, {"--diff"}},
  };
  for (const Case& c : cases) {
    Proc want = runwith(prog, c.text, c.args);
    for (bool there : {false, true}) {
      Folder d;
      std::string f = d.path + "/OUT.TXT";
      // A file that is there is replaced whole, and keeps its mode.
      if (there) {
        d.put("OUT.TXT", "older text\n");
        chmod(f.c_str(), 0640);
      }
      std::vector<std::string> args = c.args;
      args.insert(args.end(), {"-o", f});
      Proc p = runwith(prog, c.text, args);
      EXPECT_EQ(p.status, want.status) << c.what;
      EXPECT_EQ(p.out, "") << c.what;
      EXPECT_EQ(p.err, want.err) << c.what;
      EXPECT_EQ(readfile(f), want.out) << c.what;
      struct stat st;
      ASSERT_EQ(stat(f.c_str(), &st), 0);
      if (!wine) {
        EXPECT_EQ(st.st_mode & 0777, there ? 0640u : 0666u & ~umask(022)) << c.what;
      }
      EXPECT_EQ(d.names(), std::set<std::string>{"OUT.TXT"}) << c.what;
    }
  }
}

TEST(Output, TheInputIsRefused) {
  Folder d;
  std::string f = d.put("F.INI", old);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-o", f}, {"--output=" + d.path + "/./F.INI"}}) {
    Proc p = runfrom(f, args);
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.err, errline(prog + ": " + args.back().substr(args.back().find('/')) +
                             ": it is standard input, which -o cannot write: name another file"));
    EXPECT_EQ(readfile(f), old);
  }
  // With --diff and -i: a FILE to compare that is the file of the diffs.
  std::string g = d.put("G.INI", old);
  Proc p = runfds(prog, {"--diff", "-o", f, "-i", f, g}, kClosed);
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.err, errline(prog + ": " + f + ": it is the file that -o writes the diffs to; name another"));
  EXPECT_EQ(readfile(f), "--- " + g + "\n+++ " + g + "\n" + runwith(prog, old, {"--diff"}).out.substr(12));
  EXPECT_EQ(readfile(g), old);
}

// A write that fails, or a run that fails: the file is as it was.
TEST(Output, AFailureLeavesNoHalfFile) {
  for (bool there : {false, true}) {
    Folder d;
    std::string f = d.path + "/OUT.TXT";
    if (there) d.put("OUT.TXT", "older text\n");
    Proc p = runfrom("/dev/null", {"-o", f},
                     wine ? std::vector<std::string>{TINTLIST_LIMITFSIZE, "-n", "1000"}
                          : std::vector<std::string>{TINTLIST_LIMITFSIZE, "1000"});
    EXPECT_EQ(p.status, 2);
    EXPECT_TRUE(p.err.starts_with(prog + ": " + f + ": cannot write the new file: ")) << p.err;
    EXPECT_EQ(d.names(), there ? std::set<std::string>{"OUT.TXT"} : std::set<std::string>{});
    if (there) {
      EXPECT_EQ(readfile(f), "older text\n");
    }
    // Standard input that cannot be read.
    p = runfrom(d.path, {"-o", f});
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(d.names(), there ? std::set<std::string>{"OUT.TXT"} : std::set<std::string>{});
  }
}

}  // namespace
