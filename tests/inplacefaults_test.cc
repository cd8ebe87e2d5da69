// Every step of an update in place made to fail in turn, with strace's
// fault injection: the run says so and ends with status 2, FILE keeps its
// old text, no temporary file is left, and FILE.bak is the previous backup.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/platform.h"
#include "folder.h"
#include "helpers.h"
#include "lines.h"
#include "process.h"

namespace {

const std::string old = "[Editor]\nTabSize=8\n\n[EXTENSIONS]\nASM=AS10\nTXT=TEXT\n\n[Colors]\nText=0\n";
const std::string previous = "an older backup\n";

// Makes the calls `calls` fail with `error` (or return as it says, such
// as "retval=0") from their `when`-th on.
std::vector<std::string> inject(const std::string& calls, const std::string& error,
                                const std::string& when) {
  const std::string how = error.find('=') == std::string::npos ? "error=" + error : error;
  return strace({"-e", "inject=" + calls + ":" + how + ":when=" + when});
}

// A colour file of some megabytes: several windows of the mapped input.
std::string bigfile() {
  std::string s = old;
  for (int i = 0; i < 80000; i++) s += "[S" + std::to_string(i) + "]\nK=" + std::string(40, 'v') + "\n\n";
  return s;
}

// Whether the calls of a run are the program's own: linked statically,
// without the sanitizers, it makes no call before main() that the cases
// count (such as a loader's mmap).
#if defined(TINTLIST_SHARED_LIBC) || defined(TINTLIST_SANITIZED)
constexpr bool ownlibc = false;
#else
constexpr bool ownlibc = true;
#endif

TEST(InPlaceFaults, EveryStepFailsCleanly) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here, or would trace an emulator";
  const std::string big = bigfile();
  struct Case {
    const char* calls;
    const char* when;    // the first call that fails: the earlier ones are other files'
    bool backup;
    const char* err;     // the start of the message behind "tintlist-m8: FILE"
    const char* error = "EIO";
    const char* also = nullptr;  // another injection: a system that cannot do something
    const std::string* text = &old;
    bool folderacl = false;      // the folder has a default access list
    bool ownlibc = false;        // the calls injected are the program's alone: it is linked statically
  };
  const std::string ctrlz = old + "\x1a";
  const Case cases[] = {
      {"flock", "1+", false, ": cannot lock it: Input/output error"},
      {"flock", "1+", true, ": cannot lock it: Input/output error"},
      // The first writev is the new file's first write (the message is a
      // write of its own, which gets through).
      {"writev", "1", false, ": cannot write the new file: Input/output error"},
      {"writev", "1", true, ": cannot write the new file: Input/output error"},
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
      // The equal part copied file to file, on a full disk, from a file
      // found shorter; through the program, on a full disk.
      {"copy_file_range", "1", false, ": cannot write the new file: No space left on device", "ENOSPC"},
      {"copy_file_range", "1", false, ": the file was cut short while it was read", "retval=0"},
      {"write", "1", false, ": cannot write the new file: No space left on device", "ENOSPC",
       "copy_file_range:error=ENOSYS"},
      // The old text copied, where no second name of FILE can be made.
      {"copy_file_range", "2", true, ": cannot write the backup file: No space left on device",
       "ENOSPC", "linkat:error=EXDEV"},
      {"fchown", "2", true, ": cannot keep its owner and group", "EIO", "linkat:error=EXDEV"},
      {"fchmod", "2", true, ": cannot keep its mode 0640", "EIO", "linkat:error=EXDEV"},
      {"fsync", "2", true, ": cannot write the backup file: Input/output error", "EIO",
       "linkat:error=EXDEV"},
      // What follows a Ctrl-Z cannot be read: it may be text that would go.
      // (A loader reads the libraries of a program linked dynamically so.)
      {"pread64", "1+", false, ": Input/output error", "EIO", nullptr, &ctrlz, false, true},
      {"pread64", "1+", true, ": Input/output error", "EIO", nullptr, &ctrlz, false, true},
      // The extended attributes cannot be read: when FILE is opened, in the
      // copy for the new file, of the new file, and at the last look.
      {"flistxattr", "1+", false, ": cannot read its extended attributes: Input/output error"},
      {"flistxattr", "2", false, ": cannot read its extended attributes: Input/output error"},
      {"flistxattr", "3", false, ": cannot read its extended attributes: Input/output error"},
      {"fgetxattr", "2", false, ": cannot read its extended attributes: Input/output error"},
      {"fgetxattr", "4", false, ": cannot keep its extended attribute user.note: Input/output error"},
      {"flistxattr", "4", false, ": cannot read its extended attributes: Input/output error"},
      {"flistxattr", "5", false, ": cannot read the extended attributes of the new file: Input/output error"},
      {"flistxattr", "6+", false, ": cannot read its extended attributes: Input/output error"},
      {"flistxattr", "6+", true, ": cannot read its extended attributes: Input/output error"},
      {"fremovexattr", "1+", false,
       ": cannot remove the extended attribute the new file took from its folder "
       "system.posix_acl_access: Input/output error",
       "EIO", nullptr, &old, true},
      // The second window of FILE cannot be mapped.
      {"mmap", "2", false, ": Cannot allocate memory", "ENOMEM", nullptr, &big, false, true},
  };
  const bool acl = std::system("command -v setfacl >/dev/null") == 0;
  for (const Case& c : cases) {
    if ((c.folderacl && !acl) || (c.ownlibc && !ownlibc)) continue;
    std::string what = std::string(c.calls) + ":when=" + c.when + (c.also ? std::string(", ") + c.also : "") +
                       (c.backup ? " with -b" : "");
    Folder d;
    if (c.folderacl) {
      ASSERT_EQ(std::system(("setfacl -d -m u:nobody:r " + d.path).c_str()), 0);
    }
    std::string f = d.put("F.INI", *c.text);
    // FILE has no access list; its new file takes one from the folder.
    if (c.folderacl) {
      ASSERT_EQ(std::system(("setfacl -b " + f).c_str()), 0);
    }
    chmod(f.c_str(), 0640);
    ASSERT_EQ(setxattr(f.c_str(), "user.note", "kept", 4, 0), 0) << "extended attributes";
    std::set<std::string> before = {"F.INI"};
    if (c.backup) {
      d.put("F.INI.bak", previous);
      before.insert("F.INI.bak");
    }
    std::vector<std::string> args = {"-i", f};
    if (c.backup) args.push_back("-b");
    std::vector<std::string> front = inject(c.calls, c.error, c.when);
    if (c.also) front.insert(front.end() - 1, {"-e", std::string("inject=") + c.also});
    Proc p = runbehind(front, "tintlist-m8", args, 0);
    EXPECT_EQ(p.status, 2) << what << ": " << p.err;
    EXPECT_TRUE(p.err.starts_with("tintlist-m8: " + f + c.err)) << what << ": " << p.err;
    EXPECT_EQ(count(p.err, ""), 1) << what << ": " << p.err;
    EXPECT_TRUE(readfile(f) == *c.text) << what;
    EXPECT_EQ(d.names(), before) << what;
    if (c.backup) {
      EXPECT_EQ(readfile(f + ".bak"), previous) << what;
    }
  }
}

// What a system cannot do is done another way: the old text copied where
// no second name of FILE can be made, a copy through the program where the
// system copies none, no attributes where a file system has none, names
// from the time where it gives no randomness, and a file read where it
// cannot be mapped. Each run updates FILE, and keeps its backup whole.
TEST(InPlaceFaults, WhatTheSystemCannotDoIsDoneAnotherWay) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here, or would trace an emulator";
  struct Case {
    std::vector<std::string> injections;
    bool backup;
    bool attributes = true;  // FILE and FILE.bak keep the mode and extended attribute
    bool ownlibc = false;    // the calls counted are the program's alone
  };
  const Case cases[] = {
      {{"linkat:error=EXDEV"}, true},
      {{"linkat:error=EPERM"}, true},
      {{"linkat:error=EMLINK"}, true},
      {{"linkat:error=EOPNOTSUPP"}, true},
      {{"linkat:error=EXDEV", "copy_file_range:error=ENOSYS"}, true},
      {{"copy_file_range:error=EXDEV"}, false},
      {{"copy_file_range:error=EINVAL"}, false},
      {{"copy_file_range:error=EOPNOTSUPP"}, false},
      {{"flistxattr:error=EOPNOTSUPP"}, true, false},
      {{"getrandom:error=ENOSYS"}, true},
      {{"mmap:error=ENODEV:when=1"}, true, true, true},
  };
  for (const Case& c : cases) {
    if (c.ownlibc && !ownlibc) continue;
    std::vector<std::string> options;
    std::string what;
    for (const std::string& i : c.injections) {
      options.insert(options.end(), {"-e", "inject=" + i});
      what += i + " ";
    }
    Folder d;
    std::string f = d.put("F.INI", old);
    chmod(f.c_str(), 0640);
    ASSERT_EQ(setxattr(f.c_str(), "user.note", "kept", 4, 0), 0) << "extended attributes";
    d.put("F.INI.bak", previous);
    std::vector<std::string> args = {"-i", f};
    if (c.backup) args.push_back("-b");
    Proc p = runbehind(strace(options), "tintlist-m8", args, 0);
    EXPECT_EQ(p.status, 0) << what << ": " << p.err;
    EXPECT_EQ(p.err, "") << what;
    TempFile was(old);
    int fd = open(was.path.c_str(), O_RDONLY);
    EXPECT_EQ(readfile(f), runbehind({}, "tintlist-m8", {}, fd).out) << what;
    close(fd);
    EXPECT_EQ(readfile(f + ".bak"), c.backup ? old : previous) << what;
    EXPECT_EQ(d.names(), (std::set<std::string>{"F.INI", "F.INI.bak"})) << what;
    for (const std::string& name : {f, f + ".bak"}) {
      if (!c.attributes || (name != f && !c.backup)) continue;
      struct stat st;
      ASSERT_EQ(stat(name.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0640u) << what << name;
      char note[16] = {};
      EXPECT_EQ(getxattr(name.c_str(), "user.note", note, sizeof note), 4) << what << name;
    }
  }
}

// A colour file whose new text goes past what is written as it comes, by
// several of the buffers of the thread that writes it behind the run.
std::string largefile() {
  std::string s = old;
  for (int i = 0; s.size() < fdsinkfrom + 5 * mapsize; i++)
    s += "[S" + std::to_string(i) + "]\nK=" + std::string(40, 'v') + "\n\n";
  return s;
}

// The filter's output of `text`.
std::string filtered(const std::string& text) {
  TempFile in(text);
  int fd = open(in.path.c_str(), O_RDONLY);
  std::string out = runbehind({}, "tintlist-m8", {}, fd).out;
  close(fd);
  return out;
}

// The threads that wrote the file named `end` in an strace -f -y log, and
// how many of their calls were write (as against writev).
std::set<std::string> writers(const std::string& log, const std::string& end, long& writes) {
  std::set<std::string> pids;
  writes = 0;
  std::istringstream lines(readfile(log));
  for (std::string l; std::getline(lines, l);) {
    // The thread's number, padded with spaces, and the call.
    const std::size_t pid = l.find(' '), call = l.find_first_not_of(' ', pid);
    if (call == std::string::npos || l.find(end + ">,") == std::string::npos) continue;
    if (l.compare(call, 6, "write(") == 0) writes++;
    else if (l.compare(call, 7, "writev(") != 0) continue;
    pids.insert(l.substr(0, pid));
  }
  return pids;
}

// The new text of a large update, and of -o's file, is written by a thread
// behind the run once its beginning has gone out, as standard output is:
// the same text as the filter's, and FILE keeps its owner, group, mode,
// access list and extended attributes, updated by root or by its owner.
TEST(InPlaceFaults, NewTextWrittenBehindTheRun) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here, or would trace an emulator";
  const bool root = geteuid() == 0;
  const bool acl = std::system("command -v setfacl >/dev/null && command -v getfacl >/dev/null") == 0;
  const std::string before = largefile(), after = filtered(before);
  ASSERT_NE(before, after);
  struct Case {
    const char* what;
    bool nobody;  // run as an ordinary user, the file's owner
    bool output;  // -o FILE, standard input the text: made new, or there
    bool there;
  };
  const Case cases[] = {
      {"-b -i, as root", false, false, false},
      {"-b -i, as the owner", true, false, false},
      {"-o, a new file", false, true, false},
      {"-o, a file there", false, true, true},
  };
  for (const Case& c : cases) {
    if (c.nobody && !root) continue;
    Folder d;
    if (c.nobody) {
      ASSERT_EQ(chown(d.path.c_str(), 65534, 65534), 0);
    }
    std::string f = c.output ? d.path + "/F.INI" : d.put("F.INI", before);
    if (c.there) d.put("F.INI", old);
    std::string acls;
    if (!c.output || c.there) {
      if (c.nobody) {
        ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
      }
      ASSERT_EQ(chmod(f.c_str(), 0640), 0);
      ASSERT_EQ(setxattr(f.c_str(), "user.note", "kept", 4, 0), 0) << "extended attributes";
      if (acl) {
        ASSERT_EQ(std::system(("setfacl -m u:12345:r " + f).c_str()), 0);
        acls = shell("getfacl -c " + f + " 2>/dev/null");
      }
    }
    struct stat was;
    ASSERT_EQ(stat(d.path.c_str(), &was), 0);
    if (!c.output || c.there) {
      ASSERT_EQ(stat(f.c_str(), &was), 0);
    }
    TempFile log, in(before);
    std::vector<std::string> front = strace({"-y", "-e", "trace=write,writev"}, log.path);
    if (c.nobody) front.insert(front.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    const std::vector<std::string> args =
        c.output ? std::vector<std::string>{"-o", f} : std::vector<std::string>{"-b", "-i", f};
    int fd = open(in.path.c_str(), O_RDONLY);
    Proc p = runbehind(front, "tintlist-m8", args, c.output ? fd : 0);
    close(fd);
    EXPECT_EQ(p.status, 0) << c.what << ": " << p.err;
    EXPECT_EQ(p.err, "") << c.what;
    const std::string now = readfile(f);
    EXPECT_EQ(now.size(), after.size()) << c.what;
    EXPECT_TRUE(samebytes(now, after)) << c.what;
    long writes = 0;
    EXPECT_EQ(writers(log.path, ".new.tmp", writes).size(), 2u) << c.what << "\n" << readfile(log.path);
    EXPECT_GE(writes, 4) << c.what;
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, was.st_uid) << c.what;
    EXPECT_EQ(st.st_gid, was.st_gid) << c.what;
    if (!c.output || c.there) {
      EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what;
      char note[16] = {};
      EXPECT_EQ(getxattr(f.c_str(), "user.note", note, sizeof note), 4) << c.what;
      EXPECT_STREQ(note, "kept") << c.what;
      if (acl) {
        EXPECT_EQ(shell("getfacl -c " + f + " 2>/dev/null"), acls) << c.what;
      }
    }
    std::set<std::string> names = {"F.INI"};
    if (!c.output) {
      EXPECT_TRUE(readfile(f + ".bak") == before) << c.what;
      names.insert("F.INI.bak");
    }
    EXPECT_EQ(d.names(), names) << c.what;
  }
}

// A write of the thread that fails, at its first buffers, further on, at
// its second write and at its last, which only the wait at the end finds:
// told once, as a write of the new file that fails at once is, and FILE,
// its backup and its folder are as they were.
TEST(InPlaceFaults, FailedWriteBehindTheRunLeavesTheFile) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here, or would trace an emulator";
#ifdef TINTLIST_SANITIZED
  GTEST_SKIP() << "the sanitizers' own writes are counted";
#endif
  const std::string before = largefile();
  long writes = 0;
  {
    Folder d;
    std::string f = d.put("F.INI", before);
    TempFile log;
    ASSERT_EQ(runbehind(strace({"-y", "-e", "trace=write,writev"}, log.path), "tintlist-m8", {"-i", f}, 0)
                  .status,
              0);
    ASSERT_EQ(writers(log.path, ".new.tmp", writes).size(), 2u);
    ASSERT_GE(writes, 4);
  }
  // The file-size limit, or the thread's call that fails for want of
  // room. (strace counts the calls of each thread: the run's own writes the
  // new file with writev, and its first write is the message.)
  struct Case {
    const char* what;
    std::uint64_t limit;  // or 0
    long when;            // the thread's write that fails, without a limit
  };
  const Case cases[] = {
      {"the limit in the first buffers", fdsinkfrom + mapsize + mapsize / 10, 0},
      {"the limit further on", fdsinkfrom + 3 * mapsize + mapsize / 2, 0},
      {"the second write", 0, 2},
      {"the last write", 0, writes},
  };
  for (const Case& c : cases)
    for (bool backup : {false, true}) {
      const std::string what = c.what + std::string(backup ? " with -b" : "");
      const std::vector<std::string> front =
          c.limit > 0 ? std::vector<std::string>{TINTLIST_LIMITFSIZE, std::to_string(c.limit)}
                      : strace({"-e", "inject=write:error=ENOSPC:when=" + std::to_string(c.when)});
      const std::string error = c.limit > 0 ? "File too large" : "No space left on device";
      Folder d;
      std::string f = d.put("F.INI", before);
      std::set<std::string> names = {"F.INI"};
      if (backup) {
        d.put("F.INI.bak", previous);
        names.insert("F.INI.bak");
      }
      std::vector<std::string> args = {"-i", f};
      if (backup) args.push_back("-b");
      Proc p = runbehind(front, "tintlist-m8", args, 0);
      EXPECT_EQ(p.status, 2) << what;
      EXPECT_EQ(p.err, "tintlist-m8: " + f + ": cannot write the new file: " + error + "\n") << what;
      EXPECT_TRUE(readfile(f) == before) << what;
      EXPECT_EQ(d.names(), names) << what;
      if (backup) {
        EXPECT_EQ(readfile(f + ".bak"), previous) << what;
      }
    }
}

// Runs `cmd` (a shell command line, $F the file) beside a run of
// `args`, `after` seconds after it started.
void beside(int pid, double after, const std::string& cmd, const std::string& f) {
  (void)pid;
  usleep(useconds_t(after * 1e6));
  setenv("F", f.c_str(), 1);
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// The names in the folder that end so.
std::vector<std::string> namesending(const Folder& d, const std::string& end) {
  std::vector<std::string> v;
  for (const std::string& n : d.names())
    if (n.ends_with(end)) v.push_back(n);
  return v;
}

// The backup's rename is the last step: when it fails, or the run is
// killed before it, FILE has its new text, FILE.bak stays the previous
// backup, and the old text stays under its journal name, which the next
// run makes FILE.bak.
TEST(InPlaceFaults, BackupRenameFailsOrIsKilled) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here, or would trace an emulator";
  struct Case {
    const char* what;
    std::string inject;  // on the second rename
    int status;
  };
  const Case cases[] = {
      {"EIO", "error=EIO", 2},
      {"SIGKILL", "signal=SIGKILL", 128 + 9},
  };
  for (const Case& c : cases) {
    Folder d;
    std::string f = d.put("F.INI", old);
    d.put("F.INI.bak", previous);
    Proc p = runbehind(strace({"-e", "inject=rename,renameat,renameat2:" + c.inject + ":when=2"}),
                       "tintlist-m8", {"-b", "-i", f}, 0);
    EXPECT_EQ(p.status, c.status) << c.what << ": " << p.err;
    std::vector<std::string> kept = namesending(d, ".old.tmp");
    ASSERT_EQ(kept.size(), 1u) << c.what;
    const std::string journal = d.path + "/" + kept[0];
    if (c.status == 2) {
      EXPECT_EQ(p.err, "tintlist-m8: " + f + ": updated, but its old text could not become " + f +
                           ".bak and is kept as " + journal + ": Input/output error\n");
    }
    const std::string updated = readfile(f);
    EXPECT_NE(updated, old) << c.what;
    EXPECT_EQ(readfile(f + ".bak"), previous) << c.what;
    EXPECT_EQ(readfile(journal), old) << c.what;
    EXPECT_EQ(d.names(), (std::set<std::string>{"F.INI", "F.INI.bak", kept[0]})) << c.what;
    // The next run, without -b, finishes the work.
    p = runbehind({}, "tintlist-m8", {"-i", f}, 0);
    EXPECT_EQ(p.status, 0) << c.what << ": " << p.err;
    EXPECT_EQ(p.err, "tintlist-m8: " + f + ": a run that was stopped had updated it; its old text " +
                         journal + " became " + f + ".bak\n");
    EXPECT_EQ(readfile(f), updated) << c.what;
    EXPECT_EQ(readfile(f + ".bak"), old) << c.what;
    EXPECT_EQ(d.names(), (std::set<std::string>{"F.INI", "F.INI.bak"})) << c.what;
  }
}

// A change of mode, owner or access list made while a run waits between
// its first flush and the rename is caught, with -b too, whose second name
// of FILE changes its change time in between.
TEST(InPlaceFaults, ChangesDuringARunAreCaught) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here, or would trace an emulator";
  const bool acl = std::system("command -v setfacl >/dev/null") == 0;
  struct Case {
    const char* what;
    std::string cmd;
    const char* shows;  // a command whose output tells the change stayed
  };
  const Case cases[] = {
      {"chmod", "chmod 600 \"$F\"", "stat -c %a \"$F\""},
      {"chown", "chown 65534 \"$F\"", "stat -c %u \"$F\""},
      {"setfacl", "setfacl -x u:nobody \"$F\" && chmod 600 \"$F\"", "getfacl -c \"$F\" 2>/dev/null"},
      {"setfattr", "setfattr -n user.note -v changed \"$F\"", "getfattr -d \"$F\" 2>/dev/null"},
      // A change of the same size, its time of last write put back: the
      // change time tells.
      {"rewrite, time put back",
       "t=$(stat -c %y \"$F\") && printf X | dd of=\"$F\" conv=notrunc status=none && touch -d \"$t\" \"$F\"",
       "head -c 1 \"$F\""},
  };
  for (const Case& c : cases)
    for (bool backup : {false, true}) {
      if (!acl && std::string(c.what) == "setfacl") continue;
      std::string what = std::string(c.what) + (backup ? " with -b" : "");
      Folder d;
      std::string f = d.put("F.INI", old);
      chmod(f.c_str(), 0644);
      if (acl) {
        ASSERT_EQ(std::system(("setfacl -m u:nobody:r " + f).c_str()), 0);
      }
      d.put("F.INI.bak", previous);
      std::vector<std::string> args = {"-i", f};
      if (backup) args.push_back("-b");
      Proc p = runbehind(strace({"-e", "inject=fsync:delay_enter=1000000:when=1"}), "tintlist-m8", args, 0,
                         kCapture, [&](int pid) { beside(pid, 0.5, c.cmd, f); });
      std::string after = readfile(f);
      setenv("F", f.c_str(), 1);
      EXPECT_EQ(p.status, 2) << what << ": " << p.err;
      EXPECT_EQ(p.err, "tintlist-m8: " + f + " changed while it was being updated; it was left as "
                       "the other program wrote it\n") << what;
      EXPECT_EQ(after, std::string(c.what).starts_with("rewrite") ? "X" + old.substr(1) : old) << what;
      EXPECT_EQ(readfile(f + ".bak"), previous) << what;
      EXPECT_EQ(d.names(), (std::set<std::string>{"F.INI", "F.INI.bak"})) << what;
      // What the change made stays: run again, the update keeps it.
      std::string before;
      if (FILE* out = popen(c.shows, "r")) {
        char buf[4096];
        before.assign(buf, std::fread(buf, 1, sizeof buf, out));
        pclose(out);
      }
      ASSERT_EQ(runbehind({}, "tintlist-m8", {"-i", f}, 0).status, 0) << what;
      std::string now;
      if (FILE* out = popen(c.shows, "r")) {
        char buf[4096];
        now.assign(buf, std::fread(buf, 1, sizeof buf, out));
        pclose(out);
      }
      EXPECT_EQ(now, before) << what;
    }
}

// Another program that writes the file while a run reads it or writes the
// new text, without the lock: the run is refused, and the other program's
// text stays. The run is held at each point with a delay, so that the edit
// is made there and nowhere else.
TEST(InPlaceFaults, OtherWritersAreNotLost) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here, or would trace an emulator";
  const std::string before = bigfile();
  struct Point {
    const char* what;
    const char* inject;
    bool own;  // counts calls that only the program's own code makes
  };
  const Point points[] = {
      {"while the file is read", "inject=madvise:delay_exit=1000000:when=2", true},
      {"while the new text is flushed", "inject=fsync:delay_enter=1000000:when=1", false},
  };
  for (const Point& at : points) {
    if (at.own && !ownlibc) continue;
    for (bool rewrite : {false, true}) {
      const std::string what = std::string(rewrite ? "a rewrite " : "an append ") + at.what;
      Folder d;
      std::string f = d.put("F.INI", before);
      const std::string cmd = rewrite ? "printf '[EXTENSIONS]\\nREWRITTEN=1\\n' > \"$F\""
                                      : "printf ';APPENDED\\n' >> \"$F\"";
      Proc p = runbehind(strace({"-e", at.inject}), "tintlist-m8", {"-i", f}, 0, kCapture,
                         [&](int pid) { beside(pid, 0.5, cmd, f); });
      const std::string now = readfile(f);
      // Compared as a whole: a diff of two large texts takes minutes.
      EXPECT_TRUE(now == (rewrite ? "[EXTENSIONS]\nREWRITTEN=1\n" : before + ";APPENDED\n"))
          << what << ": the other program's edit is lost (" << now.size() << " bytes)";
      EXPECT_EQ(p.status, 2) << what << ": " << p.err;
      const std::string head = "tintlist-m8: " + f;
      EXPECT_TRUE(p.err == head + " changed while it was being updated; it was left as the other program "
                                  "wrote it\n" ||
                  (rewrite && p.err == head + ": the file was cut short while it was read\n"))
          << what << ": " << p.err;
      EXPECT_EQ(d.names(), std::set<std::string>{"F.INI"}) << what;
    }
  }
}

// A file cut short while it is read is that file's failure: the next one
// is updated, and nothing of what is gone is written.
TEST(InPlaceFaults, FileCutShortWhileReadFailsAlone) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here, or would trace an emulator";
#ifdef TINTLIST_SANITIZED
  GTEST_SKIP() << "the sanitizers' own calls come first";
#endif
  const std::string big = bigfile();
  Folder d;
  std::string f = d.put("F.INI", big), g = d.put("G.INI", old);
  // The second window is mapped, then waits: meanwhile F is cut short.
  Proc p = runbehind(strace({"-e", "inject=madvise:delay_exit=500000:when=2"}), "tintlist-m8",
                     {"-i", f, g}, 0, kCapture, [&](int pid) { beside(pid, 0.25, "truncate -s 1000 \"$F\"", f); });
  EXPECT_EQ(p.status, 2) << p.err;
  EXPECT_EQ(p.err, "tintlist-m8: " + f + ": the file was cut short while it was read\n");
  EXPECT_EQ(readfile(f), big.substr(0, 1000));
  TempFile was(old);
  int fd = open(was.path.c_str(), O_RDONLY);
  EXPECT_EQ(readfile(g), runbehind({}, "tintlist-m8", {}, fd).out);
  close(fd);
  EXPECT_EQ(d.names(), (std::set<std::string>{"F.INI", "G.INI"}));
  // A filter cut short so, in its last window, whose end would end the
  // last line: what it wrote is the merge's beginning, and none of the
  // zero bytes that stand in for what is gone. In two windows, and in
  // many, whose last one's bytes go out behind what went out as it came,
  // through the buffers of the thread that writes a file.
  const std::string two = big.substr(0, 1500000);  // two windows
  const std::string many = [] {
    std::string s = old;
    for (int i = 0; s.size() < fdsinkfrom + 3 * mapsize; i++)
      s += "[S" + std::to_string(i) + "]\nK=" + std::string(40, 'v') + "\n\n";
    return s.substr(0, fdsinkfrom + 2 * mapsize + mapsize / 2);
  }();
  for (const std::string* text : {&two, &many}) {
    TempFile whole(*text), out, log;
    fd = open(whole.path.c_str(), O_RDONLY);
    const std::string all = runbehind({}, "tintlist-m8", {}, fd).out;
    close(fd);
    // Its windows, each mapped and then advised once.
    fd = open(whole.path.c_str(), O_RDONLY);
    int null = open("/dev/null", O_WRONLY);
    runbehind(strace({"-e", "trace=madvise"}, log.path), "tintlist-m8", {}, fd, null);
    close(null);
    close(fd);
    std::istringstream calls(readfile(log.path));
    int n = 0;
    for (std::string l; std::getline(calls, l);) n += l.find("madvise(") != std::string::npos;
    const std::string windows = std::to_string(n);
    fd = open(whole.path.c_str(), O_RDONLY);
    int o = open(out.path.c_str(), O_WRONLY | O_TRUNC);
    p = runbehind(strace({"-e", "inject=madvise:delay_exit=500000:when=" + windows}), "tintlist-m8", {},
                  fd, o, [&](int pid) {
                    beside(pid, 0.25,
                           "truncate -s " + std::to_string(text->size() - 100000) + " \"$F\"",
                           whole.path);
                  });
    close(fd);
    close(o);
    EXPECT_EQ(p.status, 2) << windows << p.err;
    EXPECT_EQ(p.err, "tintlist-m8: standard input: the file was cut short while it was read\n");
    const std::string wrote = readfile(out.path);
    EXPECT_EQ(wrote.find('\0'), std::string::npos) << windows << ": " << wrote.size() << " bytes written";
    EXPECT_TRUE(all.starts_with(wrote)) << windows << ": " << wrote.size() << " bytes written";
  }
  // Files cut short at other points of a run, updated or checked: each
  // cut is found, by the size after the run or before a window is mapped,
  // or by a page gone, and nothing of the bytes that went is taken for
  // text: an update writes none of them, --check says the same, not that
  // a merge would change the file.
  struct Cut {
    const char* what;
    const std::string* text;
    std::string inject;  // the step that waits while the file is cut
    std::size_t to;      // the size it is cut to
    bool check;
    bool ownlibc;        // the step is the program's alone
  };
  const Cut cuts[] = {
      // Its one window, cut within its last page once mapped: the bytes that
      // went read as zeros, and only its size after the run tells.
      {"within its last page", &old, "madvise:delay_exit=500000:when=1", old.size() - 10, false, false},
      {"within its last page", &old, "madvise:delay_exit=500000:when=1", old.size() - 10, true, false},
      // Between its two windows: the size, asked again for the last one.
      {"between two windows", &two, "munmap:delay_exit=500000:when=1", 1000, true, true},
      // In its second window of several: pages gone, and the windows after.
      {"in a window of several", &big, "madvise:delay_exit=500000:when=2", 1000, true, false},
  };
  for (const Cut& c : cuts) {
    if (c.ownlibc && !ownlibc) continue;
    const std::string what = std::string(c.what) + (c.check ? ", --check" : "");
    Folder e;
    std::string h = e.put("H.INI", *c.text);
    std::vector<std::string> args = {"-i", h};
    if (c.check) args.insert(args.begin(), "--check");
    p = runbehind(strace({"-e", "inject=" + c.inject}), "tintlist-m8", args, 0, kCapture, [&](int pid) {
      beside(pid, 0.25, "truncate -s " + std::to_string(c.to) + " \"$F\"", h);
    });
    EXPECT_EQ(p.status, 2) << what << ": " << p.err;
    EXPECT_EQ(p.err, "tintlist-m8: " + h + ": the file was cut short while it was read\n") << what;
    EXPECT_TRUE(readfile(h) == c.text->substr(0, c.to)) << what;
    EXPECT_EQ(e.names(), std::set<std::string>{"H.INI"}) << what;
  }
}

// While the new text is written, it is its owner's alone, whatever FILE's
// mode: no one else reads it, not even for a moment. Each rename (a
// stopped run's old text made FILE.bak, the new text put in place, the
// old text made FILE.bak) is followed by a flush of its folder, so that it
// lasts.
TEST(InPlaceFaults, NewTextPrivateWhileWrittenAndItsRenameFlushed) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here, or would trace an emulator";
  for (mode_t mode : {0600, 0644, 0666}) {
    Folder d;
    std::string f = d.put("F.INI", old);
    ASSERT_EQ(chmod(f.c_str(), mode), 0);
    d.put("F.INI.tintlist-m8-Zz9Yx8.old.tmp", "the old text of a run that was stopped\n");
    TempFile log;
    std::vector<std::string> front = {"sh", "-c", "umask 0 && exec \"$@\"", "sh"};
    for (const std::string& o : strace({"-y", "-e", "trace=rename,renameat,renameat2,fsync,copy_file_range", "-e",
                                        "inject=copy_file_range:delay_enter=200000:when=1"},
                                       log.path))
      front.push_back(o);
    mode_t seen = 07777;
    Proc p = runbehind(front, "tintlist-m8", {"-b", "-i", f}, 0, kCapture, [&](int) {
      // The copy waits; the new file is there meanwhile.
      for (int i = 0; i < 400 && seen == 07777; i++) {
        for (const std::string& n : d.names())
          if (struct stat st; n.ends_with(".new.tmp") && stat((d.path + "/" + n).c_str(), &st) == 0)
            seen = st.st_mode & 07777;
        usleep(1000);
      }
    });
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.err, "tintlist-m8: " + f + ": a run that was stopped had updated it; its old text " +
                         d.path + "/F.INI.tintlist-m8-Zz9Yx8.old.tmp became " + f + ".bak\n");
    EXPECT_EQ(seen, 0600u) << std::oct << mode;
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    std::vector<std::string> renames, next;
    std::istringstream trace(readfile(log.path));
    for (std::string line, before; std::getline(trace, line); before = line) {
      if (before.find("rename") != std::string::npos) next.push_back(line);
      if (line.find("rename") != std::string::npos) renames.push_back(line);
    }
    ASSERT_EQ(renames.size(), 3u) << readfile(log.path);
    ASSERT_EQ(next.size(), 3u) << readfile(log.path);
    EXPECT_NE(renames[0].find("\"F.INI.bak\")"), std::string::npos) << renames[0];
    EXPECT_NE(renames[1].find("\"F.INI\")"), std::string::npos) << renames[1];
    EXPECT_NE(renames[2].find("\"F.INI.bak\")"), std::string::npos) << renames[2];
    for (const std::string& l : next) EXPECT_TRUE(l.find("fsync(") != std::string::npos &&
                                                  l.find("<" + d.path + ">") != std::string::npos) << l;
  }
}

// The name given is found to be something else once it has been looked
// at, before it is opened: a pipe is refused at once, never waited for,
// and a link is followed to where it leads now.
TEST(InPlaceFaults, NameReplacedWhileItIsOpened) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here, or would trace an emulator";
  struct Case {
    const char* what;
    std::string cmd;  // made while the run waits behind the look at the name
    int status;
    const char* err;  // behind "tintlist-m8: FILE: "
  };
  const Case cases[] = {
      {"a pipe", "rm \"$F\" && mkfifo \"$F\"", 2, "not a regular file"},
      {"a link", "mv \"$F\" \"$F.real\" && ln -s F.INI.real \"$F\"", 0, nullptr},
  };
  for (const Case& c : cases) {
    Folder d;
    std::string f = d.put("F.INI", old);
    // (timeout ends a run that waits, with status 124.)
    std::vector<std::string> front = {"timeout", "10"};
    for (const std::string& o : strace({"-e", "inject=readlinkat:delay_exit=500000:when=1"})) front.push_back(o);
    Proc p = runbehind(front, "tintlist-m8", {"-i", f}, 0, kCapture,
                       [&](int pid) { beside(pid, 0.25, c.cmd, f); });
    EXPECT_EQ(p.status, c.status) << c.what << ": " << p.err;
    EXPECT_EQ(p.err, c.err ? "tintlist-m8: " + f + ": " + c.err + "\n" : "") << c.what;
    if (c.status == 0) {
      TempFile was(old);
      int fd = open(was.path.c_str(), O_RDONLY);
      EXPECT_EQ(readfile(f + ".real"), runbehind({}, "tintlist-m8", {}, fd).out) << c.what;
      close(fd);
      struct stat st;
      ASSERT_EQ(lstat(f.c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what;
    }
  }
}

// FILE and FILE.bak updated at once, each by a program of its own: each
// right, and neither takes the other's temporary files for leftovers.
TEST(InPlaceFaults, FileAndItsBackupUpdatedAtOnce) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here, or would trace an emulator";
  const std::string big = bigfile();
  auto merged = [](const std::string& text) {
    TempFile in(text);
    int fd = open(in.path.c_str(), O_RDONLY);
    std::string out = runbehind({}, "tintlist-m8", {}, fd).out;
    close(fd);
    return out;
  };
  for (bool delayedbak : {true, false}) {
    Folder d;
    std::string f = d.put("F.INI", old), bak = d.put("F.INI.bak", big);
    // The delayed run waits at its first flush, its journal in place.
    const std::string first = delayedbak ? bak : f;
    std::vector<std::string> args = {"-i", first};
    if (!delayedbak) args.push_back("-b");
    Proc second;
    Proc p = runbehind(strace({"-e", "inject=fsync:delay_enter=1000000:when=1"}), "tintlist-m8", args, 0,
                       kCapture, [&](int) {
                         usleep(500000);
                         second = runbehind({}, "tintlist-m8", {"-i", delayedbak ? f : bak}, 0);
                       });
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(readfile(f), merged(old)) << delayedbak;
    // With -b on FILE, its backup is FILE's old text, made last.
    EXPECT_EQ(readfile(bak), delayedbak ? merged(big) : old) << delayedbak;
    EXPECT_EQ(d.names(), (std::set<std::string>{"F.INI", "F.INI.bak"}));
  }
}

// Long names alike in their first 200 bytes and more: the journal file of
// one, left by a run that was killed, is never the other's, and its own
// next run removes it.
TEST(InPlaceFaults, LongNamesKeepTheirJournalsApart) {
  if (!canstrace()) GTEST_SKIP() << "strace cannot trace the programs here, or would trace an emulator";
  const std::string stem(235, 'N');
  Folder d;
  std::string a = d.put(stem + "A.INI", old), b = d.put(stem + "B.INI", old);
  Proc p = runbehind(strace({"-e", "inject=rename,renameat,renameat2:signal=SIGKILL:when=1"}), "tintlist-m8",
                     {"-i", b}, 0);
  EXPECT_EQ(p.status, 128 + 9);
  std::vector<std::string> left = namesending(d, ".new.tmp");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_LE(left[0].size(), 255u);
  EXPECT_TRUE(left[0].starts_with(stem.substr(0, 200))) << left[0];
  p = runbehind({}, "tintlist-m8", {"-i", a}, 0);
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(namesending(d, ".new.tmp"), left);
  p = runbehind({}, "tintlist-m8", {"-i", b}, 0);
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.err, "tintlist-m8: " + b + ": removed " + d.path + "/" + left[0] +
                       ", a temporary file left by a run that was stopped\n");
  EXPECT_EQ(d.names(), (std::set<std::string>{stem + "A.INI", stem + "B.INI"}));
}

}  // namespace
