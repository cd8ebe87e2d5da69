// --diff as a process: the diff that a run shows, applied by patch and by
// git apply, gives the run's output to the byte; and its statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "folder.h"
#include "process.h"

namespace {

using namespace std::string_literals;

const std::string prog = "tintlist-m8";

std::string sample() { return readfile(std::string(TINTLIST_GOLDEN) + "/../../examples/VELDRIMA.INI"); }

std::string crlf(const std::string& lf) {
  std::string s;
  for (char c : lf) s += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return s;
}

// A file whose old sections of this assembler stand far apart, with many
// lines between them and behind the last.
std::string farapart() {
  std::string s = "[EXTENSIONS]\nASM=AS74\nASI=AS74\n\n[AS74CONFIG]\nASM=1\n\n[Notes]\n";
  for (int i = 0; i < 300; i++) s.append("N").append(std::to_string(i)).append("=x\n");
  s += "\n[AS74]\nA=REG\n\n[Tail]\n";
  for (int i = 0; i < 300; i++) s.append("T").append(std::to_string(i)).append("=y\n");
  return s;
}

// `n` lines, `head` and a number each.
std::string many(const std::string& head, int n) {
  std::string s;
  for (int i = 0; i < n; i++) s.append(head).append(std::to_string(i)).append("\n");
  return s;
}

// Runs `command` in the shell, in `folder`; its status.
int shell(const std::string& folder, const std::string& command) {
  return std::system(("cd '" + folder + "' && " + command + " >/dev/null 2>&1").c_str());
}

// The current folder is `path` while it lives, so that the programs name
// their file as patch -p0 and git apply read it: relative.
struct InFolder {
  explicit InFolder(const std::string& path) : here(open(".", O_RDONLY)) {
    if (chdir(path.c_str()) != 0) std::abort();
  }
  ~InFolder() {
    if (fchdir(here) != 0) std::abort();
    close(here);
  }
  int here;
};

struct Case {
  const char* what;
  std::string text;
  std::vector<std::string> args;  // beside --diff
};

std::vector<Case> cases() {
  const std::string s = sample();
  const std::string merged = runwith(prog, s).out;
  return {
      {"the sample", s, {}},
      {"CR LF", crlf(s), {}},
      {"no line end at the end", "[EXTENSIONS]\nC=CPP\n\n[Other]\nX=1", {}},
      {"a byte-order mark", "\xEF\xBB\xBF[EXTENSIONS]\nASM=AS10\n", {}},
      {"bytes that are not UTF-8", "[EXTENSIONS]\nZ=\xff\xfe\x80\n[\xc3(]\nQ=\x00\x01\n"s, {}},
      {"sections far apart", farapart(), {}},
      {"a change at line 1", "\n\n[EXTENSIONS]\nC=CPP\n", {}},
      {"a change at the last line", "[EXTENSIONS]\n[Other]\nlast\n\n\n", {}},
      {"a removal", merged, {"--remove"}},
      {"a removal of a file that ends in a Ctrl-Z", "[EXTENSIONS]\nASM=AS74\nlast\x1a", {"--remove"}},
      // Past what memory holds: a long diff, and a hunk of many changes.
      {"a long diff", "[EXTENSIONS]\n[AS74]\n" + many("K", 30000), {}},
      {"a hunk of many changes", "[EXTENSIONS]\n" + many("ASM=AS", 30000), {}},
      {"a removal, CR LF, no line end at the end",
       crlf("[EXTENSIONS]\nC=CPP\nASM=AS74\n\n[AS74]\nA=REG\n\n[Other]\nX=1") + "\r\nlast", {"--remove"}},
  };
}

TEST(Diff, AppliedGivesTheRunsOutput) {
  for (const Case& c : cases()) {
    Folder d;
    std::string want = runwith(prog, c.text, c.args).out;
    ASSERT_NE(want, c.text) << c.what;
    // A file in place, named as given: patch -p0 and git apply find it.
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--diff", "-i", "F.INI"});
    d.put("F.INI", c.text);
    Proc p;
    {
      InFolder in(d.path);
      p = runfds(prog, args, kClosed);
    }
    EXPECT_EQ(p.status, 1) << c.what << ": " << p.err;
    EXPECT_TRUE(p.out.starts_with("--- F.INI\n+++ F.INI\n@@ -")) << c.what << ":\n" << p.out << p.err;
    EXPECT_EQ(readfile(d.path + "/F.INI"), c.text) << c.what << ": --diff wrote the file";
    d.put("D.DIFF", p.out);
    EXPECT_EQ(shell(d.path, "patch -p0 -s --dry-run < D.DIFF && patch -p0 -s < D.DIFF"), 0)
        << c.what << ":\n" << p.out;
    EXPECT_EQ(readfile(d.path + "/F.INI"), want) << c.what << ":\n" << p.out;
    d.put("F.INI", c.text);
    EXPECT_EQ(shell(d.path, "git apply D.DIFF"), 0) << c.what << ":\n" << p.out;
    EXPECT_EQ(readfile(d.path + "/F.INI"), want) << c.what << ":\n" << p.out;
    // From standard input, a file: the same hunks, under the name "-".
    args.resize(args.size() - 2);
    Proc q = runwith(prog, c.text, args);
    EXPECT_EQ(q.status, 1) << c.what;
    EXPECT_EQ(q.out, "--- -\n+++ -\n" + p.out.substr(p.out.find("\n@@") + 1)) << c.what << ": " << q.err;
  }
}

// The lines a run passes on as they stand are context, however short the
// runs between the lines it changes: behind a line it comments out, and
// behind a bare line feed that it writes as CR LF.
TEST(Diff, LinesPassedOnAreContext) {
  const std::string tail = "\n[Other]\n" + many("K", 30);
  struct Row {
    const char* what;
    std::string text;
    std::vector<std::string> changed;  // the lines that change, as the diff shows them
  };
  const Row rows[] = {
      {"lines commented out", "[EXTENSIONS]\nINC=CPP\nASM=AS10\nMAP=CPP\nasi=AS28\nH=BATCH\n" + tail,
       {"-ASM=AS10", "+;ASM=AS10", "-asi=AS28", "+;asi=AS28"}},
      {"bare line feeds", crlf("[EXTENSIONS]\nINC=CPP\n") + "A=1\n" + crlf("MAP=CPP\n") + "B=2\n" +
           crlf("H=BATCH\n" + tail),
       {"-A=1", "+A=1\r", "-B=2", "+B=2\r"}},
  };
  for (const Row& r : rows) {
    const std::string d = runwith(prog, r.text, {"--diff"}).out;
    // The lines of "[EXTENSIONS]" that change, but for this assembler's
    // entries, which the merge adds.
    std::vector<std::string> changed;
    for (std::size_t at = d.find("\n [EXTENSIONS]") + 1; at < d.size();) {
      std::size_t end = d.find('\n', at);
      std::string line = d.substr(at, end - at);
      at = end + 1;
      if (line.size() > 1 && line[1] == '[' && line.find("[EXTENSIONS]") == std::string::npos) break;
      if ((line[0] == '-' || line[0] == '+') && line.find("AS74") == std::string::npos)
        changed.push_back(line);
    }
    EXPECT_EQ(changed, r.changed) << r.what << ":\n" << d;
    for (const char* kept : {" INC=CPP", " MAP=CPP", " H=BATCH"})
      EXPECT_NE(d.find(std::string(kept)), std::string::npos) << r.what << ": " << kept << ":\n" << d;
  }
}

TEST(Diff, Statuses) {
  const std::string merged = runwith(prog, sample()).out;
  // Up to date: no diff, status 0; a file that cannot be compared with, or
  // a wrong command line: 2.
  struct Row {
    std::vector<std::string> args;
    std::string text;
  };
  for (const Row& r : {Row{{"--diff"}, merged}, Row{{"--remove", "--diff"}, "[EXTENSIONS]\nC=CPP\n"}}) {
    Proc p = runwith(prog, r.text, r.args);
    EXPECT_EQ(p.status, 0) << r.args[0] << ": " << p.err;
    EXPECT_EQ(p.out, "") << r.args[0];
  }
  EXPECT_EQ(runwith(prog, merged, {"--diff", "-v"}).err,
            errline(prog + ": standard input: already up to date"));
  FedPipe pipe(merged);
  Proc p = runfds(prog, {"--diff"}, pipe.fd);
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.err, errline(prog + ": standard input: --diff compares a run with its input, which "
                                  "must be a file: use < FILE or -i FILE"));
  p = runwith(prog, merged, {"--diff", "--bogus"});
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.out, "");
  // A side with no lines: the hunk names the line in front of them.
  EXPECT_EQ(runwith(prog, "[AS74]\nA=REG\n", {"--remove", "--diff"}).out,
            "--- -\n+++ -\n@@ -1,2 +0,0 @@\n-[AS74]\n-A=REG\n");
  EXPECT_TRUE(runwith(prog, "", {"--diff"}).out.starts_with("--- -\n+++ -\n@@ -0,0 +1,"));
  // Several files: a diff for each that changes, the worst status.
  Folder d;
  std::string a = d.put("A.INI", merged), b = d.put("B.INI", sample()), c = d.put("C.INI", sample());
  p = runfds(prog, {"--diff", "-i", a, b, d.path + "/missing.INI", c}, kClosed);
  EXPECT_EQ(p.status, 2);
  const std::string one = runwith(prog, sample(), {"--diff"}).out.substr(12);
  EXPECT_EQ(p.out, "--- " + b + "\n+++ " + b + "\n" + one + "--- " + c + "\n+++ " + c + "\n" + one);
  EXPECT_EQ(readfile(b), sample());
  // A name with a blank is quoted, as patch and git read it.
  std::string e = d.put("E F.INI", sample());
  p = runfds(prog, {"--diff", "-i", e}, kClosed);
  EXPECT_TRUE(p.out.starts_with("--- \"" + e + "\"\n+++ \"" + e + "\"\n@@")) << p.out;
}

// The diff that cannot be written, on standard output or into -o's file
// (full, or past a limit of its size): the run says so and fails, FILE is
// not touched, and -o's file keeps what it held.
TEST(Diff, AWriteOfTheDiffThatFailsIsTold) {
  const bool wine = windowsprograms();
  const std::string text = sample();
  ASSERT_GT(runwith(prog, text, {"--diff"}).out.size(), 1000u);
  const std::vector<std::string> limit = {TINTLIST_LIMITFSIZE, "-n", "1000"};
  struct Case {
    const char* what;
    bool inplace;      // FILE is named, not standard input
    bool full;         // standard output is /dev/full, else -o's file is limited
  };
  const Case cases[] = {
      {"standard output full", false, true},
      {"standard output full, FILE named", true, true},
      {"-o's file past its limit", false, false},
      {"-o's file past its limit, FILE named", true, false},
  };
  for (const Case& c : cases) {
    if (wine && c.full) continue;  // no /dev/full there
    Folder d;
    const std::string f = d.put("F.INI", text), o = d.put("OUT.TXT", "older text\n");
    std::vector<std::string> args = {"--diff"};
    if (!c.full) args.insert(args.end(), {"-o", o});
    if (c.inplace) args.insert(args.end(), {"-i", f});
    const int in = c.inplace ? kClosed : open(f.c_str(), O_RDONLY);
    const int out = c.full ? open("/dev/full", O_WRONLY) : kCapture;
    Proc p = runbehind(c.full ? std::vector<std::string>{} : limit, prog, args, in, out);
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    EXPECT_EQ(p.status, 2) << c.what;
    // Under an emulator the reason is the emulator's wording of the fault.
    const std::string head = prog + ": " + (c.full ? "standard output: " : o + ": cannot write it: ");
    if (wine) {
      EXPECT_TRUE(p.err.starts_with(head)) << c.what << ": " << p.err;
    } else {
      EXPECT_EQ(p.err, errline(head + (c.full ? "No space left on device" : "File too large")))
          << c.what;
    }
    EXPECT_TRUE(readfile(f) == text) << c.what;
    EXPECT_EQ(readfile(o), "older text\n") << c.what;
    EXPECT_EQ(d.names(), (std::set<std::string>{"F.INI", "OUT.TXT"})) << c.what;
  }
}

}  // namespace
