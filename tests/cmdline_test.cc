// The command lines of the programs as processes: what goes to
// standard output and to standard error, and the status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "folder.h"
#include "lines.h"
#include "process.h"
#include "programs.h"

namespace {

std::string usagetext(const Program& p) {
  std::string n = p.name;
  std::string var;
  for (const ProcessorVariant& v : p.profile->variants)
    var += (var.empty() ? " [" : "|") + std::string(v.argument);
  if (!var.empty()) var += "]";
  const std::string any = var.empty() ? "" : " [VARIANT]";
  return errline("Usage: " + n + var + " [--remove] [-b] [-v] -i FILE ...") +
         errline("       " + n + any + " [--remove] [-v] [<VELDRIMA.INI] [-o FILE | >file]") +
         errline("       " + n + any + " [--remove] --check [-v] [-i FILE ...]") +
         errline("       " + n + any + " [--remove] --diff [-v] [-o FILE] [-i FILE ...]") +
         errline("       " + n + " -h | --help | --version");
}

TEST(CommandLine, EveryOptionAndBadArgument) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // standard output begins with this ("": is empty)
    const char* err;  // the line in front of the usage text; null: no usage text
    const char* varerr = nullptr;  // that line of a program with variants, where it differs
  };
  const Case cases[] = {
      {{"--help"}, 0, "{P} writes the sections", nullptr},
      {{"-h"}, 0, "{P} writes the sections", nullptr},
      {{"--version"}, 0, "{P} " TINTLIST_VERSION "\n", nullptr},
      {{"--bogus"}, 1, "", "{P}: unknown option '--bogus'"},
      {{"-x", "--help"}, 1, "", "{P}: unknown option '-x'"},
      {{"F.INI", "--help"}, 0, "{P} writes the sections", nullptr},
      {{"-i"}, 1, "", "{P}: option '-i' needs a file name"},
      {{"--in-place="}, 1, "", "{P}: option '--in-place' needs a file name"},
      {{"-b"}, 1, "", "{P}: option '-b' needs '-i FILE': use {P} -b -i FILE"},
      {{"--backup", "F.INI"}, 1, "", "{P}: option '-b' needs '-i FILE': use {P} -b -i F.INI"},
      {{"F\nINI", "G"}, 1, "", "{P}: unexpected argument {Q}"},
      {{"x"}, 1, "", "{P}: unexpected argument 'x'", "{P}: unknown {W} 'x'"},
      {{"78c10"}, 1, "", "{P}: unexpected argument '78c10'", "{P}: unknown {W} '78c10'"},
      {{""}, 1, "", "{P}: unexpected argument ''", "{P}: unknown {W} ''"},
      {{"a", "b"}, 1, "", "{P}: unexpected argument 'a'", "{P}: unexpected argument 'b'"},
      // The forms getopt_long takes, with the system's own getopt_long.
      // {F} is the file of standard input, merged into in place; {V} a
      // variant for a program with variants and nothing for the others.
      {{"-bi", "{F}"}, 0, "", nullptr},
      {{"-i{F}"}, 0, "", nullptr},
      {{"--in-place={F}", "{V}"}, 0, "", nullptr},
      {{"--in", "{F}", "--back"}, 0, "", nullptr},
      {{"-i", "{F}", "-i", "{F}"}, 0, "", nullptr},
      {{"--vers"}, 0, "{P} " TINTLIST_VERSION "\n", nullptr},
      {{"--he"}, 0, "{P} writes the sections", nullptr},
      {{"{V}", "--", "--help"}, 1, "", "{P}: unexpected argument '--help'"},
      {{"-x"}, 1, "", "{P}: unknown option '-x'"},
      {{"-bx", "-i", "{F}"}, 1, "", "{P}: unknown option '-x'"},
      {{"--bogus=1"}, 1, "", "{P}: unknown option '--bogus=1'"},
      {{"--help=1"}, 1, "", "{P}: option '--help' takes no argument"},
      {{"-bi"}, 1, "", "{P}: option '-i' needs a file name"},
      {{"--in"}, 1, "", "{P}: option '--in-place' needs a file name"},
      {{"{V}", "{F}"}, 1, "",
       "{P}: unexpected argument '{F}': to update it, use -i FILE; to read it, < FILE"},
      // A program with variants takes it for one.
      {{"{F}"}, 1, "", "{P}: unexpected argument '{F}': to update it, use -i FILE; to read it, < FILE",
       "{P}: unknown {W} '{F}': to update it, use -i FILE; to read it, < FILE"},
  };
  for (const Program& prog : programs) {
    const auto& variants = prog.profile->variants;
    for (const Case& c : cases) {
      // The input would be merged: none of it may be read.
      TempFile f("[EXTENSIONS]\nA=1\n");
      auto fill = [&](std::string s) {
        for (std::size_t at; (at = s.find("{P}")) != std::string::npos;) s.replace(at, 3, prog.name);
        for (std::size_t at; (at = s.find("{W}")) != std::string::npos;)
          s.replace(at, 3, prog.profile->variantlabel);
        for (std::size_t at; (at = s.find("{F}")) != std::string::npos;) s.replace(at, 3, f.path);
        // The first argument that is not an option, where it is the one
        // too many: for a program with variants it is a variant and the
        // second one is unexpected.
        if (std::size_t at = s.find("{Q}"); at != std::string::npos)
          s.replace(at, 3, !variants.empty() ? "'G'" : "'F?INI'");
        return s;
      };
      std::vector<std::string> args;
      for (const std::string& a : c.args)
        if (a != "{V}")
          args.push_back(fill(a));
        else if (!variants.empty())
          args.push_back(std::string(variants.back().argument));
      std::string what = prog.name;
      for (const std::string& a : args) what += " " + a;
      int fd = open(f.path.c_str(), O_RDONLY);
      Proc p = runfds(prog.name, args, fd);
      EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0) << what << ": standard input was read";
      close(fd);
      unlink((f.path + ".bak").c_str());
      EXPECT_EQ(p.status, c.status) << what;
      EXPECT_TRUE(p.out.starts_with(systemtext(fill(c.out)))) << what << ":\n" << p.out;
      if (!*c.out) {
        EXPECT_EQ(p.out, "") << what;
      }
      const char* err = !variants.empty() && c.varerr ? c.varerr : c.err;
      EXPECT_EQ(p.err, err ? errline(fill(err)) + usagetext(prog) : "") << what;
    }
  }
}

// What a command line does, whole: the files before and after a run,
// byte for byte. An option is never taken for a file, the command lines in
// doubt read and write nothing, and with --check status 1 means only that
// a merge would change a file.
TEST(CommandLine, DoesOnlyWhatWasAsked) {
  const std::string old = "[EXTENSIONS]\nASM=AS10\n";
  struct Case {
    const char* prog;
    std::vector<std::string> args;
    const char* before;  // the files of the folder, each holding `old`
    int status;
    const char* said;   // the first line on standard error begins so, behind "PROG: "; "": none
    bool usage;         // the usage text follows: nothing was read
    const char* after;  // every file of the folder: "NAME=o" holds `old`, "NAME=m" its merge
  };
  const char* m8 = "tintlist-m8";
  const char* pic = "tintlist-pic";
  const Case cases[] = {
      {m8, {"-i", "--check", "F.INI"}, "F.INI", 2,
       "option '-i' needs a file name, not '--check': -i takes the file to update: -i FILE; a file "
       "named '--check' is written ./--check",
       true, "F.INI=o"},
      {m8, {"-i", "-b", "F.INI"}, "F.INI", 1, "option '-i' needs a file name, not '-b': ", true,
       "F.INI=o"},
      {m8, {"-i", "-v", "F.INI"}, "F.INI", 1, "option '-i' needs a file name, not '-v': ", true,
       "F.INI=o"},
      {m8, {"-i.bak", "F.INI"}, "F.INI", 1,
       "option '-i' takes '.bak' for the file to update, and there is no such file: for a backup, "
       "use -b -i FILE",
       true, "F.INI=o"},
      {m8, {"-ib", "F.INI"}, "F.INI", 1, "option '-i' takes 'b' for the file to update", true,
       "F.INI=o"},
      {m8, {"-biX", "F.INI"}, "F.INI", 1, "option '-i' takes 'X' for the file to update", true,
       "F.INI=o"},
      {m8, {"-iF.INI"}, "F.INI", 0, "", false, "F.INI=m"},
      {m8, {"-bvi", "F.INI"}, "F.INI", 0, "F.INI: updated (", false, "F.INI=m F.INI.bak=o"},
      {m8, {"-i", "--", "-x"}, "-x F.INI", 0, "", false, "-x=m F.INI=o"},
      {m8, {"--in-place=-x"}, "-x F.INI", 0, "", false, "-x=m F.INI=o"},
      {m8, {"--check", "F.INI"}, "F.INI", 2,
       "unexpected argument 'F.INI': to update it, use -i FILE; to read it, < FILE", true, "F.INI=o"},
      {m8, {"--check", "--quiet", "-i", "F.INI"}, "F.INI", 2, "unknown option '--quiet'", true,
       "F.INI=o"},
      {m8, {"--check", "-i", "F.INI", "-x"}, "F.INI", 2, "unknown option '-x'", true, "F.INI=o"},
      {m8, {"--check", "-i", "F.INI"}, "F.INI", 1, "", false, "F.INI=o"},
      {m8, {"--check", "-i", "F.INI", "M.INI"}, "F.INI", 2, "M.INI: ", false, "F.INI=o"},
      {m8, {"-b", "F.INI"}, "F.INI", 1, "option '-b' needs '-i FILE': use tintlist-m8 -b -i F.INI",
       true, "F.INI=o"},
      {pic, {"16C84", "16c71", "-i", "P.INI"}, "P.INI", 1,
       "a second PIC variant '16c71': each run serves one; run the program once for each", true,
       "P.INI=o"},
      {pic, {"16C84", "-i", "P.INI", "16c71"}, "P.INI", 1, "a second PIC variant '16c71'", true,
       "P.INI=o"},
      {pic, {"16C84", "16c7l", "-i", "P.INI"}, "P.INI", 1,
       "unexpected argument '16c7l': no file of that name, and the PIC variant is the first argument",
       true, "P.INI=o"},
      {pic, {"--check", "16c84", "-b", "P.INI"}, "P.INI", 2,
       "option '-b' needs '-i FILE': use tintlist-pic 16c84 -b -i P.INI", true, "P.INI=o"},
  };
  for (const Case& c : cases) {
    std::string what = c.prog;
    for (const std::string& a : c.args) what += " " + a;
    Folder d;
    std::istringstream before(c.before);
    for (std::string name; before >> name;) d.put(name, old);
    // Standard input would be merged: a wrong command line reads none of it.
    TempFile in(old);
    int fd = open(in.path.c_str(), O_RDONLY);
    int here = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(chdir(d.path.c_str()), 0);
    Proc p = runfds(c.prog, c.args, fd);
    ASSERT_EQ(fchdir(here), 0);
    close(here);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0) << what << ": standard input was read";
    close(fd);
    EXPECT_EQ(p.status, c.status) << what << "\n" << p.err;
    EXPECT_EQ(p.out, "") << what;
    const std::string first = p.err.substr(0, p.err.find('\n') + 1);
    if (*c.said) {
      EXPECT_TRUE(first.starts_with(std::string(c.prog) + ": " + c.said)) << what << "\n" << p.err;
    } else {
      EXPECT_EQ(p.err, "") << what;
    }
    std::string usage = usagetext(program(c.prog));
    EXPECT_EQ(p.err == first + usage, c.usage) << what << "\n" << p.err;
    const std::string merged = runwith(c.prog, old).out;
    std::istringstream after(c.after);
    std::set<std::string> names;
    for (std::string entry; after >> entry;) {
      std::string name = entry.substr(0, entry.size() - 2);
      names.insert(name);
      EXPECT_EQ(readfile(d.path + "/" + name), entry.ends_with("=m") ? merged : old) << what << ": " << name;
    }
    EXPECT_EQ(d.names(), names) << what;
  }
}

TEST(CommandLine, HelpTellsBothModes) {
  for (const Program& prog : programs) {
    Proc p = runwith(prog.name, "", {"--help"});
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.out, systemtext(lftext(p.out))) << "a line end that is not the system's";
    p.out = lftext(p.out);
    const std::string n = prog.name;
    const auto& variants = prog.profile->variants;
    // The examples name the last variant.
    const std::string arg = variants.empty() ? "" : " " + std::string(variants.back().argument);
    for (std::string part : std::vector<std::string>{"\n  -i FILE, --in-place FILE, --in-place=FILE\n", "\n  -b, --backup ",
                             "\n  --version ", "\n  --check        write nothing: tell by the exit status ",
                             "\n  -v, --verbose  tell on standard error",
                             "\n  a wrong command line: nothing was read              1               2\n",
                             "\n  " + n + arg + " -i VELDRIMA.INI\n",
                             "\n  " + n + arg + " < VELDRIMA.INI > NEW.INI\n"})
      EXPECT_NE(p.out.find(part), std::string::npos) << n << ": " << part;
    // Every option's words start in one column, two blanks or more behind
    // the longest option, and no line is wider than a terminal.
    for (std::size_t at = 0, nl; (nl = p.out.find('\n', at)) != std::string::npos; at = nl + 1) {
      std::string line = p.out.substr(at, nl - at);
      EXPECT_LE(line.size(), 79u) << line;
      if (!line.starts_with("  -") || line.find(", --in-place=FILE") != std::string::npos ||
          line.find(", --output=FILE") != std::string::npos)
        continue;
      std::size_t words = line.find_first_not_of(' ', line.find("  ", 2));
      EXPECT_EQ(words, 17u) << line;
    }
    // Each variant with its assembler, or the one assembler.
    EXPECT_EQ(p.out.find("s, in any letter case (") != std::string::npos, !variants.empty()) << n;
    for (const ProcessorVariant& v : variants)
      EXPECT_NE(p.out.find("\n  " + std::string(v.argument) + "  AS" + std::string(v.suffix) + "\n"),
                std::string::npos)
          << n << ": " << v.argument;
    EXPECT_NE(p.out.find(prog.assembler), std::string::npos) << n;
  }
}

TEST(CommandLine, VariantsBeforeAndAfterOptions) {
  TempFile f("[EXTENSIONS]\n");
  for (std::vector<std::string> args : {std::vector<std::string>{"16C84", "-i", f.path},
                                        {"-i", f.path, "16C84"}, {"--in-place=" + f.path, "16C84"}}) {
    ASSERT_EQ(runwith("tintlist-pic", "", {"-i", f.path, "16c71"}).status, 0);
    Proc p = runwith("tintlist-pic", "", args);
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(readfile(f.path).starts_with("[EXTENSIONS]\n;For ASPIC8X (Quorvel Assembler for 16C84)\n"));
  }
}

TEST(CommandLine, LongNameStaysOneLine) {
  // Cut short, on one line of its own, with what is wrong: the name loses
  // its end, marked "...", and the text behind it stays.
  const std::string name(3000, 'a');
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* front;  // the line up to the name
    const char* back;   // the line behind the cut, up to its end ("": any reason)
    bool usage;
  };
  const Case cases[] = {
      {{name}, 1, "tintlist-m8: unexpected argument '", "'", true},
      {{"-i", name}, 2, "tintlist-m8: ", ": ", false},
  };
  for (const Case& c : cases) {
    Proc p = runwith("tintlist-m8", "", c.args);
    EXPECT_EQ(p.status, c.status) << c.args[0];
    std::string first = p.err.substr(0, p.err.find('\n') + 1);
    EXPECT_LE(first.size(), 1025u);
    ASSERT_TRUE(first.starts_with(c.front)) << first;
    std::size_t cut = first.find("...");
    ASSERT_NE(cut, std::string::npos) << first;
    EXPECT_GT(cut, std::strlen(c.front) + 900) << first;
    EXPECT_EQ(first.find_first_not_of('a', std::strlen(c.front)), cut) << first;
    std::string rest = first.substr(cut + 3);
    if (c.usage) {
      EXPECT_EQ(rest, errline(c.back));
      EXPECT_TRUE(p.err.ends_with(usagetext(program("tintlist-m8"))));
    } else {
      // The reason, behind its separator.
      EXPECT_TRUE(rest.starts_with(c.back)) << first;
      EXPECT_GT(rest.size(), errline(c.back).size()) << first;
      EXPECT_EQ(p.err, first);
    }
  }
}

// The three slips that once replaced a user's file with instructions.
TEST(CommandLine, ThreeTraps) {
  const std::string old = "[EXTENSIONS]\nTXT=TEXT\n";
  // 1. A mistyped file name: with -i the program itself opens the file,
  //    and one that is not there is an error.
  {
    TempFile f(old);
    Proc p = runwith("tintlist-m8", "", {"-i", f.path + ".IN"});
    EXPECT_EQ(p.status, 2);
    EXPECT_TRUE(p.err.starts_with("tintlist-m8: " + f.path + ".IN: ")) << p.err;
    EXPECT_EQ(readfile(f.path), old);
  }
  // 2. A mistyped variant: nothing on standard output for the next
  //    program to copy, and status 1 for `&&` and `set -o pipefail`.
  {
    Proc p = runwith("tintlist-pic", old, {"16c7l"});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out, "");
    TempFile f(old);
    EXPECT_EQ(runwith("tintlist-pic", "", {"16c7l", "-i", f.path}).status, 1);
    EXPECT_EQ(readfile(f.path), old);
  }
  // 3. A file name where a filter takes none: an error, nothing written.
  {
    Proc p = runwith("tintlist-pic", old, {"16c84", "F.INI"});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out, "");
    EXPECT_TRUE(p.err.starts_with(errline("tintlist-pic: unexpected argument 'F.INI'")));
  }
}

TEST(CommandLine, NoExtensionsLineIsSaid) {
  struct Case {
    const char* in;
    const char* said;  // what stands in front of "no [EXTENSIONS] line"; null: nothing is said
  };
  const Case cases[] = {
      {"", nullptr},
      {"\x1a\x1a", nullptr},  // input ends at once
      {"\n", ""},
      {"[Colors]\nText=0\n", ""},
      {"[EXTENSIONS]\n", nullptr},
      {"\xEF\xBB\xBF[EXTENSIONS]\n", nullptr},
      // The line most likely meant.
      {" [EXTENSIONS]\n", "line 1, ' [EXTENSIONS]', is "},
      {"[Editor]\nTabSize=8\n\n[Extensions]\nASM=AS77\n", "line 4, '[Extensions]', is "},
      {"A=1\r\n\t[extensions]\r\n", "line 2, '?[extensions]', is "},
  };
  // A section of this assembler, or [EXTENSIONS] in other letter case, in
  // front of [EXTENSIONS]: the file is merged, with a warning for each, in
  // the order of their lines, in place too.
  const std::string infront = "stands in front of [EXTENSIONS] and stays there: an INI reader "
                              "that takes the first section of a name reads it instead of the "
                              "new one";
  const std::string infrontcase = "stands in front of [EXTENSIONS] and stays there: an INI reader "
                                  "that ignores letter case and takes the first section of a name "
                                  "reads it instead of [EXTENSIONS]";
  struct Front {
    const char* in;
    std::vector<std::string> said;  // each line behind "tintlist-m8: FILE: "
  };
  const Front fronts[] = {
      {"[Editor]\n\n[AS74CONFIG]\nA=1\n[AS74]\nB=1\n[EXTENSIONS]\n", {"line 3, '[AS74CONFIG]', " + infront}},
      {"\xEF\xBB\xBF[AS74] x\n[EXTENSIONS]\n", {"line 1, '[AS74] x', " + infront}},
      {"[AS77]\n[EXTENSIONS]\n[AS74]\n[Extensions]\n", {}},
      {"A=1\n[Extensions]\nX=1\n[AS74]\n[extensions]\n[EXTENSIONS]\n",
       {"line 2, '[Extensions]', " + infrontcase, "line 4, '[AS74]', " + infront}},
      {"[AS74CONFIG]\n\n\n[EXTENSIONS] x\n[AS74]\n[Extensions]\n", {"line 1, '[AS74CONFIG]', " + infront}},
      {"[AS74CONFIG]\n\n\n[eXTENSIONS] x\n[EXTENSIONS]\n",
       {"line 1, '[AS74CONFIG]', " + infront, "line 4, '[eXTENSIONS] x', " + infrontcase}},
  };
  auto said = [](const std::string& what, const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += errline("tintlist-m8: " + what + ": " + l);
    return all;
  };
  for (const Front& c : fronts) {
    Proc p = runwith("tintlist-m8", c.in);
    EXPECT_EQ(p.status, 0) << c.in;
    EXPECT_EQ(p.err, said("standard input", c.said)) << c.in;
    // Through a pipe the same, the lines named.
    Proc piped = runpiped(
        "tintlist-m8", {}, kFeed,
        [&](int fd) { EXPECT_EQ(write(fd, c.in, std::strlen(c.in)), ssize_t(std::strlen(c.in))); },
        [](std::string_view) {});
    EXPECT_EQ(piped.status, 0) << c.in;
    EXPECT_EQ(piped.err, said("standard input", c.said)) << c.in << ", piped";
    TempFile f(c.in);
    p = runwith("tintlist-m8", "", {"-i", f.path});
    EXPECT_EQ(p.status, 0) << c.in;
    EXPECT_EQ(p.err, said(f.path, c.said)) << c.in;
    EXPECT_EQ(readfile(f.path), runwith("tintlist-m8", c.in).out) << c.in;
  }
  const std::string why = "no [EXTENSIONS] line (it must begin the line, in capitals): "
                          "instructions written instead of a merge";
  for (const Case& c : cases) {
    std::string want = c.said ? errline("tintlist-m8: standard input: " + std::string(c.said) + why) : "";
    Proc p = runwith("tintlist-m8", c.in);
    EXPECT_EQ(p.status, 0) << c.in;
    EXPECT_EQ(p.err, want) << c.in;
    // Through a pipe the same, the line most likely meant named.
    p = runpiped("tintlist-m8", {}, kFeed,
                 [&](int fd) { EXPECT_EQ(write(fd, c.in, std::strlen(c.in)), ssize_t(std::strlen(c.in))); },
                 [](std::string_view) {});
    EXPECT_EQ(p.err, want) << c.in << ", piped";
  }
  // With --check nothing is written, and nothing says it was: the warning
  // and the -v line say what a run would do, and the status is 1, for a
  // run would change the input.
  const std::string would = "no [EXTENSIONS] line (it must begin the line, in capitals): a run "
                            "would write instructions instead of a merge";
  struct Check {
    const char* in;
    const char* said;  // in front of `would`
  };
  const Check checks[] = {
      {"[Colors]\nText=0\n", ""},
      {"A=1\n[Extensions]\n", "line 2, '[Extensions]', is "},
  };
  for (const Check& c : checks) {
    Proc p = runwith("tintlist-m8", c.in, {"--check", "-v"});
    EXPECT_EQ(p.status, 1) << c.in;
    EXPECT_EQ(p.out, "") << c.in;
    EXPECT_EQ(p.err, errline("tintlist-m8: standard input: " + std::string(c.said) + would) +
                         errline("tintlist-m8: standard input: no [EXTENSIONS] line: a run would "
                                 "write instructions"))
        << c.in;
  }
}

// The help and the version that cannot be written are a failure too.
TEST(CommandLine, HelpAndVersionOnAFullDisk) {
  for (const char* option : {"--help", "--version"}) {
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    Proc p = runfds("tintlist-m8", {option}, kClosed, full);
    close(full);
    EXPECT_EQ(p.status, 2) << option;
    EXPECT_EQ(p.err, errline("tintlist-m8: standard output: No space left on device")) << option;
  }
}

}  // namespace
