// Every step of an update in place made to fail in turn, with strace's
// fault injection: the run says so and ends with status 2, FILE keeps its
// old text, no temporary file is left, and FILE.bak is the previous backup.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <set>
#include <string>
#include <vector>

#include "folder.h"
#include "process.h"

namespace {

const std::string old = "[Editor]\nTabSize=8\n\n[EXTENSIONS]\nASM=AS10\nTXT=TEXT\n\n[Colors]\nText=0\n";
const std::string previous = "an older backup\n";

// strace in front of a run, with the options `options`.
std::vector<std::string> strace(const std::vector<std::string>& options) {
  std::vector<std::string> front = {"strace", "-f", "-o", "/dev/null"};
  front.insert(front.end(), options.begin(), options.end());
  front.push_back("--");
#ifdef TINTLIST_SANITIZED
  // The leak checker gives up on a traced program and fails the run.
  front.insert(front.begin(), {"env", "ASAN_OPTIONS=detect_leaks=0"});
#endif
  return front;
}

// Makes the calls `calls` fail with `error` from their `when`-th on.
std::vector<std::string> inject(const std::string& calls, const std::string& error,
                                const std::string& when) {
  return strace({"-e", "inject=" + calls + ":error=" + error + ":when=" + when});
}

bool canstrace() {
  static const bool can = runbehind(strace({}), "tintlist-m8", {"--version"}, 0).status == 0;
  return can;
}

TEST(InPlaceFaults, EveryStepFailsCleanly) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here";
  struct Case {
    const char* calls;
    const char* when;    // the first call that fails: the earlier ones are other files'
    bool backup;
    const char* err;     // the start of the message behind "tintlist-m8: FILE"
  };
  const Case cases[] = {
      {"flock", "1+", false, ": cannot lock it: Input/output error"},
      {"flock", "1+", true, ": cannot lock it: Input/output error"},
      // The first write is the new file's: the message gets through.
      {"write", "1", false, ": cannot write the new file: Input/output error"},
      {"write", "1", true, ": cannot write the new file: Input/output error"},
      {"fchown", "1+", false, ": cannot keep its owner and group"},
      {"fchown", "1+", true, ": cannot keep its owner and group"},
      {"fsetxattr", "1+", false, ": cannot keep its extended attribute user.note"},
      {"fsetxattr", "1+", true, ": cannot keep its extended attribute user.note"},
      {"fchmod", "1+", false, ": cannot keep its mode 0640"},
      {"fchmod", "1+", true, ": cannot keep its mode 0640"},
      {"fsync", "1+", false, ": cannot write the new file: Input/output error"},
      {"fsync", "1+", true, ": cannot write the new file: Input/output error"},
      {"linkat,link", "1+", true, ": cannot make the backup file in folder "},
      {"rename,renameat,renameat2", "1+", false, ": cannot put the new file in place in folder "},
      {"rename,renameat,renameat2", "1+", true, ": cannot put the new file in place in folder "},
  };
  for (const Case& c : cases) {
    std::string what = std::string(c.calls) + (c.backup ? " with -b" : "");
    Folder d;
    std::string f = d.put("F.INI", old);
    chmod(f.c_str(), 0640);
    ASSERT_EQ(setxattr(f.c_str(), "user.note", "kept", 4, 0), 0) << "extended attributes";
    std::set<std::string> before = {"F.INI"};
    if (c.backup) {
      d.put("F.INI.bak", previous);
      before.insert("F.INI.bak");
    }
    std::vector<std::string> args = {"-i", f};
    if (c.backup) args.push_back("-b");
    Proc p = runbehind(inject(c.calls, "EIO", c.when), "tintlist-m8", args, 0);
    EXPECT_EQ(p.status, 2) << what << ": " << p.err;
    EXPECT_TRUE(p.err.starts_with("tintlist-m8: " + f + c.err)) << what << ": " << p.err;
    EXPECT_EQ(readfile(f), old) << what;
    EXPECT_EQ(d.names(), before) << what;
    if (c.backup) {
      EXPECT_EQ(readfile(f + ".bak"), previous) << what;
    }
  }
}

// The backup's rename is the last step: when it fails, FILE has its new
// text and FILE.bak stays the previous backup.
TEST(InPlaceFaults, BackupRenameFails) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here";
  Folder d;
  std::string f = d.put("F.INI", old);
  d.put("F.INI.bak", previous);
  Proc p = runbehind(inject("rename,renameat,renameat2", "EIO", "2+"), "tintlist-m8",
                     {"-b", "-i", f}, 0);
  EXPECT_EQ(p.status, 2) << p.err;
  EXPECT_EQ(p.err, "tintlist-m8: " + f + ": updated, but its old content could not become the "
                   "backup in folder " + d.path + ": Input/output error\n");
  EXPECT_NE(readfile(f), old);
  EXPECT_EQ(readfile(f + ".bak"), previous);
  EXPECT_EQ(d.names(), (std::set<std::string>{"F.INI", "F.INI.bak"}));
}

}  // namespace
