// Bad input and bad surroundings, tried on every program as a process:
// what each gives back, byte for byte, and how each fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "helpers.h"
#include "process.h"
#include "programs.h"
#include "stream.h"

using namespace std::string_literals;

namespace {

void replaceall(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// A text of a case for one program: {A} is its assembler, {O} another one,
// and in an expected output {B}, {E}, {C} and {K} are its instruction
// block, its three entries, its colour section and its keyword section.
// Written with LF line ends; with `crlf` every LF becomes CR LF.
std::string expand(std::string s, const Program& p, const Pieces& x, bool crlf = false) {
  replaceall(s, "{A}", p.assembler);
  replaceall(s, "{O}", p.other);
  replaceall(s, "{B}", x.block);
  replaceall(s, "{E}", x.entries);
  replaceall(s, "{C}", x.colour);
  replaceall(s, "{K}", x.keywords);
  return crlf ? dos(s) : s;
}

// The warning of a filter whose input ended at a Ctrl-Z with more than
// further Ctrl-Z bytes behind it, as `in` has; empty otherwise.
std::string ctrlzwarning(const Program& p, std::string_view in) {
  std::size_t z = in.find('\x1a');
  if (z == std::string_view::npos || in.find_first_not_of('\x1a', z) == std::string_view::npos)
    return "";
  return errline(std::string(p.name) + ": standard input: the Ctrl-Z at offset " +
                 std::to_string(z) + " ended the input; what follows it was not read");
}

// Lines of random bytes that the rules copy as they are in an LF file: no
// Ctrl-Z, no empty line and no line that begins with "[".
std::string garbagelines(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) {
    char c = char(rng() % 256);
    if (c == '\x1a' || c == '{') c = 'z';
    if (c == '\n' && (s.empty() || s.back() == '\n')) c = 'n';
    if (c == '[' && (s.empty() || s.back() == '\n')) c = 'b';
    s += c;
  }
  if (s.back() == '\r' || s.back() == '\n') s.back() = 'r';
  return s + "\n";
}

// The warning of a filter run that merged nothing, with `near` in front
// of "no [EXTENSIONS] line" when there is a line most likely meant.
std::string nomerge(std::string_view name, std::string_view near = "") {
  return errline(std::string(name) + ": standard input: " + std::string(near) +
                 "no [EXTENSIONS] line (it must begin the line, in capitals): "
                 "instructions written instead of a merge");
}

struct Case {
  const char* what;
  std::string in;
  std::string want;   // written with LF line ends
  bool crlf = false;  // which are CR LF in the output
  const char* near = "";  // in front of the warning's "no [EXTENSIONS] line"
};

std::vector<Case> cases() {
  const std::string mib(1 << 20, 'm');
  // The first read of a file fills the 64 KiB buffer: this carriage
  // return is its last byte, the line feed the first of the next read.
  const std::string pad(65536 - 3, 'p');
  const std::string garbage = garbagelines(1 << 16, 7);
  return {
      {"NUL bytes", "\0[EXTENSIONS]\n[EXTENSIONS]\nA=\0\0x\n\0\nASM=\0{A}\n\n[\0{A}]\nB\0=1\n"s,
       "\0[EXTENSIONS]\n[EXTENSIONS]\n{E}A=\0\0x\n\0\n;ASM=\0{A}\n\n{C}[\0{A}]\nB\0=1\n{K}"s},
      {"lone carriage returns", "[EXTENSIONS]\rASM={O}\nA=1\rB=2\n\r\n\n\rX\nY\r",
       "[EXTENSIONS]\rASM={O}\n{E}A=1\rB=2\n\r\n\n\rX\nY\r\n\n{C}{K}"},
      // In an LF file every carriage return is data.
      {"CR CR LF in an LF file", "[EXTENSIONS]\nA=1\r\r\n\n[B]\r\r\n",
       "[EXTENSIONS]\n{E}A=1\r\r\n\n{C}[B]\r\r\n{K}"},
      {"CR LF file",
       "[Colors]\r\nText=0,0,0\r\n\r\n[EXTENSIONS]\r\nC=CPP\r\nASM={O}\r\nasm={A}\r\n"
       ";For {A} (old)\r\nASI={A}\r\n\r\n[{A}CONFIG]\r\nASM=1,2,3\r\n\r\n[Other]\r\nY=1\r\n"
       "\r\n[{A}]\r\nOLD=REG\r\n",
       "[Colors]\nText=0,0,0\n[EXTENSIONS]\n{E}C=CPP\n;ASM={O}\n\n{C}[Other]\nY=1\n{K}", true},
      {"CR LF first, then LF", "[EXTENSIONS]\r\nA=1\nB=2\r\n\n[C]\r\n",
       "[EXTENSIONS]\n{E}A=1\nB=2\n\n{C}[C]\n{K}", true},
      {"LF first, then CR LF", "[EXTENSIONS]\nA=1\r\n\r\n[C]\r\n",
       "[EXTENSIONS]\n{E}A=1\r\n\r\n\n{C}[C]\r\n{K}"},
      {"CR LF across two reads", "X=" + pad + "\r\n[EXTENSIONS]\r\nA=1\r\n",
       "X=" + pad + "\n[EXTENSIONS]\n{E}A=1\n\n{C}{K}", true},
      // Through a pipe: the CR the last byte of a full buffer, its LF the
      // first of the next read, in a line longer than the buffer.
      {"CR LF across two reads, in an entry", "[EXTENSIONS]\r\nX=" + pad + "\r\n",
       "[EXTENSIONS]\n{E}X=" + pad + "\n\n{C}{K}", true},
      {"CR LF across two reads, in an LF file", "[EXTENSIONS]\nX=" + pad + "p\r\n",
       "[EXTENSIONS]\n{E}X=" + pad + "p\r\n\n{C}{K}"},
      {"Ctrl-Z at the end", "[EXTENSIONS]\r\nA=1\r\n\x1a", "[EXTENSIONS]\n{E}A=1\n\n{C}{K}", true},
      {"Ctrl-Z in the middle of a line", "[EXTENSIONS]\nA=1\x1a" "B=2\n\n[Other]\nC=3\n",
       "[EXTENSIONS]\n{E}A=1\n\n{C}{K}"},
      {"Ctrl-Z in front of the [EXTENSIONS] line", "X=1\n\x1a[EXTENSIONS]\nASM={O}\n",
       "X=1\n{B}{C}{K}"},
      {"Ctrl-Z behind a carriage return", "[EXTENSIONS]\r\nA=1\r\x1a\n",
       "[EXTENSIONS]\n{E}A=1\n\n{C}{K}", true},
      {"no line end at the end", "[EXTENSIONS]\nA=1\n\n[B]\nB=2",
       "[EXTENSIONS]\n{E}A=1\n\n{C}[B]\nB=2\n{K}"},
      {"[EXTENSIONS] last, without a line end", "X=1\r\n[EXTENSIONS]",
       "X=1\n[EXTENSIONS]\n{E}\n{C}{K}", true},
      // No line end to go by: the system's own.
      {"no [EXTENSIONS], no line end at the end", "X=1", "X=1\n{B}{C}{K}", programscrlf()},
      {"only empty lines", "\n\n\n\n", "{B}{C}{K}"},
      {"only empty CR LF lines", "\r\n\r\n", "{B}{C}{K}", true},
      {"a byte-order mark in front of the [EXTENSIONS] line", "\xef\xbb\xbf[EXTENSIONS]\nASM={O}\n",
       "\xef\xbb\xbf[EXTENSIONS]\n{E};ASM={O}\n\n{C}{K}"},
      {"a byte-order mark on a line of its own", "\xef\xbb\xbf\n[EXTENSIONS]\nASM={O}\n",
       "\xef\xbb\xbf\n[EXTENSIONS]\n{E};ASM={O}\n\n{C}{K}"},
      {"a byte-order mark that is not the first", "X=1\n\xef\xbb\xbf[EXTENSIONS]\n",
       "X=1\n\xef\xbb\xbf[EXTENSIONS]\n{B}{C}{K}"},
      {"a blank in front of [EXTENSIONS]", " [EXTENSIONS]\n", " [EXTENSIONS]\n{B}{C}{K}", false,
       "line 1, ' [EXTENSIONS]', is "},
      {"bytes above 127",
       "[EXTENSIONS]\nTXT=\xe4\xf6\xfc\xff\nASM={A}\xe9\n\xc1SM={O}\nASM={A}_2\n\n[{A}]\xff\nOLD=1\n"
       "\n[\xc4{A}]\nNEW=\x80\n",
       "[EXTENSIONS]\n{E}TXT=\xe4\xf6\xfc\xff\n\xc1SM={O}\n;ASM={A}_2\n\n{C}[\xc4{A}]\nNEW=\x80\n{K}"},
      {"lines of a mebibyte",
       "L=" + mib + "\n[EXTENSIONS]\nASM={O}" + mib + "\nASM={A} " + mib + "\nX=" + mib +
           "\n\n[{A}]" + mib + "\nOLD=" + mib + "\n\n[Y]" + mib,
       "L=" + mib + "\n[EXTENSIONS]\n{E};ASM={O}" + mib + "\nX=" + mib + "\n\n{C}[Y]" + mib + "\n{K}"},
      {"lines of binary garbage", "[EXTENSIONS]\n\n[G]\n" + garbage,
       "[EXTENSIONS]\n{E}\n{C}[G]\n" + garbage + "{K}"},
  };
}

// Runs `name` on `input` fed through a pipe, which is read, not mapped.
Proc runfed(std::string_view name, const std::string& input) {
  std::string out;
  Proc r = runpiped(
      name, {}, kFeed, [&](int fd) { writescript(fd, {{input}}); },
      [&](std::string_view piece) { out += piece; });
  r.out = out;
  return r;
}

TEST(BadInput, EveryProgramKeepsWhatTheRulesKeep) {
  static const bool ignored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)ignored;
  const std::vector<Case> all = cases();
  for (const Program& p : programs) {
    const Pieces x = pieces(p);
    for (const Case& c : all) {
      for (bool piped : {false, true}) {
        const std::string in = expand(c.in, p, x);
        Proc r = piped ? runfed(p.name, in) : runwith(p.name, in);
        const std::string what = std::string(p.name) + ": " + c.what + (piped ? ", piped" : ", a file");
        EXPECT_EQ(r.status, 0) << what;
        // Input with no "[EXTENSIONS]" line, merged into nothing, is said,
        // with the line most likely meant, through a pipe too; and so is
        // text behind a Ctrl-Z that ended the input.
        EXPECT_EQ(r.err, ctrlzwarning(p, in) +
                             (c.want.find("{B}") == std::string::npos ? "" : nomerge(p.name, c.near)))
            << what;
        EXPECT_TRUE(samebytes(r.out, expand(c.want, p, x, c.crlf))) << what;
      }
    }
  }
}

TEST(BadInput, RandomBytesEndWithTheKeywordSection) {
  std::mt19937 rng(42);
  for (const Program& p : programs) {
    const Pieces x = pieces(p);
    for (int round = 0; round < 4; round++) {
      std::string in(1 << 18, '\0');
      for (char& c : in) c = char(rng() % 256);
      // Inputs that stop at a Ctrl-Z late, or not at all.
      for (char& c : in)
        if (c == '\x1a' && round < 2) c = 'z';
      std::string text = in.substr(0, in.find('\x1a'));
      std::size_t lf = text.find('\n');
      bool crlf = lf != std::string::npos ? lf > 0 && text[lf - 1] == '\r'
                                          : text.ends_with('\r') || programscrlf();
      Proc r = runwith(p.name, in);
      EXPECT_EQ(r.status, 0) << p.name;
      // Random bytes rarely hold an "[EXTENSIONS]" line: that is said.
      const std::string block = crlf ? dos(x.block) : x.block;
      EXPECT_EQ(r.err, ctrlzwarning(p, in) +
                           (r.out.find(block) == std::string::npos ? "" : nomerge(p.name)))
          << p.name;
      EXPECT_TRUE(r.out.ends_with(crlf ? dos(x.keywords) : x.keywords)) << p.name;
    }
  }
}

TEST(BadInput, FailuresAreReported) {
  // Under Wine a closed descriptor need not stay closed, and the reason
  // for a failed read of a directory is Wine's text.
  const bool wine = windowsprograms();
  // The failures of output come with a large input fed through a pipe, so
  // that a program that went on reading after them would be seen to.
  static const bool ignored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)ignored;
  enum Input { fed, devnull, directory, closed };
  struct Case {
    const char* what;
    Input in;
    const char* out;  // path of standard output, null: closed, "": captured
    const char* err;  // behind the program's name, up to the reason
    const char* reason;
    bool systemsown;  // the reason may be worded otherwise under an emulator
  };
  const Case cases[] = {
      {"full disk", fed, "/dev/full", ": standard output: ", "No space left on device", false},
      {"full disk, no input", devnull, "/dev/full", ": standard output: ", "No space left on device",
       false},
      {"closed output", fed, nullptr, ": standard output: ", "Bad file descriptor", false},
      {"closed output, no input", devnull, nullptr, ": standard output: ", "Bad file descriptor",
       false},
      {"directory as input", directory, "", ": standard input: ", "Is a directory", true},
      {"directory as input, output to a device", directory, "/dev/null", ": standard input: ",
       "Is a directory", true},
      {"closed input", closed, "", ": standard input: ", "Bad file descriptor", false},
      {"closed input, output to a device", closed, "/dev/null", ": standard input: ",
       "Bad file descriptor", false},
  };
  for (const Program& p : programs) {
    for (const Case& c : cases) {
      if (wine && (c.in == closed || !c.out)) continue;
      int pipefd[2] = {-1, -1};
      std::size_t taken = 0;
      std::thread feeder;
      int in = kClosed;
      if (c.in == fed) {
        ASSERT_EQ(pipe2(pipefd, O_CLOEXEC), 0);
        in = pipefd[0];
        feeder = std::thread([&] {
          std::string text = "[EXTENSIONS]\nA=1\n\n" + std::string(1 << 16, 'x');
          for (int k = 0; k < 128; k++) {
            ssize_t w = write(pipefd[1], text.data(), text.size());
            if (w <= 0) break;
            taken += std::size_t(w);
            text.assign(1 << 16, 'x');
          }
          close(pipefd[1]);
        });
      } else if (c.in == directory) {
        in = open("/", O_RDONLY);
      } else if (c.in == devnull) {
        in = open("/dev/null", O_RDONLY);
      }
      int out = !c.out ? kClosed : *c.out ? open(c.out, O_WRONLY) : kCapture;
      Proc r = runfds(p.name, {}, in, out);
      if (in >= 0) close(in);
      if (out >= 0) close(out);
      if (feeder.joinable()) {
        feeder.join();
        // What the pipe holds (the program makes it hold a window of
        // input, 1 MiB) and a read or two, of the 8 MiB fed.
        EXPECT_LT(taken, std::size_t(2) << 20) << p.name << ": " << c.what << ": read on";
      }
      EXPECT_EQ(r.status, 2) << p.name << ": " << c.what;
      const std::string head = std::string(p.name) + c.err;
      if (wine && c.systemsown) {
        EXPECT_TRUE(r.err.starts_with(head)) << p.name << ": " << c.what << ": " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << p.name << ": " << c.what << ": one line";
        EXPECT_GT(r.err.size(), errline(head).size()) << p.name << ": " << c.what << ": no reason";
      } else {
        EXPECT_EQ(r.err, errline(head + c.reason)) << p.name << ": " << c.what;
      }
      // Where nothing could be read, nothing is written.
      EXPECT_EQ(r.out, "") << p.name << ": " << c.what;
    }
  }
}

TEST(BadInput, SameFileBothWays) {
  const std::string text = "[EXTENSIONS]\nA=1\n\n[Other]\nB=2\n";
  struct Case {
    const char* what;
    int inmode;       // how standard input is opened
    int outmode;      // how standard output is opened; 0: the same descriptor
    bool link;        // standard output opened by a second name of the file
    bool truncated;   // the shell emptied the file
  };
  const Case cases[] = {
      {"prog <f >f", O_RDONLY, O_WRONLY | O_TRUNC, false, true},
      {"prog <f >>f", O_RDONLY, O_WRONLY | O_APPEND, false, false},
      {"prog <>f >&0", O_RDWR, 0, false, false},
      {"prog <f >>link", O_RDONLY, O_WRONLY | O_APPEND, true, false},
  };
  for (const Program& p : programs) {
    for (const Case& c : cases) {
      TempFile f(text);
      std::string link = f.path + ".link";
      if (c.link) {
        ASSERT_EQ(::link(f.path.c_str(), link.c_str()), 0);
      }
      int in = open(f.path.c_str(), c.inmode);
      int out = c.outmode ? open((c.link ? link : f.path).c_str(), c.outmode) : in;
      Proc r = runfds(p.name, {}, in, out);
      close(in);
      if (out != in) close(out);
      if (c.link) unlink(link.c_str());
      EXPECT_EQ(r.status, 2) << p.name << ": " << c.what;
      EXPECT_EQ(r.err, errline(std::string(p.name) +
                               ": standard input and standard output are the same file; "
                               "write the result to another file"))
          << p.name << ": " << c.what;
      EXPECT_EQ(readfile(f.path), c.truncated ? "" : text) << p.name << ": " << c.what;
    }
  }
  // Both ways on a device that is not a regular file is no such case.
  int null = open("/dev/null", O_RDWR);
  Proc r = runfds("tintlist-m8", {}, null, null);
  close(null);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST(BadInput, SamePipeBothWays) {
  if (windowsprograms()) GTEST_SKIP() << "pipes of this system only";
  const std::string same = errline(exename("tintlist-m8") +
                                   ": standard input and standard output are the same file; "
                                   "write the result to another file");
  // A named pipe opened both ways, and the two ends of one pipe: refused at
  // once, where reading would wait for ever. (timeout ends a run that hangs,
  // with status 124.)
  TempFile dir;
  std::string fifo = dir.path + ".fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int f = open(fifo.c_str(), O_RDWR);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  for (auto [what, in, out] : {std::tuple{"prog <>fifo >fifo", f, f}, {"pipe both ways", p[0], p[1]}}) {
    Proc r = runbehind({"timeout", "5"}, "tintlist-m8", {}, in, out);
    EXPECT_EQ(r.status, 2) << what;
    EXPECT_EQ(r.err, same) << what;
  }
  close(f);
  close(p[0]);
  close(p[1]);
  unlink(fifo.c_str());
  // A socket read and written both ways is a conversation, and works.
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  const std::string in = "[EXTENSIONS]\nA=1\n";
  ASSERT_EQ(write(sv[1], in.data(), in.size()), ssize_t(in.size()));
  shutdown(sv[1], SHUT_WR);
  Proc r = runbehind({"timeout", "5"}, "tintlist-m8", {}, sv[0], sv[0]);
  close(sv[0]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(sv[1], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
  close(sv[1]);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(out.starts_with("[EXTENSIONS]\n;For AS74")) << out.substr(0, 40);
}

}  // namespace
