// Updating a file in place, as a process: what the file holds afterwards,
// whatever happens to the run.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lines.h"
#include "process.h"
#include "programs.h"

namespace {

const bool emulated = std::getenv("TINTLIST_RUNNER") != nullptr;

// A folder of its own for each case, removed with what is left in it.
struct Folder {
  Folder() {
    char tmpl[] = "/tmp/tintlist-inplace-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    path = tmpl;
  }
  ~Folder() {
    chmod(path.c_str(), 0755);
    for (const std::string& n : names()) unlink((path + "/" + n).c_str());
    rmdir(path.c_str());
  }
  std::string put(const std::string& name, const std::string& text) const {
    std::string p = path + "/" + name;
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + p);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return p;
  }
  std::set<std::string> names() const {
    std::set<std::string> s;
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") s.insert(e->d_name);
      closedir(d);
    }
    return s;
  }
  std::string path;
};

const std::string old = "[Editor]\nTabSize=8\n\n[EXTENSIONS]\nASM=AS10\nTXT=TEXT\n\n[Colors]\nText=0\n";

// What a merge writes, from the filter.
std::string merged(const std::string& prog, const std::string& text,
                   const std::vector<std::string>& args = {}) {
  return runwith(prog, text, args).out;
}

Proc inplace(const std::string& prog, const std::vector<std::string>& args) {
  return runwith(prog, "", args);
}

TEST(InPlace, MergesIntoTheFile) {
  for (const Program& prog : programs) {
    Folder d;
    std::string f = d.put("VELDRIMA.INI", old);
    Proc p = inplace(prog.name, {"-i", f});
    EXPECT_EQ(p.status, 0) << prog.name << ": " << p.err;
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(readfile(f), merged(prog.name, old)) << prog.name;
    EXPECT_EQ(d.names(), std::set<std::string>{"VELDRIMA.INI"});
  }
}

TEST(InPlace, UnchangedFileIsNotTouched) {
  Folder d;
  std::string f = d.put("F.INI", merged("tintlist-m8", old));
  // A time in the past, so that any write would show.
  timeval past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimes(f.c_str(), past), 0);
  struct stat before, after;
  ASSERT_EQ(stat(f.c_str(), &before), 0);
  Proc p = inplace("tintlist-m8", {"-b", "-i", f});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.err, "");
  ASSERT_EQ(stat(f.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "renamed over";
  EXPECT_EQ(after.st_mtime, before.st_mtime);
  EXPECT_EQ(d.names(), std::set<std::string>{"F.INI"}) << "no backup when nothing changes";
}

TEST(InPlace, KeepsModeAndLinks) {
  if (emulated) GTEST_SKIP() << "Windows programs know no Unix permission bits";
  for (mode_t mode : {0600, 0640, 0444, 0755}) {
    Folder d;
    std::string f = d.put("F.INI", old);
    ASSERT_EQ(chmod(f.c_str(), mode), 0);
    Proc p = inplace("tintlist-m8", {"-i", f});
    EXPECT_EQ(p.status, 0) << p.err;
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(readfile(f), merged("tintlist-m8", old));
  }
}

TEST(InPlace, SymbolicLinkIsFollowed) {
  Folder d, other;
  std::string target = other.put("REAL.INI", old);
  std::string link = d.path + "/F.INI";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  Proc p = inplace("tintlist-m16", {"--in-place=" + link, "--backup"});
  EXPECT_EQ(p.status, 0) << p.err;
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
  EXPECT_EQ(readfile(target), merged("tintlist-m16", old));
  // The temporary file was beside the target; the backup is beside the link.
  EXPECT_EQ(other.names(), std::set<std::string>{"REAL.INI"});
  EXPECT_EQ(d.names(), (std::set<std::string>{"F.INI", "F.INI.bak"}));
  EXPECT_EQ(readfile(link + ".bak"), old);
}

TEST(InPlace, BackupKeepsTheOldContent) {
  Folder d;
  std::string f = d.put("F.INI", old);
  d.put("F.INI.bak", "an older backup\n");
  Proc p = inplace("tintlist-pic", {"16c84", "-i", f, "-b"});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(readfile(f + ".bak"), old);
  const std::string once = readfile(f);
  EXPECT_EQ(once, merged("tintlist-pic", old, {"16c84"}));
  // Again for another variant: the backup is the file as it was just now.
  p = inplace("tintlist-pic", {"-i", f, "-b", "17c42"});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(readfile(f + ".bak"), once);
  EXPECT_EQ(d.names(), (std::set<std::string>{"F.INI", "F.INI.bak"}));
}

TEST(InPlace, ByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  Folder d;
  std::string f = d.put("F.INI", bom + old);
  Proc p = inplace("tintlist-78c10", {"-i", f});
  EXPECT_EQ(p.status, 0) << p.err;
  const std::string once = readfile(f);
  EXPECT_TRUE(once.starts_with(bom + "[Editor]\nTabSize=8\n[EXTENSIONS]\n;For AS10 ")) << once;
  EXPECT_EQ(once, merged("tintlist-78c10", bom + old));
  // Right in front of [EXTENSIONS], and once more on what came out.
  std::string g = d.put("G.INI", bom + "[EXTENSIONS]\nTXT=TEXT\n");
  EXPECT_EQ(inplace("tintlist-78c10", {"-i", g}).status, 0);
  const std::string gonce = readfile(g);
  EXPECT_TRUE(gonce.starts_with(bom + "[EXTENSIONS]\n;For AS10 ")) << gonce;
  EXPECT_EQ(inplace("tintlist-78c10", {"-i", g}).status, 0);
  EXPECT_EQ(readfile(g), gonce);
  EXPECT_EQ(merged("tintlist-78c10", once), once);
}

// Whatever fails, the file is as it was, with nothing left beside it.
TEST(InPlace, FailuresLeaveTheFileAsItWas) {
  const bool root = geteuid() == 0;
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> wrapper;  // the run's command goes behind this
    mode_t folder;                     // the folder's mode during the run
    std::string err;                   // the message behind "tintlist-m8: FILE: "; {D} the folder
    bool systemsown;                   // the reason is worded otherwise under an emulator
  };
  const Case cases[] = {
      {"no [EXTENSIONS] line", "[Colors]\nText=0\n", {}, 0755,
       "no [EXTENSIONS] line (it must begin the line, in capitals); the file was left as it was",
       false},
      {"[EXTENSIONS] in lower case", "[extensions]\nASM=AS74\n", {}, 0755,
       "no [EXTENSIONS] line (it must begin the line, in capitals); the file was left as it was",
       false},
      {"empty file", "", {}, 0755,
       "no [EXTENSIONS] line (it must begin the line, in capitals); the file was left as it was",
       false},
      {"a write that fails", old, {TINTLIST_LIMITFSIZE, "1000"}, 0755,
       "cannot write the new file: File too large", true},
      // Root may write anywhere: the run is made as another user there.
      {"read-only folder", old,
       root ? std::vector<std::string>{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}
            : std::vector<std::string>{},
       0555, "cannot create the new file in folder {D}: Permission denied", true},
  };
  for (const Case& c : cases) {
    if (emulated && std::string(c.what) == "read-only folder" && root) continue;  // Wine's prefix is root's
    Folder d;
    std::string f = d.put("F.INI", c.text);
    chmod(f.c_str(), 0644);
    ASSERT_EQ(chmod(d.path.c_str(), c.folder), 0);
    Proc p = runbehind(c.wrapper, "tintlist-m8", {"-i", f}, 0);
    chmod(d.path.c_str(), 0755);
    EXPECT_EQ(p.status, 2) << c.what;
    EXPECT_EQ(p.out, "") << c.what;
    std::string head = "tintlist-m8: " + f + ": ";
    if (emulated && c.systemsown)
      EXPECT_TRUE(p.err.starts_with(head)) << c.what << ": " << p.err;
    else
      EXPECT_EQ(p.err, errline(head + std::regex_replace(c.err, std::regex("\\{D\\}"), d.path)))
          << c.what;
    EXPECT_EQ(readfile(f), c.text) << c.what;
    EXPECT_EQ(d.names(), std::set<std::string>{"F.INI"}) << c.what;
  }
}

TEST(InPlace, NotAFileToUpdate) {
  Folder d;
  for (std::string name : {d.path + "/missing.INI", d.path}) {
    Proc p = inplace("tintlist-m8", {"-i", name});
    EXPECT_EQ(p.status, 2) << name;
    EXPECT_TRUE(p.err.starts_with("tintlist-m8: " + name + ": ")) << p.err;
    EXPECT_EQ(count(p.err, ""), 1) << p.err;
  }
  EXPECT_EQ(d.names(), std::set<std::string>{});
}

// A colour file of some megabytes, with sections of this assembler to go.
std::string bigfile() {
  std::string s = old;
  for (int i = 0; i < 200000; i++) {
    s += "[S" + std::to_string(i) + "]\nK=" + std::string(40, 'v') + "\n\n";
    if (i % 5000 == 0) s += "[AS74]\nOLD=CPU\n\n";
  }
  return s;
}

TEST(InPlace, KilledAtAnyPointTheFileIsOldOrNew) {
  const std::string before = bigfile();
  const std::string after = merged("tintlist-m8", before);
  ASSERT_NE(before, after);
  Folder d;
  std::string f = d.put("F.INI", before);
  // How long a whole run takes, to spread the kills over it.
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(inplace("tintlist-m8", {"-i", f}).status, 0);
  auto whole = std::chrono::steady_clock::now() - t0;
  ASSERT_EQ(readfile(f), after);
  int killed = 0;
  for (int i = 0; i < 24; i++) {
    d.put("F.INI", before);
    Proc p = runbehind({}, "tintlist-m8", {"-i", f}, 0, kCapture, [&](int pid) {
      std::this_thread::sleep_for(whole * i / 20);
      kill(pid, SIGKILL);
    });
    if (p.status == 128 + SIGKILL) killed++;
    std::string now = readfile(f);
    EXPECT_TRUE(now == before || now == after) << "killed after " << i << "/20 of a run: "
                                               << now.size() << " bytes";
    // A killed run leaves its temporary file; nothing else.
    for (const std::string& n : d.names())
      if (n != "F.INI") {
        EXPECT_TRUE(n.starts_with("F.INI.tintlist-m8-") && n.ends_with(".tmp")) << n;
        unlink((d.path + "/" + n).c_str());
      }
  }
  EXPECT_GT(killed, 0);
}

TEST(InPlace, InterruptedTheFileIsOldAndNoTemporaryFileLeft) {
  if (emulated) GTEST_SKIP() << "Wine does not hand these signals to a Windows program";
  const std::string before = bigfile() + bigfile();
  Folder d;
  std::string f = d.put("F.INI", before);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    Proc p = runbehind({}, "tintlist-m8", {"-i", f}, 0, kCapture, [&](int pid) {
      // Once the temporary file is there, the run is at work on it.
      for (int i = 0; i < 20000 && d.names().size() < 2; i++)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      kill(pid, sig);
    });
    EXPECT_EQ(p.status, 128 + sig) << strsignal(sig) << ": " << p.err;
    EXPECT_EQ(readfile(f), before) << strsignal(sig);
    EXPECT_EQ(d.names(), std::set<std::string>{"F.INI"}) << strsignal(sig);
  }
}

}  // namespace
