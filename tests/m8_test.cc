// tintlist-m8 as a process on real standard input and output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <string>
#include <thread>

#include "helpers.h"
#include "lines.h"
#include "process.h"

namespace {

using namespace std::string_literals;

const char* const prog = "tintlist-m8";

TEST(M8, TerminalIsNotRead) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  // A line waiting at the terminal would be a merge if it were read.
  ASSERT_EQ(write(master, "[EXTENSIONS]\n", 13), 13);
  Proc p = runfds(prog, {}, slave);
  close(slave);
  close(master);
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, systemtext(golden("m8.txt")));
}

TEST(M8, MergeBesideTheSixteenBitAssembler) {
  const std::string colour16 =
      lines({"[AS77CONFIG]", "ASM=128,0,0", "REG=0,128,0", "BIT=0,128,128", "CPU=0,0,128",
             "KEYWORD=0,0,128", "COMMENT=128,128,128", "QUOTE=128,128,0", "CHROMA=1",
             "CMTSTART1=\";\"", "CMTEND1=", "CMTSTART2=\"if 0\"", "CMTEND2=\"endif\"", "CASE=0",
             ""});
  const std::string kw16 = lines({"[AS77]", ";Mitsubishi 16 bit Using AS77 Version 5.32",
                                  "A=REG", "ADC=CPU", "LOOP=ASM"});
  const std::string in =
      lines({"[EXTENSIONS]", ";For AS77 (Quorvel Assembler for Mitsubishi 16 bit)", "ASM=AS77",
             "ASI=AS77", ""}) +
      colour16 + "\n" + kw16;
  const std::string instr = golden("m8.txt");
  const std::string colour = instr.substr(instr.find("[AS74CONFIG]"),
                                          instr.find("\n[AS74]\n") - instr.find("[AS74CONFIG]"));
  const std::string kw = instr.substr(instr.find("\n[AS74]\n"));
  const std::string want =
      lines({"[EXTENSIONS]", ";For AS74 (Quorvel Assembler for Mitsubishi 8 bit)", "ASM=AS74",
             "ASI=AS74", ";For AS77 (Quorvel Assembler for Mitsubishi 16 bit)", ";ASM=AS77",
             ";ASI=AS77", ""}) +
      colour + colour16 + "\n" + kw16 + kw;
  Proc p = runwith(prog, in);
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, want);
  p = runwith(prog, p.out);
  EXPECT_EQ(p.out, want);
}

TEST(M8, SampleFileMergesOnceAndForAll) {
  std::string sample = readfile(std::string(TINTLIST_GOLDEN) + "/../../examples/VELDRIMA.INI");
  ASSERT_NE(sample.find("[EXTENSIONS]"), std::string::npos);
  Proc once = runwith(prog, sample);
  EXPECT_EQ(once.status, 0);
  Proc twice = runwith(prog, once.out);
  EXPECT_EQ(twice.out, once.out);
  // DOS line ends come back as DOS line ends.
  EXPECT_EQ(runwith(prog, dos(sample)).out, dos(once.out));
}

TEST(M8, BytesAsTheyAre) {
  // NUL and a lone CR are data; a Ctrl-Z ends the input, and what follows
  // it is never read.
  const std::string body = "[EXTENSIONS]\nA=1\rB\0C\n\n[Other]\nX=1\n"s;
  const std::string rest = "\x1a[AS74]\nY=1\n";
  Proc lf = runwith(prog, body + rest);
  EXPECT_EQ(lf.status, 0);
  EXPECT_EQ(lf.out, runwith(prog, body).out);
  EXPECT_NE(lf.out.find("\nA=1\rB\0C\n\n[AS74CONFIG]\n"s), std::string::npos);
  EXPECT_NE(lf.out.find("\n[Other]\nX=1\n\n[AS74]\n"), std::string::npos);
  EXPECT_EQ(lf.out.find("Y=1"), std::string::npos);
  EXPECT_EQ(lf.out.find("\r\n"), std::string::npos);
  // With CR LF line ends, every line end written is CR LF.
  Proc crlf = runwith(prog, dos(body) + dos(rest));
  EXPECT_EQ(crlf.status, 0);
  EXPECT_EQ(crlf.out, dos(lf.out));
}

TEST(M8, InputFromAPipe) {
  std::string sample = readfile(std::string(TINTLIST_GOLDEN) + "/../../examples/VELDRIMA.INI");
  ASSERT_LT(sample.size(), 4096u) << "the pipe must hold it whole";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], sample.data(), sample.size()), ssize_t(sample.size()));
  close(fds[1]);
  Proc p = runfds(prog, {}, fds[0]);
  close(fds[0]);
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(p.out, runwith(prog, sample).out);
}

TEST(M8, InputFileIsLeftRead) {
  // A file on standard input is read to its end, as by any filter, so that
  // a command after it on the same input finds nothing left; with a Ctrl-Z
  // it is read up to that mark.
  for (auto [text, left] : {std::pair{"[EXTENSIONS]\nA=1\n\n[B]\nC=2\n", ""},
                            {"x=1\n\x1a" "after\n", "\x1a" "after\n"}}) {
    TempFile f(text);
    int fd = open(f.path.c_str(), O_RDONLY);
    Proc p = runfds(prog, {}, fd);
    EXPECT_EQ(p.status, 0);
    std::string rest;
    char buf[256];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) rest.append(buf, std::size_t(n));
    close(fd);
    if (windowsprograms() && *left) continue;  // read in pieces there
    EXPECT_EQ(rest, left) << text;
  }
}

TEST(M8, InputCutShortWhileRead) {
  if (windowsprograms()) GTEST_SKIP() << "files are read, not mapped, there";
  auto file = [](int lines) {
    std::string text = "[EXTENSIONS]\n\n";
    for (int i = 0; i < lines; i++) {
      text += 'K';
      text += std::to_string(i);
      text.append("=").append(50, 'v').append("\n");
    }
    return text;
  };
  // Files of many mapped windows and of less than one, each cut by so many
  // bytes at its end while the program is at work on its beginning.
  struct Case {
    int lines;
    std::size_t cut;  // bytes cut off its end; 0: all of them
  };
  const Case cases[] = {{200000, 0},     {200000, 1},     {200000, 4096},
                        {200000, 3 << 20}, {14000, 1}, {14000, 3000}};
  for (const Case& c : cases) {
    std::string text = file(c.lines);
    TempFile f(text);
    int in = open(f.path.c_str(), O_RDONLY);
    // The output a socket, whose buffer the program leaves as it is (a
    // pipe it makes hold a window of input, which could take the whole
    // output of the shorter files before the cut).
    int pipefd[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pipefd), 0);
    Proc p;
    std::thread run([&] { p = runfds(prog, {}, in, pipefd[1]); });
    // Once the output has begun, the program is at work on the file, and
    // waits for the pipe to be read: cut the file.
    pollfd pf{pipefd[0], POLLIN, 0};
    ASSERT_EQ(poll(&pf, 1, 10000), 1);
    ASSERT_EQ(truncate(f.path.c_str(), off_t(c.cut ? text.size() - c.cut : 0)), 0);
    close(pipefd[1]);
    std::string out;
    char buf[65536];
    for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
    run.join();
    close(pipefd[0]);
    close(in);
    EXPECT_EQ(p.status, 2) << c.lines << " lines, cut by " << c.cut;
    EXPECT_EQ(p.err, "tintlist-m8: standard input: the file was cut short while it was read\n")
        << c.lines << " lines, cut by " << c.cut;
  }
}

}  // namespace
