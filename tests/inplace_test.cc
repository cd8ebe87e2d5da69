// Updating a file in place, as a process: what the file holds afterwards,
// whatever happens to the run.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <cstdio>
#include <stdexcept>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/platform.h"
#include "folder.h"
#include "helpers.h"
#include "lines.h"
#include "process.h"
#include "programs.h"

namespace {

const bool wine = windowsprograms();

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
  // Small, and of several windows, whose output is compared in large pieces.
  std::string big = old;
  for (int i = 0; i < 60000; i++) big += "[S" + std::to_string(i) + "]\nK=" + std::string(40, 'v') + "\n\n";
  for (const std::string& text : {old, big, dos(big)}) {
    Folder d;
    std::string f = d.put("F.INI", merged("tintlist-m8", text));
    // A time in the past, so that any write would show.
    timeval past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimes(f.c_str(), past), 0);
    struct stat before, after;
    ASSERT_EQ(stat(f.c_str(), &before), 0);
    Proc p = inplace("tintlist-m8", {"-b", "-i", f});
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.err, "");
    ASSERT_EQ(stat(f.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "renamed over, " << text.size() << " bytes";
    EXPECT_EQ(after.st_mtime, before.st_mtime) << text.size() << " bytes";
    EXPECT_EQ(d.names(), std::set<std::string>{"F.INI"}) << "no backup when nothing changes";
    // --check tells the same, and so does a change in the last byte.
    EXPECT_EQ(inplace("tintlist-m8", {"--check", "-i", f}).status, 0) << text.size() << " bytes";
    std::ofstream(f, std::ios::binary | std::ios::app) << "X";
    EXPECT_EQ(inplace("tintlist-m8", {"--check", "-i", f}).status, 1) << text.size() << " bytes";
  }
}

TEST(InPlace, KeepsModeAndLinks) {
  if (wine) GTEST_SKIP() << "Windows programs know no Unix permission bits";
  for (mode_t mode : {0600, 0640, 0444, 0755, 02755, 04755, 01644, 06750}) {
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
  for (bool relative : {false, true}) {
    Folder d, other;
    std::string target = other.put("REAL.INI", old);
    // A run of the program stopped, its new text left beside the target.
    // (Windows names the folder by its final path: see JournalOfAStoppedRun.)
    if (!wine) other.put("REAL.INI.tintlist-m16-a1B2c3.new.tmp", "new\n");
    // Its old text beside the link, named after the link; one named after
    // the target there is no journal of this file.
    const std::string oldtext = "F.INI.tintlist-m16-a1B2c3.old.tmp";
    const std::string notours = "REAL.INI.tintlist-m16-a1B2c3.old.tmp";
    if (!wine) d.put(oldtext, "old\n");
    if (!wine) d.put(notours, "other\n");
    std::string link = d.path + "/F.INI";
    const std::string base = other.path.substr(other.path.rfind('/') + 1);
    ASSERT_EQ(symlink(relative ? ("../" + base + "/REAL.INI").c_str() : target.c_str(), link.c_str()), 0);
    Proc p = inplace("tintlist-m16", {"--in-place=" + link, "--backup"});
    EXPECT_EQ(p.status, 0) << p.err;
    // The target's folder as the link leads there.
    const std::string there = relative ? d.path + "/../" + base : other.path;
    EXPECT_EQ(p.err, wine ? "" : errline("tintlist-m16: " + link + ": removed " + d.path + "/" +
                                             oldtext + ", a temporary file left by a run that was "
                                             "stopped") +
                                     errline("tintlist-m16: " + link + ": removed " + there +
                                             "/REAL.INI.tintlist-m16-a1B2c3.new.tmp, a temporary "
                                             "file left by a run that was stopped"))
        << relative;
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    EXPECT_EQ(readfile(target), merged("tintlist-m16", old)) << relative;
    // The temporary file was beside the target; the backup is beside the link.
    EXPECT_EQ(other.names(), std::set<std::string>{"REAL.INI"}) << relative;
    std::set<std::string> beside = {"F.INI", "F.INI.bak"};
    if (!wine) beside.insert(notours);
    EXPECT_EQ(d.names(), beside) << relative;
    EXPECT_EQ(readfile(link + ".bak"), old) << relative;
  }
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
      {"[EXTENSIONS] in lower case", "[Editor]\n[extensions]\nASM=AS74\n", {}, 0755,
       "line 2, '[extensions]', is no [EXTENSIONS] line (it must begin the line, in capitals); "
       "the file was left as it was",
       false},
      {"empty file", "", {}, 0755,
       "no [EXTENSIONS] line (it must begin the line, in capitals); the file was left as it was",
       false},
      {"a write that fails", old,
       wine ? std::vector<std::string>{TINTLIST_LIMITFSIZE, "-n", "1000"}
                : std::vector<std::string>{TINTLIST_LIMITFSIZE, "1000"},
       0755,
       "cannot write the new file: File too large", true},
      // Root may write anywhere: the run is made as another user there.
      {"read-only folder", old,
       root ? std::vector<std::string>{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}
            : std::vector<std::string>{},
       0555, "cannot create the new file in folder {D}: Permission denied", true},
      // No new file is needed to tell that there is nothing to merge into.
      {"no [EXTENSIONS] line in a read-only folder", "[Colors]\nText=0\n",
       root ? std::vector<std::string>{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}
            : std::vector<std::string>{},
       0555, "no [EXTENSIONS] line (it must begin the line, in capitals); the file was left as it was",
       false},
  };
  for (const Case& c : cases) {
    if (wine && c.folder == 0555 && root) continue;  // Wine's prefix is root's
    Folder d;
    std::string f = d.put("F.INI", c.text);
    chmod(f.c_str(), 0644);
    ASSERT_EQ(chmod(d.path.c_str(), c.folder), 0);
    Proc p = runbehind(c.wrapper, "tintlist-m8", {"-i", f}, 0);
    chmod(d.path.c_str(), 0755);
    EXPECT_EQ(p.status, 2) << c.what;
    EXPECT_EQ(p.out, "") << c.what;
    std::string head = "tintlist-m8: " + f + ": ";
    if (wine && c.systemsown)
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
  // An empty name, and standard input that is a pipe: each said as what it is.
  std::string f = d.put("F.INI", old);
  Proc p = inplace("tintlist-m8", {"-i", f, ""});
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.err, errline("tintlist-m8: '': the file name is empty"));
  EXPECT_EQ(readfile(f), merged("tintlist-m8", old));
  if (wine) return;
  p = runpiped("tintlist-m8", {"-i", "/dev/stdin"}, kFeed, [&](int fd) { (void)!write(fd, old.data(), old.size()); },
               [](std::string_view) {});
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.err, errline("tintlist-m8: /dev/stdin: it is a pipe, and only a regular file can be "
                           "updated in place (it is standard input: to merge that, leave out -i)"));
  // What each name leads to, said at once: a pipe with no writer is never
  // waited for. (timeout ends a run that waits, with status 124.)
  Folder e;
  const std::string fifo = e.path + "/P.INI", sock = e.path + "/S.INI";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un at = {};
  at.sun_family = AF_UNIX;
  std::snprintf(at.sun_path, sizeof at.sun_path, "%s", sock.c_str());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(symlink("L.INI", (e.path + "/L.INI").c_str()), 0);
  ASSERT_EQ(symlink("nowhere/F.INI", (e.path + "/N.INI").c_str()), 0);
  const std::string only = ", and only a regular file can be updated in place";
  struct Case {
    std::string name;
    std::string err;  // behind "tintlist-m8: NAME: "
  };
  const Case cases[] = {
      {fifo, "it is a pipe" + only},
      {sock, "it is a socket" + only},
      {"/dev/zero", "it is a character device (a terminal or the like)" + only},
      {e.path + "/L.INI", "Too many levels of symbolic links"},
      {e.path + "/N.INI", "No such file or directory"},
      {e.path + "/missing.INI", "No such file or directory"},
      {e.path, "Is a directory"},
  };
  for (const Case& c : cases) {
    p = runbehind({"timeout", "5"}, "tintlist-m8", {"-i", c.name}, 0);
    EXPECT_EQ(p.status, 2) << c.name;
    EXPECT_EQ(p.err, errline("tintlist-m8: " + c.name + ": " + c.err)) << c.name;
  }
  close(s);
  // A name longer than any path: the message is cut, its reason stays.
  p = inplace("tintlist-m8", {"-i", e.path + "/" + std::string(5000, 'x')});
  EXPECT_EQ(p.status, 2);
  EXPECT_TRUE(p.err.ends_with("...: File name too long\n")) << p.err.substr(p.err.size() - 40);
  EXPECT_EQ(e.names(), (std::set<std::string>{"L.INI", "N.INI", "P.INI", "S.INI"}));
}

// Several files, each on its own: one that fails has its message, the
// others are updated all the same, and the status is the worst.
TEST(InPlace, SeveralFilesEachOnItsOwn) {
  Folder d;
  std::string a = d.put("A.INI", old), b = d.put("B.INI", "[Colors]\nText=0\n");
  std::string c = d.put("C.INI", old), missing = d.path + "/D.INI";
  Proc p = inplace("tintlist-m8", {"-bi", a, missing, b, "-i", c});
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(count(p.err, ""), 2) << p.err;
  EXPECT_TRUE(p.err.starts_with("tintlist-m8: " + missing + ": ")) << p.err;
  EXPECT_NE(p.err.find(errline("tintlist-m8: " + b + ": no [EXTENSIONS] line (it must begin the "
                               "line, in capitals); the file was left as it was")),
            std::string::npos)
      << p.err;
  for (const std::string& f : {a, c}) {
    EXPECT_EQ(readfile(f), merged("tintlist-m8", old)) << f;
    EXPECT_EQ(readfile(f + ".bak"), old) << f;
  }
  EXPECT_EQ(readfile(b), "[Colors]\nText=0\n");
  EXPECT_EQ(d.names(), (std::set<std::string>{"A.INI", "A.INI.bak", "B.INI", "C.INI", "C.INI.bak"}));
  // All of them up to date, or changed: status 0.
  EXPECT_EQ(inplace("tintlist-m8", {"-i", a, c}).status, 0);
  d.put("A.INI", old);
  EXPECT_EQ(inplace("tintlist-m8", {"-i", a, c}).status, 0);
  EXPECT_EQ(readfile(a), merged("tintlist-m8", old));
}

// --check writes nothing and tells by its status whether a merge would
// change a file; -v says what was done, one line a file.
TEST(InPlace, CheckAndVerbose) {
  const std::string changed = "[EXTENSIONS]\nASM=AS10\nTXT=TEXT\n\n[AS74]\nOLD=1\n";
  const std::string uptodate = merged("tintlist-m8", changed);
  const std::string bad = "[Colors]\nText=0\n";
  const std::string counts = "(1 entry commented out, 1 old section removed, 2 sections added)";
  struct Case {
    std::vector<std::string> args;  // {U} up to date, {C} changed, {B} bad, {M} missing
    int status;
    std::vector<std::string> err;   // its lines, behind "tintlist-m8: "; "{M}: " begins any reason
    bool updated;                   // {C} was merged into
  };
  const Case cases[] = {
      {{"--check", "-i", "{U}"}, 0, {}, false},
      {{"--check", "-i", "{C}"}, 1, {}, false},
      {{"--check", "-i", "{B}"}, 2,
       {"{B}: no [EXTENSIONS] line (it must begin the line, in capitals); the file was left as it was"},
       false},
      {{"--check", "-i", "{M}"}, 2, {"{M}: "}, false},
      {{"--check", "-bv", "-i", "{U}", "{C}"}, 1,
       {"{U}: already up to date", "{C}: would be updated " + counts}, false},
      {{"--check", "-vi", "{C}", "{B}", "{U}"}, 2,
       {"{C}: would be updated " + counts,
        "{B}: no [EXTENSIONS] line (it must begin the line, in capitals); the file was left as it was",
        "{U}: already up to date"},
       false},
      {{"-v", "-i", "{U}", "{C}"}, 0, {"{U}: already up to date", "{C}: updated " + counts}, true},
      {{"--verbose", "-i", "{M}", "{C}"}, 2, {"{M}: ", "{C}: updated " + counts}, true},
  };
  for (const Case& c : cases) {
    Folder d;
    const std::map<std::string, std::string> names = {{"{U}", d.put("U.INI", uptodate)},
                                                      {"{C}", d.put("C.INI", changed)},
                                                      {"{B}", d.put("B.INI", bad)},
                                                      {"{M}", d.path + "/M.INI"}};
    auto fill = [&](std::string s) {
      for (const auto& [key, name] : names)
        for (std::size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), name);
      return s;
    };
    std::vector<std::string> args;
    std::string what;
    for (const std::string& a : c.args) {
      args.push_back(fill(a));
      what += " " + a;
    }
    Proc p = inplace("tintlist-m8", args);
    EXPECT_EQ(p.status, c.status) << what << ": " << p.err;
    EXPECT_EQ(p.out, "") << what;
    std::vector<std::string> lines;
    for (std::size_t at = 0, nl; (nl = p.err.find('\n', at)) != std::string::npos; at = nl + 1)
      lines.push_back(p.err.substr(at, nl + 1 - at));
    ASSERT_EQ(lines.size(), c.err.size()) << what << ": " << p.err;
    for (std::size_t i = 0; i < lines.size(); i++) {
      std::string want = "tintlist-m8: " + fill(c.err[i]);
      if (c.err[i].ends_with(": "))
        EXPECT_TRUE(lines[i].starts_with(want)) << what << ": " << lines[i];
      else
        EXPECT_EQ(lines[i], errline(want)) << what;
    }
    EXPECT_EQ(readfile(names.at("{U}")), uptodate) << what;
    EXPECT_EQ(readfile(names.at("{C}")), c.updated ? uptodate : changed) << what;
    EXPECT_EQ(readfile(names.at("{B}")), bad) << what;
    // Nothing beside them: no temporary file, no backup.
    EXPECT_EQ(d.names(), (std::set<std::string>{"U.INI", "C.INI", "B.INI"})) << what;
  }
  // Standard input: compared where it stands in its file; nothing is
  // written on standard output.
  struct Stdin {
    std::string in;
    std::vector<std::string> args;
    int status;
    std::string err;  // behind "tintlist-m8: standard input: "; "": none
  };
  const Stdin stdins[] = {
      {uptodate, {"--check"}, 0, ""},
      {changed, {"--check"}, 1, ""},
      {uptodate, {"--check", "-v"}, 0, "already up to date"},
      {changed, {"-v", "--check"}, 1, "would be updated " + counts},
      {"", {"--check"}, 1, ""},
      // Nothing commented out, nothing removed: counted all the same.
      {"[EXTENSIONS]\nTXT=TEXT\n", {"--check", "-v"}, 1,
       "would be updated (0 entries commented out, 0 old sections removed, 2 sections added)"},
      // A change in front of several windows of input passed on unchanged.
      {"[EXTENSIONS]\nASM=AS10\n\n[Z]\n" + std::string(3 << 20, 'x') + "\n", {"--check"}, 1, ""},
  };
  for (const Stdin& c : stdins) {
    Proc p = runwith("tintlist-m8", c.in, c.args);
    const std::string what = c.in.substr(0, 40);
    EXPECT_EQ(p.status, c.status) << what;
    EXPECT_EQ(p.out, "") << what;
    EXPECT_EQ(p.err, c.err.empty() ? "" : errline("tintlist-m8: standard input: " + c.err)) << what;
  }
  // A filter says what it merged; a pipe cannot be compared with.
  Proc p = runwith("tintlist-m8", changed, {"-v"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, uptodate);
  EXPECT_EQ(p.err, errline("tintlist-m8: standard input: merged " + counts));
  p = runwith("tintlist-m8", bad, {"-v"});
  EXPECT_EQ(p.status, 0);
  EXPECT_TRUE(p.err.ends_with(errline("tintlist-m8: standard input: no [EXTENSIONS] line: "
                                      "instructions written")))
      << p.err;
  EXPECT_EQ(count(p.err, ""), 2) << p.err;
  p = runpiped("tintlist-m8", {"--check"}, kFeed, [&](int fd) { (void)!write(fd, changed.data(), changed.size()); },
               [](std::string_view) {});
  EXPECT_EQ(p.status, 2);
  EXPECT_TRUE(p.err.starts_with("tintlist-m8: standard input: --check compares")) << p.err;
}

// Names in any script, in a folder so named: the file is found, updated,
// backed up, and named readably (in UTF-8) in a message.
TEST(InPlace, NamesInAnyScript) {
  Folder d;
  const std::string folder = d.path + "/Jos\xC3\xA9 \xD0\x96\xE6\x96\x87";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string f = folder + "/N\xC3\xB6.INI", missing = folder + "/\xC3\x9C.INI";
  FILE* w = std::fopen(f.c_str(), "wb");
  ASSERT_TRUE(w);
  std::fwrite(old.data(), 1, old.size(), w);
  std::fclose(w);
  Proc p = inplace("tintlist-m8", {"-b", "-i", f});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(readfile(f), merged("tintlist-m8", old));
  EXPECT_EQ(readfile(f + ".bak"), old);
  p = inplace("tintlist-m8", {"-i", missing});
  EXPECT_EQ(p.status, 2);
  EXPECT_TRUE(p.err.starts_with("tintlist-m8: " + missing + ": ")) << p.err;
  unlink(f.c_str());
  unlink((f + ".bak").c_str());
  EXPECT_EQ(rmdir(folder.c_str()), 0) << "something was left beside the file";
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

// Wine's ReplaceFileW moves the old file away and the new one in as two
// steps: a run killed between them leaves no file under the name.
constexpr const char* twosteps = "Wine's ReplaceFileW renames the old file away, then the new in";

TEST(InPlace, KilledAtAnyPointTheFileIsOldOrNew) {
  if (wine) GTEST_SKIP() << twosteps;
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
        EXPECT_TRUE(n.starts_with("F.INI.tintlist-m8-") && n.ends_with(".new.tmp")) << n;
        unlink((d.path + "/" + n).c_str());
      }
  }
  EXPECT_GT(killed, 0);
}

// The size of the temporary file beside F.INI in `d`, or -1 while there
// is none.
long long newsize(const Folder& d) {
  for (const std::string& n : d.names())
    if (struct stat st; n != "F.INI" && stat((d.path + "/" + n).c_str(), &st) == 0) return st.st_size;
  return -1;
}

TEST(InPlace, InterruptedTheFileIsOldAndNoTemporaryFileLeft) {
  if (wine) GTEST_SKIP() << "Wine does not hand these signals to a Windows program";
  const std::string before = bigfile() + bigfile() + bigfile() + bigfile();
  Folder d;
  std::string f = d.put("F.INI", before);
  // Once the temporary file is there, the run is at work on it; once it
  // holds more than goes out as it comes, a thread writes it behind the run.
  for (long long from : {0LL, (long long)fdsinkfrom + 1})
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
      const std::string what = std::string(strsignal(sig)) + " from " + std::to_string(from);
      Proc p = runbehind({}, "tintlist-m8", {"-i", f}, 0, kCapture, [&](int pid) {
        for (int i = 0; i < 20000 && newsize(d) < from; i++)
          std::this_thread::sleep_for(std::chrono::microseconds(100));
        kill(pid, sig);
      });
      EXPECT_EQ(p.status, 128 + sig) << what << ": " << p.err;
      EXPECT_TRUE(readfile(f) == before) << what;
      EXPECT_EQ(d.names(), std::set<std::string>{"F.INI"}) << what;
    }
}

// Runs as an ordinary user, for the cases that need one: the tests must
// run as root to make one.
const std::vector<std::string> nobody = {"setpriv", "--reuid=65534", "--regid=65534",
                                         "--clear-groups"};

bool root() { return geteuid() == 0; }

bool hasacltools() { return std::system("command -v setfacl >/dev/null && command -v getfacl >/dev/null") == 0; }

TEST(InPlace, KeepsAccessListsAndAttributes) {
  if (wine) GTEST_SKIP() << "Windows programs know no POSIX access lists";
  if (!hasacltools()) GTEST_SKIP() << "setfacl and getfacl are missing (package acl)";
  Folder d;
  std::string f = d.put("P.INI", old);
  d.put("P.INI.bak", "an older backup\n");
  ASSERT_EQ(chmod(f.c_str(), 0600), 0);
  ASSERT_EQ(std::system(("setfacl -m u:nobody:rw,g::--- " + f).c_str()), 0);
  ASSERT_EQ(setxattr(f.c_str(), "user.note", "mine", 4, 0), 0);
  // A default list on the folder, which a new file takes unless told.
  ASSERT_EQ(std::system(("setfacl -d -m u:nobody:r,g::rwx,o::rwx " + d.path).c_str()), 0);
  const std::string acl = shell("getfacl -c " + f);
  ASSERT_NE(acl.find("user:nobody:rw-"), std::string::npos) << acl;
  Proc p = inplace("tintlist-m8", {"-b", "-i", f});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(readfile(f), merged("tintlist-m8", old));
  for (const std::string& name : {f, f + ".bak"}) {
    EXPECT_EQ(shell("getfacl -c " + name), acl) << name;
    char note[16] = {};
    EXPECT_EQ(getxattr(name.c_str(), "user.note", note, sizeof note), 4) << name;
    EXPECT_STREQ(note, "mine") << name;
  }
  // A file without an access list keeps none: the one its new file took
  // from the folder's default goes, with what it gave others.
  std::string q = d.put("Q.INI", old);
  ASSERT_EQ(std::system(("setfacl -b " + q + " && chmod 600 " + q).c_str()), 0);
  const std::string none = shell("getfacl -c " + q);
  ASSERT_EQ(none.find("user:nobody"), std::string::npos) << none;
  p = inplace("tintlist-m8", {"-i", q});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(shell("getfacl -c " + q), none);
  EXPECT_EQ(getxattr(q.c_str(), "system.posix_acl_access", nullptr, 0), -1);
}

// What the tests need of an ordinary user: root, to become one.
#define NEEDS_ROOT()                                                                       \
  do {                                                                                     \
    if (wine) GTEST_SKIP() << "Windows programs know no Unix owners";                      \
    if (!root()) GTEST_SKIP() << "needs root, to run the program as another user (setpriv)"; \
  } while (0)

TEST(InPlace, OwnersAndBitsKeptOrRefused) {
  NEEDS_ROOT();
  const std::string owner = "cannot keep its owner and group ({U}:{G}): Operation not permitted (run "
                            "the program as its owner, or update a copy of the file)";
  struct Case {
    const char* what;
    uid_t uid;
    gid_t gid;
    mode_t mode;
    mode_t folder;       // the folder's mode...
    gid_t foldergroup;   // ...and group
    std::string err;     // behind "tintlist-m8: FILE: "; "": updated
  };
  const Case cases[] = {
      {"setuid, the user's own", 65534, 65534, 04755, 0777, 0, ""},
      {"setgid, the user's own", 65534, 65534, 02755, 0777, 0, ""},
      {"another user's, read and written by all", 0, 0, 0666, 0777, 0, owner},
      {"the user's, of a group the user is not in", 65534, 0, 0664, 0777, 0, owner},
      // The system drops the set-group-ID bit that such a user gives, and
      // says nothing: the new file would lose it.
      {"the user's, setgid, of the folder's group, which the user is not in", 65534, 1234, 02664,
       02777, 1234, "cannot keep its mode 2664: Operation not permitted"},
      // The folder can be searched and written, not read: opened to find
      // names in it only, and its journal not looked for.
      {"the user's own, in a folder the user may not read", 65534, 65534, 0644, 0333, 0, ""},
  };
  for (const Case& c : cases) {
    Folder d;
    ASSERT_EQ(chown(d.path.c_str(), 0, c.foldergroup), 0);
    ASSERT_EQ(chmod(d.path.c_str(), c.folder), 0);
    std::string f = d.put("F.INI", old);
    d.put("F.INI.bak", "an older backup\n");
    ASSERT_EQ(chown(f.c_str(), c.uid, c.gid), 0);
    ASSERT_EQ(chmod(f.c_str(), c.mode), 0);
    Proc p = runbehind(nobody, "tintlist-m8", {"-b", "-i", f}, 0);
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.what;
    EXPECT_EQ(st.st_uid, c.uid) << c.what;
    EXPECT_EQ(st.st_gid, c.gid) << c.what;
    if (!c.err.empty()) {
      std::string err = std::regex_replace(c.err, std::regex("\\{U\\}"), std::to_string(c.uid));
      err = std::regex_replace(err, std::regex("\\{G\\}"), std::to_string(c.gid));
      EXPECT_EQ(p.status, 2) << c.what;
      EXPECT_EQ(p.err, "tintlist-m8: " + f + ": " + err + "\n") << c.what;
      EXPECT_EQ(readfile(f), old) << c.what;
      EXPECT_EQ(readfile(f + ".bak"), "an older backup\n") << c.what;
    } else {
      EXPECT_EQ(p.status, 0) << c.what << ": " << p.err;
      EXPECT_EQ(p.err, "") << c.what;
      EXPECT_EQ(readfile(f), merged("tintlist-m8", old)) << c.what;
      EXPECT_EQ(readfile(f + ".bak"), old) << c.what;
    }
    EXPECT_EQ(d.names(), (std::set<std::string>{"F.INI", "F.INI.bak"})) << c.what;
  }
}

// A FILE directly in the root folder, as in a system of its own: a copy of
// the program, run in a folder made the root (chroot).
TEST(InPlace, FileInTheRootFolder) {
  NEEDS_ROOT();
#ifdef TINTLIST_SHARED_LIBC
  GTEST_SKIP() << "the program needs its libraries, which the new root lacks";
#endif
  if (std::getenv("TINTLIST_RUNNER")) GTEST_SKIP() << "the emulator is not in the new root";
  Folder d;
  const std::string program = command("tintlist-m8").back();
  ASSERT_EQ(std::system(("cp " + program + " " + d.path + "/tintlist-m8").c_str()), 0);
  d.put("F.INI", old);
  d.put("F.INI.tintlist-m8-a1B2c3.new.tmp", "new\n");
  // The shell starts the copy; the command line behind it goes unused.
  Proc p = runbehind({"sh", "-c", "exec chroot \"$1\" /tintlist-m8 -b -i /F.INI", "sh", d.path},
                     "tintlist-m8", {}, 0);
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.err, "tintlist-m8: /F.INI: removed /F.INI.tintlist-m8-a1B2c3.new.tmp, a temporary "
                   "file left by a run that was stopped\n");
  EXPECT_EQ(readfile(d.path + "/F.INI"), merged("tintlist-m8", old));
  EXPECT_EQ(readfile(d.path + "/F.INI.bak"), old);
  EXPECT_EQ(d.names(), (std::set<std::string>{"F.INI", "F.INI.bak", "tintlist-m8"}));
}

// A sticky folder such as /tmp: another user's file there cannot be
// replaced, and the older backup stays.
TEST(InPlace, StickyFolderKeepsTheOlderBackup) {
  NEEDS_ROOT();
  Folder d;
  ASSERT_EQ(chmod(d.path.c_str(), 01777), 0);
  std::string f = d.put("a.ini", old);
  d.put("a.ini.bak", "an older backup\n");
  ASSERT_EQ(chown(f.c_str(), 1234, 1234), 0);
  ASSERT_EQ(chmod(f.c_str(), 0666), 0);
  Proc p = runbehind(nobody, "tintlist-m8", {"-b", "-i", f}, 0);
  EXPECT_EQ(p.status, 2);
  EXPECT_TRUE(p.err.starts_with("tintlist-m8: " + f + ": cannot keep its owner")) << p.err;
  EXPECT_EQ(readfile(f), old);
  EXPECT_EQ(readfile(f + ".bak"), "an older backup\n");
  EXPECT_EQ(d.names(), (std::set<std::string>{"a.ini", "a.ini.bak"}));
  // Root may replace another user's FILE.bak there, in another user's folder.
  ASSERT_EQ(chown((f + ".bak").c_str(), 1234, 1234), 0);
  ASSERT_EQ(chown(d.path.c_str(), 4321, 4321), 0);
  p = runbehind({}, "tintlist-m8", {"-b", "-i", f}, 0);
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(readfile(f), merged("tintlist-m8", old));
  EXPECT_EQ(readfile(f + ".bak"), old);
}

// What an ordinary user cannot see it cannot keep: the trusted.* extended
// attributes go when such a user updates its own file, and stay when root
// does.
TEST(InPlace, TrustedAttributesKeptByRootAlone) {
  NEEDS_ROOT();
  for (bool asroot : {true, false}) {
    Folder d;
    ASSERT_EQ(chmod(d.path.c_str(), 0777), 0);
    std::string f = d.put("F.INI", old);
    ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
    if (setxattr(f.c_str(), "trusted.note", "root's", 6, 0) != 0)
      GTEST_SKIP() << "the file system takes no trusted.* attributes";
    Proc p = runbehind(asroot ? std::vector<std::string>{} : nobody, "tintlist-m8", {"-i", f}, 0);
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(readfile(f), merged("tintlist-m8", old));
    char note[16] = {};
    EXPECT_EQ(getxattr(f.c_str(), "trusted.note", note, sizeof note), asroot ? 6 : -1)
        << (asroot ? "root" : "the owner");
  }
}

// No file stays open past its turn: many files under a low limit of open
// files.
TEST(InPlace, ManyFilesUnderALowLimitOfOpenFiles) {
  Folder d;
  std::vector<std::string> args = {"-b", "-i"};
  for (int i = 0; i < 300; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "F%d.INI", i);
    args.push_back(d.put(name, old));
  }
  Proc p = runbehind({"sh", "-c", "ulimit -n 64 && exec \"$@\"", "sh"}, "tintlist-m8", args, 0);
  EXPECT_EQ(p.status, 0) << p.err.substr(0, 400);
  EXPECT_EQ(p.err, "");
  for (std::size_t i = 2; i < args.size(); i += 37) {
    const std::string& f = args[i];
    EXPECT_EQ(readfile(f), merged("tintlist-m8", old)) << f;
    EXPECT_EQ(readfile(f + ".bak"), old) << f;
  }
  EXPECT_EQ(d.names().size(), 600u);
}

// A standard error whose reader is gone drops the messages, and the run
// goes on: each file updated, the status the run's own, nothing left.
TEST(InPlace, ClosedStandardErrorEndsNothing) {
  if (wine) GTEST_SKIP() << "the signal of a broken pipe is Unix's";
  const std::string infront = "[AS74]\nOLD=1\n" + old;
  struct Case {
    const char* what;
    std::string shell;  // runs the program as "$@"
    std::vector<std::string> texts;
    std::vector<std::string> args;
    bool hardlink;      // the first file has a second name
  };
  const Case cases[] = {
      {"-v over three files, 2>&1 | head -c1", "set -o pipefail; \"$@\" 2>&1 | head -c1 >/dev/null",
       {old, old, old}, {"-v"}, false},
      // The reader is gone before the program starts.
      {"a warning while the new file is there", "exec 2> >(:); sleep 0.2; exec \"$@\"", {infront},
       {}, false},
      {"the warning of a hard link, with -b", "exec 2> >(:); sleep 0.2; exec \"$@\"", {old}, {"-b"},
       true},
  };
  for (const Case& c : cases) {
    Folder d;
    std::vector<std::string> args = c.args;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < c.texts.size(); i++) {
      files.push_back(d.put("F" + std::to_string(i) + ".INI", c.texts[i]));
      args.push_back("-i");
      args.push_back(files.back());
    }
    if (c.hardlink) {
      ASSERT_EQ(link(files[0].c_str(), (d.path + "/OTHER.INI").c_str()), 0);
    }
    std::set<std::string> names = d.names();
    if (c.args == std::vector<std::string>{"-b"}) names.insert("F0.INI.bak");
    Proc p = runbehind({"bash", "-c", c.shell, "bash"}, "tintlist-m8", args, 0);
    EXPECT_EQ(p.status, 0) << c.what;
    for (std::size_t i = 0; i < files.size(); i++)
      EXPECT_EQ(readfile(files[i]), merged("tintlist-m8", c.texts[i])) << c.what;
    if (c.hardlink) {
      EXPECT_EQ(readfile(files[0] + ".bak"), old) << c.what;
    }
    EXPECT_EQ(d.names(), names) << c.what;
  }
}

// Another program's lock is waited for, and said after a second; --check
// shares the lock with others that only read.
TEST(InPlace, LockHeldByAnotherProgram) {
  if (wine) GTEST_SKIP() << "Wine's locks are its own";
  struct Case {
    const char* what;
    int lock;         // held by the test...
    int ms;           // ...at most so long
    std::vector<std::string> args;
    bool waits;
    bool says;        // that it waits
  };
  const Case cases[] = {
      {"an update, the lock held", LOCK_EX, 1500, {}, true, true},
      {"--check, the lock held", LOCK_EX, 1500, {"--check"}, true, true},
      {"--check, the lock shared", LOCK_SH, 1500, {"--check"}, false, false},
      // Less than a second: waited for without a word.
      {"an update, the lock held a moment", LOCK_EX, 200, {}, true, false},
  };
  for (const Case& c : cases) {
    Folder d;
    std::string f = d.put("F.INI", old);
    int fd = open(f.c_str(), O_RDONLY);
    ASSERT_EQ(flock(fd, c.lock), 0);
    std::vector<std::string> args = c.args;
    args.push_back("-i");
    args.push_back(f);
    // Let go of after a while in any case, so that a run that waits when it
    // should not still ends; whether it ended before is looked at meanwhile.
    bool endedbefore = false;
    Proc p = runbehind({}, "tintlist-m8", args, 0, kCapture, [&](int pid) {
      for (int i = 0; i < c.ms / 10 && !endedbefore; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        siginfo_t info = {};
        endedbefore = waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
      }
      flock(fd, LOCK_UN);
    });
    close(fd);
    EXPECT_EQ(p.status, c.args.empty() ? 0 : 1) << c.what << ": " << p.err;
    EXPECT_EQ(p.err, c.says ? errline("tintlist-m8: waiting for another program that is updating " + f) : "")
        << c.what;
    EXPECT_EQ(endedbefore, !c.waits) << c.what;
    EXPECT_EQ(readfile(f), c.args.empty() ? merged("tintlist-m8", old) : old) << c.what;
  }
}

TEST(InPlace, UpToDateNeedsNoRoom) {
  if (wine) GTEST_SKIP() << "Wine's prefix is root's, and it writes files of its own";
  Folder d;
  std::string f = d.put("F.INI", merged("tintlist-m8", old));
  // A read-only folder, for an ordinary user; and no room at all: the
  // limit of the file size is 0, with the default action of its signal.
  ASSERT_EQ(chmod(d.path.c_str(), 0555), 0);
  std::vector<std::vector<std::string>> fronts = {{"sh", "-c", "ulimit -f 0 && exec \"$@\"", "sh"}};
  if (root()) fronts.push_back(nobody);
  for (const auto& front : fronts) {
    Proc p = runbehind(front, "tintlist-m8", {"-b", "-i", f}, 0);
    EXPECT_EQ(p.status, 0) << front[0] << ": " << p.err;
    EXPECT_EQ(p.err, "") << front[0];
    EXPECT_EQ(d.names(), std::set<std::string>{"F.INI"}) << front[0];
  }
}

TEST(InPlace, FileSizeLimitWithTheDefaultSignal) {
  if (wine) GTEST_SKIP() << "the signal goes to Wine, not to the Windows program";
  const std::string before = bigfile();
  Folder d;
  std::string f = d.put("F.INI", before);
  const std::vector<std::string> limit = {"sh", "-c", "ulimit -f 2048 && exec \"$@\"", "sh"};
  Proc p = runbehind(limit, "tintlist-m8", {"-b", "-i", f}, 0);
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.err, "tintlist-m8: " + f + ": cannot write the new file: File too large\n");
  EXPECT_EQ(readfile(f), before);
  EXPECT_EQ(d.names(), std::set<std::string>{"F.INI"});
  // As a filter too: a message, not a death by signal.
  std::string out = d.path + "/OUT.INI";
  int in = open(f.c_str(), O_RDONLY);
  int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  p = runbehind(limit, "tintlist-m8", {}, in, o);
  close(in);
  close(o);
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.err, "tintlist-m8: standard output: File too large\n");
}

TEST(InPlace, IgnoredSignalStaysIgnored) {
  if (wine) GTEST_SKIP() << "Wine does not hand these signals to a Windows program";
  const std::string before = bigfile() + bigfile();
  Folder d;
  std::string f = d.put("F.INI", before);
  const std::vector<std::string> ignoring = {"sh", "-c", "trap '' TERM && exec \"$@\"", "sh"};
  Proc p = runbehind(ignoring, "tintlist-m8", {"-i", f}, 0, kCapture, [&](int pid) {
    for (int i = 0; i < 20000 && d.names().size() < 2; i++)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    kill(pid, SIGTERM);
  });
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(readfile(f), merged("tintlist-m8", before));
  EXPECT_EQ(d.names(), std::set<std::string>{"F.INI"});
}

// Another program's edits during a run: never lost with status 0.
TEST(InPlace, TwoProgramsAtOnceBothMerge) {
  const std::string before = bigfile();
  const std::string m16then8 = merged("tintlist-m8", merged("tintlist-m16", before));
  const std::string m8then16 = merged("tintlist-m16", merged("tintlist-m8", before));
  for (int i = 0; i < 4; i++) {
    Folder d;
    std::string f = d.put("F.INI", before);
    Proc second;
    Proc first = runbehind({}, "tintlist-m16", {"-i", f}, 0, kCapture, [&](int) {
      second = inplace("tintlist-m8", {"-i", f});
    });
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.status, 0) << second.err;
    std::string now = readfile(f);
    EXPECT_TRUE(now == m16then8 || now == m8then16) << "round " << i << ": " << now.size();
    EXPECT_EQ(d.names(), std::set<std::string>{"F.INI"});
  }
}

TEST(InPlace, KilledBackupRunsLeaveOldOrNew) {
  if (wine) GTEST_SKIP() << twosteps;
  const std::string previous = "an older backup\n";
  const std::string before = bigfile();
  const std::string after = merged("tintlist-m8", before);
  Folder d;
  std::string f = d.put("F.INI", before);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(inplace("tintlist-m8", {"-b", "-i", f}).status, 0);
  auto whole = std::chrono::steady_clock::now() - t0;
  for (int i = 0; i < 30; i++) {
    d.put("F.INI", before);
    d.put("F.INI.bak", previous);
    runbehind({}, "tintlist-m8", {"-b", "-i", f}, 0, kCapture, [&](int pid) {
      std::this_thread::sleep_for(whole * i / 24);
      kill(pid, SIGKILL);
    });
    std::string now = readfile(f), bak = readfile(f + ".bak");
    EXPECT_TRUE(now == before || now == after) << i << "/24: " << now.size() << " bytes";
    EXPECT_TRUE(bak == previous || bak == before) << i << "/24: backup of " << bak.size();
    // The backup is the old text only once the file is new.
    if (now == before) {
      EXPECT_EQ(bak, previous) << i << "/24";
    }
    for (const std::string& n : d.names())
      if (n != "F.INI" && n != "F.INI.bak") {
        EXPECT_TRUE(n.ends_with(".tmp")) << n;
        unlink((d.path + "/" + n).c_str());
      }
  }
}

TEST(InPlace, CtrlZWithTextBehindIt) {
  const std::string stray = "[EXTENSIONS]\nASM=AS77\n\n[Editor]\nNote=see \x1a here\n[Tools]\nLots=1\n";
  const std::string tail = "[EXTENSIONS]\nASM=AS77\n\x1a\x1a\x1a";
  Folder d;
  std::string f = d.put("Z.INI", stray);
  Proc p = inplace("tintlist-m8", {"-i", f});
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.err, errline("tintlist-m8: " + f + ": the Ctrl-Z at offset 41 ends its text, and "
                           "more follows it; the file was left as it was"));
  EXPECT_EQ(readfile(f), stray);
  // The filter writes what it read, and says what it did not.
  p = runwith("tintlist-m8", stray);
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, merged("tintlist-m8", stray.substr(0, 41)));
  EXPECT_EQ(p.err, errline("tintlist-m8: standard input: the Ctrl-Z at offset 41 ended the "
                           "input; what follows it was not read"));
  // Through a pipe, where it is read in pieces.
  std::string piped;
  p = runpiped("tintlist-m8", {}, kFeed, [&](int fd) { (void)!write(fd, stray.data(), stray.size()); },
               [&](std::string_view s) { piped += s; });
  EXPECT_EQ(piped, merged("tintlist-m8", stray.substr(0, 41)));
  EXPECT_EQ(p.err, errline("tintlist-m8: standard input: the Ctrl-Z at offset 41 ended the "
                           "input; what follows it was not read"));
  // A mark at offset 0 that hides the [EXTENSIONS] line is named.
  std::string e = d.put("E.INI", "\x1a" + old);
  p = inplace("tintlist-m8", {"-i", e});
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.err, errline("tintlist-m8: " + e + ": no [EXTENSIONS] line in front of the Ctrl-Z at "
                           "offset 0, which ends its text, and more follows it; the file was left "
                           "as it was"));
  EXPECT_EQ(readfile(e), "\x1a" + old);
  unlink(e.c_str());
  // Only further marks behind it: merged without a word.
  std::string g = d.put("T.INI", tail);
  p = inplace("tintlist-m8", {"-i", g});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(readfile(g), merged("tintlist-m8", tail));
  EXPECT_EQ(runwith("tintlist-m8", tail).err, "");
  EXPECT_EQ(d.names(), (std::set<std::string>{"T.INI", "Z.INI"}));
  // A mark behind the first window: its offset is the file's.
  const std::string big = bigfile();
  std::string b = d.put("B.INI", big + "\x1a\x1a");
  p = inplace("tintlist-m8", {"-i", b});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(readfile(b), merged("tintlist-m8", big));
  p = inplace("tintlist-m8", {"-i", d.put("B.INI", big + "\x1a\nmore\n")});
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.err, errline("tintlist-m8: " + b + ": the Ctrl-Z at offset " + std::to_string(big.size()) +
                           " ends its text, and more follows it; the file was left as it was"));
  if (wine) return;
  // Standard input that begins inside its file: the offset is the input's,
  // what follows the mark is looked at in the file, and the file is left
  // read up to the mark, as by any filter, however far the run looked.
  const std::vector<std::string> skipline = {"sh", "-c", "read -r x; exec \"$@\"", "sh"};
  const std::string line = "a line read by the shell\n";
  for (const std::string& rest : {stray, tail, big + "\x1a" + "after\n"}) {
    TempFile t(line + rest);
    int fd = open(t.path.c_str(), O_RDONLY);
    p = runbehind(skipline, "tintlist-m8", {}, fd);
    const std::size_t z = rest.find('\x1a');
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), off_t(line.size() + z)) << rest.size();
    close(fd);
    EXPECT_EQ(p.status, 0);
    EXPECT_TRUE(p.out == merged("tintlist-m8", rest.substr(0, z))) << rest.size();
    EXPECT_EQ(p.err, rest == tail ? "" : errline("tintlist-m8: standard input: the Ctrl-Z at offset " +
                                                 std::to_string(z) + " ended the input; what follows "
                                                 "it was not read")) << rest.size();
  }
  // Through a pipe: further marks alone are no text; text behind a mark
  // that ended a read is found in what has come since; a writer that holds
  // the pipe open and sends nothing more is not waited for.
  p = runpiped("tintlist-m8", {}, kFeed, [&](int fd) { (void)!write(fd, tail.data(), tail.size()); },
               [](std::string_view) {});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.err, "");
  const std::string first = "[EXTENSIONS]\n" + std::string(65536 - 14, 'p') + "\x1a";  // one read
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_GE(fcntl(fds[1], F_SETPIPE_SZ, 1 << 20), 1 << 17);
  const std::string sent = first + "more\n";
  ASSERT_EQ(write(fds[1], sent.data(), sent.size()), ssize_t(sent.size()));
  close(fds[1]);
  p = runfds("tintlist-m8", {}, fds[0]);
  close(fds[0]);
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.err, errline("tintlist-m8: standard input: the Ctrl-Z at offset 65535 ended the "
                           "input; what follows it was not read"));
  bool waited = false;
  p = runpiped("tintlist-m8", {}, kFeed,
               [&](int fd) {
                 (void)!write(fd, tail.data(), tail.size());
                 // Holds the pipe open until the program has ended (its end of
                 // the pipe closed), or for five seconds.
                 pollfd gone = {fd, 0, 0};
                 waited = poll(&gone, 1, 5000) == 0;
               },
               [](std::string_view) {});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.err, "");
  EXPECT_FALSE(waited) << "the program waited for the writer";
}

TEST(InPlace, LeftoversRemovedAndHardLinksWarned) {
  if (wine) GTEST_SKIP() << "hard links are made here with the Unix call";
  Folder d;
  std::string f = d.put("F.INI", old);
  // A stopped run's two files, before the new text was in place, and a
  // new text alone.
  const std::string mine[] = {"F.INI.tintlist-m8-a1B2c3.new.tmp", "F.INI.tintlist-m8-a1B2c3.old.tmp",
                              "F.INI.tintlist-m8-ZZ99zz.new.tmp"};
  // Not of this program's naming: another program's, another file's
  // (F.INI.bak's too), a random part of other length, another role.
  const std::string others[] = {"F.INI.tintlist-m16-a1B2c3.new.tmp", "G.INI.tintlist-m8-a1B2c3.new.tmp",
                                "F.INI.bak.tintlist-m8-a1B2c3.new.tmp", "F.INI.tintlist-m8-a1B2.new.tmp",
                                "F.INI.tintlist-m8-a1B2c3.tmp", "F.INI.tintlist-m8-a1B2c3.bak.tmp"};
  for (const std::string& n : mine) d.put(n, "left\n");
  for (const std::string& n : others) d.put(n, "left\n");
  std::string g = d.path + "/OTHER.INI";
  ASSERT_EQ(link(f.c_str(), g.c_str()), 0);
  Proc p = inplace("tintlist-m8", {"-i", f});
  EXPECT_EQ(p.status, 0) << p.err;
  std::string said;
  for (const std::string& n : mine)
    said += "tintlist-m8: " + f + ": removed " + d.path + "/" + n + ", a temporary file left by a run that was stopped\n";
  // The order in which a folder lists them is the system's.
  for (const std::string& n : mine)
    EXPECT_NE(p.err.find("removed " + d.path + "/" + n + ","), std::string::npos) << p.err;
  const std::string warning = ": updated; its other name (a hard link) keeps the old text\n";
  EXPECT_EQ(p.err.size(), said.size() + ("tintlist-m8: " + f + warning).size()) << p.err;
  EXPECT_TRUE(p.err.ends_with(warning)) << p.err;
  EXPECT_EQ(readfile(f), merged("tintlist-m8", old));
  EXPECT_EQ(readfile(g), old);
  std::set<std::string> left = {"F.INI", "OTHER.INI"};
  for (const std::string& n : others) left.insert(n);
  EXPECT_EQ(d.names(), left);
  // Three names: the other two counted.
  Folder e;
  std::string h = e.put("H.INI", old);
  ASSERT_EQ(link(h.c_str(), (e.path + "/H2.INI").c_str()), 0);
  ASSERT_EQ(link(h.c_str(), (e.path + "/H3.INI").c_str()), 0);
  p = inplace("tintlist-m8", {"-i", h});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.err, "tintlist-m8: " + h + ": updated; its 2 other names (hard links) keep the old text\n");
  EXPECT_EQ(readfile(e.path + "/H3.INI"), old);
}

// What can be known before FILE is replaced is known before: a FILE.bak
// that could not take the old text refuses the update, and nothing changes.
TEST(InPlace, BackupThatCannotBeMadeRefusesBeforeReplacing) {
  const std::string previous = "an older backup\n";
  const std::string longname = std::string(248, 'L') + ".INI";  // 252 bytes: FILE.bak is 256
  struct Case {
    const char* what;
    std::string name;                                 // FILE's
    std::function<void(const std::string& f)> setup;  // makes FILE.bak
    bool asnobody;                                    // run as another user than FILE.bak's
    std::string err;  // behind "tintlist-m8: FILE: cannot make the backup file FILE.bak: "
    bool unix;        // only where the programs are Unix programs
  };
  Folder elsewhere;
  auto folder = [](const std::string& f) { ASSERT_EQ(mkdir((f + ".bak").c_str(), 0755), 0); };
  auto older = [&](const std::string& f) {
    std::ofstream(f + ".bak", std::ios::binary) << previous;
  };
  auto flag = [&](const char* attr) {
    return [=](const std::string& f) {
      older(f);
      ASSERT_EQ(std::system(("chattr " + std::string(attr) + " " + f + ".bak").c_str()), 0);
    };
  };
  const Case cases[] = {
      {"FILE.bak a folder", "F.INI", folder, false, wine ? "it is a folder" : "Is a directory", false},
      // The system's words, which Wine words its own way.
      {"a name too long for FILE.bak", longname, older, false, wine ? "" : "File name too long", false},
      {"FILE a symbolic link to FILE.bak", "F.INI",
       [&](const std::string& f) {
         ASSERT_EQ(rename(f.c_str(), (f + ".bak").c_str()), 0);
         ASSERT_EQ(symlink("F.INI.bak", f.c_str()), 0);
       },
       false, "it is the file itself, under another name", true},
      {"FILE.bak a hard link of FILE", "F.INI",
       [&](const std::string& f) { ASSERT_EQ(link(f.c_str(), (f + ".bak").c_str()), 0); }, false,
       "it is the file itself, under another name", true},
      {"another user's FILE.bak in a sticky folder", "F.INI",
       [&](const std::string& f) {
         older(f);
         ASSERT_EQ(chown((f + ".bak").c_str(), 1234, 1234), 0);
         ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
         ASSERT_EQ(chmod(f.substr(0, f.rfind('/')).c_str(), 01777), 0);
       },
       true, "it is another user's, in a folder where only its owner may replace it", true},
      {"FILE.bak immutable", "F.INI", flag("+i"), false, "it is immutable or append-only (chattr)", true},
      {"FILE.bak append-only", "F.INI", flag("+a"), false, "it is immutable or append-only (chattr)", true},
      // Where names can be added, but none replaced: FILE.bak's folder,
      // which a symbolic link FILE stands in, its target elsewhere.
      {"the link's folder append-only", "F.INI",
       [&](const std::string& f) {
         older(f);
         ASSERT_EQ(rename(f.c_str(), (elsewhere.path + "/F.INI").c_str()), 0);
         ASSERT_EQ(symlink((elsewhere.path + "/F.INI").c_str(), f.c_str()), 0);
         ASSERT_EQ(std::system(("chattr +a " + f.substr(0, f.rfind('/'))).c_str()), 0);
       },
       false, "its folder is immutable or append-only", true},
  };
  for (const Case& c : cases) {
    if ((c.unix || c.asnobody) && wine) continue;
    // chattr needs root.
    if ((c.asnobody || c.err.find("immutable") != std::string::npos) && !root()) continue;
    Folder d;
    std::string f = d.put(c.name, old);
    c.setup(f);
    const std::set<std::string> names = d.names();
    const std::string bak = readfile(f + ".bak");
    Proc p = runbehind(c.asnobody ? nobody : std::vector<std::string>{}, "tintlist-m8", {"-b", "-i", f}, 0);
    std::system(("chattr -i -a " + f + ".bak " + d.path + " 2>/dev/null").c_str());
    EXPECT_EQ(p.status, 2) << c.what;
    const std::string said = "tintlist-m8: " + f + ": cannot make the backup file " + f + ".bak: " + c.err;
    if (c.err.empty())
      EXPECT_TRUE(p.err.starts_with(said)) << c.what << ": " << p.err;
    else
      EXPECT_EQ(p.err, errline(said)) << c.what;
    EXPECT_EQ(readfile(f), old) << c.what;
    EXPECT_EQ(readfile(f + ".bak"), bak) << c.what;
    EXPECT_EQ(d.names(), names) << c.what;
  }
  // Without -b the long name is updated: its temporary file's name is cut.
  Folder d;
  std::string f = d.put(longname, old);
  Proc p = inplace("tintlist-m8", {"-i", f});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(readfile(f), merged("tintlist-m8", old));
  EXPECT_EQ(d.names(), std::set<std::string>{longname});
}

// The journal of a run that was stopped, found by the next run under the
// lock: new text removed; old text removed while its new text is still
// there, and made FILE.bak once it is not; --check tells and changes
// nothing. Names of other files, however alike, are never taken.
TEST(InPlace, JournalOfAStoppedRun) {
  struct Case {
    const char* what;
    std::string file;                         // FILE
    std::vector<std::string> left;            // files left beside it, the old text in .old.tmp
    std::vector<std::string> linked;          // left as second names of FILE itself
    std::vector<std::string> args;
    int status;
    std::vector<std::string> err;             // lines behind "tintlist-m8: FILE: "; {B} FILE.bak
    std::string bak;                          // FILE.bak afterwards ("": none; "folder": one)
    std::vector<std::string> stays;           // of `left`, what is still there
  };
  const std::string N = "F.INI.tintlist-m8-a1B2c3.new.tmp", O = "F.INI.tintlist-m8-a1B2c3.old.tmp";
  const std::string O2 = "F.INI.tintlist-m8-Zz9Yx8.old.tmp";
  const Case cases[] = {
      {"new text alone", "F.INI", {N}, {}, {}, 0,
       {"removed " + N + ", a temporary file left by a run that was stopped"}, "", {}},
      {"new and old text: the file not yet replaced", "F.INI", {N, O}, {}, {}, 0,
       {"removed " + O + ", a temporary file left by a run that was stopped",
        "removed " + N + ", a temporary file left by a run that was stopped"}, "", {}},
      {"old text alone: the file replaced", "F.INI", {O2}, {}, {}, 0,
       {"a run that was stopped had updated it; its old text " + O2 + " became {B}"}, "old", {}},
      {"old text alone, with -b", "F.INI", {O2}, {}, {"-b"}, 0,
       {"a run that was stopped had updated it; its old text " + O2 + " became {B}"}, "this", {}},
      {"--check", "F.INI", {N, O2}, {}, {"--check"}, 1,
       {"found " + O2 + ", the old text of a run that was stopped after it had updated the file; "
        "an update makes it {B}",
        "found " + N + ", a temporary file left by a run that was stopped; an update removes it"},
       "", {N, O2}},
      {"FILE.bak's own journal", "F.INI",
       {"F.INI.bak.tintlist-m8-a1B2c3.new.tmp", "F.INI.bak.tintlist-m8-a1B2c3.old.tmp"}, {}, {}, 0, {}, "",
       {"F.INI.bak.tintlist-m8-a1B2c3.new.tmp", "F.INI.bak.tintlist-m8-a1B2c3.old.tmp"}},
      // Its old text a second name of FILE: FILE was not replaced.
      {"old text alone, a second name of FILE", "F.INI", {}, {O2}, {}, 0,
       {"removed " + O2 + ", a temporary file left by a run that was stopped"}, "", {}},
      {"old text alone, a folder in the way of FILE.bak", "F.INI", {O2}, {}, {}, 2,
       {"cannot make " + O2 + ", the old text of a run that was stopped, {B}: Is a directory"},
       "folder", {O2}},
  };
  for (const Case& c : cases) {
    // The system's words, which Wine words its own way; and under Wine a
    // name of FILE removed stays counted while FILE is open.
    if (wine && (c.bak == "folder" || !c.linked.empty())) continue;
    Folder d;
    std::string f = d.put(c.file, old);
    // The folder's order is the system's: the lines are compared as a set.
    for (const std::string& n : c.left) d.put(n, n.ends_with(".old.tmp") ? "the old text\n" : "new\n");
    for (const std::string& n : c.linked) ASSERT_EQ(link(f.c_str(), (d.path + "/" + n).c_str()), 0);
    if (c.bak == "folder") {
      ASSERT_EQ(mkdir((f + ".bak").c_str(), 0755), 0);
    }
    std::vector<std::string> args = c.args;
    args.push_back("-i");
    args.push_back(f);
    Proc p = inplace("tintlist-m8", args);
    EXPECT_EQ(p.status, c.status) << c.what << ": " << p.err;
    std::multiset<std::string> want, got;
    for (std::string line : c.err) {
      line = std::regex_replace(line, std::regex("\\{B\\}"), f + ".bak");
      for (const std::string& n : c.left)
        if (std::size_t at = line.find(" " + n); at != std::string::npos) line.replace(at + 1, 0, d.path + "/");
      for (const std::string& n : c.linked)
        if (std::size_t at = line.find(" " + n); at != std::string::npos) line.replace(at + 1, 0, d.path + "/");
      want.insert(errline("tintlist-m8: " + f + ": " + line));
    }
    // On Windows the new text's folder is named as the system's final path
    // names it: Z:\tmp\... under Wine.
    std::string windows = "Z:" + d.path + "\\";
    std::replace(windows.begin(), windows.end(), '/', '\\');
    for (std::size_t at = 0, nl; (nl = p.err.find('\n', at)) != std::string::npos; at = nl + 1) {
      std::string line = p.err.substr(at, nl + 1 - at);
      if (std::size_t w = line.find(windows); wine && w != std::string::npos)
        line.replace(w, windows.size(), d.path + "/");
      got.insert(line);
    }
    EXPECT_EQ(got, want) << c.what;
    std::set<std::string> names = {c.file};
    for (const std::string& n : c.stays) names.insert(n);
    if (!c.bak.empty()) names.insert(c.file + ".bak");
    EXPECT_EQ(d.names(), names) << c.what;
    if (c.bak == "old") {
      EXPECT_EQ(readfile(f + ".bak"), "the old text\n") << c.what;
    }
    if (c.bak == "this") {
      EXPECT_EQ(readfile(f + ".bak"), old) << c.what;
    }
    EXPECT_EQ(readfile(f), c.status == 0 ? merged("tintlist-m8", old) : old) << c.what;
  }
}

// Removes folder `name` in `at` with all in it.
void removeall(int at, const char* name) {
  int fd = openat(at, name, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  if (DIR* dir = fdopendir(fd)) {
    while (dirent* e = readdir(dir)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      if (unlinkat(fd, e->d_name, 0) != 0) removeall(fd, e->d_name);
    }
    closedir(dir);
  }
  unlinkat(at, name, AT_REMOVEDIR);
}

TEST(InPlace, RelativePathDeeperThanPathMax) {
  if (wine) GTEST_SKIP() << "Wine's paths are bounded by its own limits";
  Folder d;
  const std::string part(200, 'd');
  int here = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(here, 0);
  ASSERT_EQ(chdir(d.path.c_str()), 0);
  for (int i = 0; i < 24; i++) {
    ASSERT_EQ(mkdir(part.c_str(), 0755), 0);
    ASSERT_EQ(chdir(part.c_str()), 0);
  }
  char* cwd = getcwd(nullptr, 0);
  EXPECT_TRUE(!cwd || std::strlen(cwd) > PATH_MAX) << "the folder is not deeper than PATH_MAX";
  free(cwd);
  {
    std::ofstream("sub.ini", std::ios::binary) << old;
  }
  Proc p = inplace("tintlist-m8", {"-b", "-i", "sub.ini"});
  std::string now = readfile("sub.ini"), bak = readfile("sub.ini.bak");
  ASSERT_EQ(fchdir(here), 0);
  close(here);
  removeall(AT_FDCWD, (d.path + "/" + part).c_str());
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(now, merged("tintlist-m8", old));
  EXPECT_EQ(bak, old);
}

// A link into another file system (/dev/shm, a tmpfs): the old text cannot
// be a second name of FILE beside the link, and is copied there, keeping
// FILE's mode; where that folder takes no new file, nothing changes.
TEST(InPlace, BackupOfALinkIntoAnotherFileSystem) {
  if (wine) GTEST_SKIP() << "hard links and file systems are the Unix programs'";
  char tmpl[] = "/dev/shm/tintlist-inplace-XXXXXX";
  struct stat shm, here;
  Folder links;
  if (!mkdtemp(tmpl)) GTEST_SKIP() << "no /dev/shm";
  const std::string other = tmpl;
  const std::string target = other + "/REAL.INI", link = links.path + "/F.INI";
  // Removed with what is left in it, however the test ends.
  struct Gone {
    const std::string& folder;
    ~Gone() {
      if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
          if (e->d_name[0] != '.') unlink((folder + "/" + e->d_name).c_str());
        closedir(dir);
      }
      rmdir(folder.c_str());
    }
  } gone{other};
  if (stat(other.c_str(), &shm) != 0 || stat(links.path.c_str(), &here) != 0 || shm.st_dev == here.st_dev)
    GTEST_SKIP() << "/dev/shm is on the file system of /tmp";
  struct Case {
    const char* what;
    bool asnobody;  // as an ordinary user, the link's folder read-only
    std::string err;
  };
  const Case cases[] = {
      {"copied", false, ""},
      {"in a folder that takes no new file", true,
       "tintlist-m8: " + link + ": cannot create the backup file in folder " + links.path +
           ": Permission denied\n"},
  };
  for (const Case& c : cases) {
    if (c.asnobody && !root()) continue;
    std::ofstream(target, std::ios::binary | std::ios::trunc) << old;
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(chown(target.c_str(), c.asnobody ? 65534 : 0, c.asnobody ? 65534 : 0), 0);
    ASSERT_EQ(chmod(other.c_str(), c.asnobody ? 0777 : 0755), 0);
    unlink(link.c_str());
    unlink((link + ".bak").c_str());
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(chmod(links.path.c_str(), c.asnobody ? 0555 : 0755), 0);
    Proc p = runbehind(c.asnobody ? nobody : std::vector<std::string>{}, "tintlist-m8", {"-b", "-i", link}, 0);
    chmod(links.path.c_str(), 0755);
    EXPECT_EQ(p.status, c.err.empty() ? 0 : 2) << c.what << ": " << p.err;
    EXPECT_EQ(p.err, c.err) << c.what;
    EXPECT_EQ(readfile(target), c.err.empty() ? merged("tintlist-m8", old) : old) << c.what;
    if (c.err.empty()) {
      EXPECT_EQ(readfile(link + ".bak"), old) << c.what;
      struct stat st;
      ASSERT_EQ(lstat((link + ".bak").c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
      EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what;
      EXPECT_EQ(links.names(), (std::set<std::string>{"F.INI", "F.INI.bak"})) << c.what;
    } else {
      EXPECT_EQ(links.names(), std::set<std::string>{"F.INI"}) << c.what;
    }
    std::set<std::string> there;
    if (DIR* dir = opendir(other.c_str())) {
      while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.') there.insert(e->d_name);
      closedir(dir);
    }
    EXPECT_EQ(there, std::set<std::string>{"REAL.INI"}) << c.what;
  }
}

TEST(InPlace, MessageNamesTheFolderThatRefused) {
  NEEDS_ROOT();
  Folder links, targets;
  std::string target = targets.put("REAL.INI", old);
  ASSERT_EQ(chmod(target.c_str(), 0666), 0);
  ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
  std::string link = links.path + "/F.INI";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(chmod(links.path.c_str(), 0777), 0);
  ASSERT_EQ(chmod(targets.path.c_str(), 0555), 0);
  Proc p = runbehind(nobody, "tintlist-m8", {"-i", link}, 0);
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.err, "tintlist-m8: " + link + ": cannot create the new file in folder " +
                       targets.path + ": Permission denied\n");
  EXPECT_EQ(readfile(target), old);
}

}  // namespace
