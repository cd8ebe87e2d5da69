// The line in hand: lines read, copied and dropped, across the edges of
// the read buffer and of the mapped window.
#include "core/line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "inprocess.h"

namespace {

// Copies every line of `input` through the line layer, `chunk` bytes a
// read, or looking at the input where it is.
std::string passthrough(std::string_view input, std::size_t chunk, bool mapped = false) {
  InMemory m(input, {.chunk = chunk, .mapped = mapped});
  while (linenext(*m.io)) linecopy(*m.io);
  EXPECT_TRUE(ioflush(*m.io));
  // The Ctrl-Z that ended the input, by its offset in the input, in
  // whichever window or read it was found.
  std::size_t z = input.find('\x1a');
  EXPECT_EQ(m.io->in.ctrlz, z == std::string_view::npos ? noctrlz : std::uint64_t(z))
      << "chunk " << chunk << (mapped ? ", mapped" : "");
  return m.text;
}

struct Case {
  const char* what;
  std::string in, out;
};

TEST(Line, LinesComeThroughWhole) {
  std::string big(3 * bufsize + 17, 'x');
  std::string edge(bufsize - 1, 'y');  // the CR of its CR LF is the buffer's last byte
  const Case cases[] = {
      {"plain lines", "a\nb\n\nc\n", "a\nb\n\nc\n"},
      {"last line without line end gets one", "a\nb", "a\nb\n"},
      {"CR LF kept", "a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n"},
      {"first line end decides: CR LF", "a\r\nb\nc", "a\r\nb\r\nc\r\n"},
      {"first line end decides: LF, where CR is data", "a\nb\r\nc\r\r\n", "a\nb\r\nc\r\r\n"},
      {"lone CR is data", "a\rb\n\r\n", "a\rb\n\r\n"},
      {"CR CR LF in a CR LF file keeps one CR", "a\r\nb\r\r\nc\r", "a\r\nb\r\r\nc\r\n"},
      {"CR at the very end of an LF file is data", "a\nb\r", "a\nb\r\n"},
      {"no line feed, CR at the end: a CR LF line end", "a\r", "a\r\n"},
      {"CR CR LF keeps one CR", "a\r\r\n", "a\r\r\n"},
      {"NUL bytes are data", std::string("a\0b\n\0\n", 6), std::string("a\0b\n\0\n", 6)},
      {"bytes above 127", "\xe4\xff\x80\n", "\xe4\xff\x80\n"},
      {"Ctrl-Z ends input", "a\nb\x1a" "c\nd\n", "a\nb\n"},
      {"Ctrl-Z behind a CR", "a\r\nb\r\x1a", "a\r\nb\r\n"},
      {"Ctrl-Z first", "\x1a" "a\n", ""},
      {"empty input", "", ""},
      {"long line", big + "\n" + big, big + "\n" + big + "\n"},
      {"long last line, CR at the end", "a\r\n" + big + "\r", "a\r\n" + big + "\r\n"},
      {"long first line without a line feed", big + "\r", big + "\r\n"},
      {"long line, CR LF", big + "\r\nz\n", big + "\r\nz\r\n"},
      {"CR LF across the buffer's end", edge + "\r\n" + edge + "\r\n", edge + "\r\n" + edge + "\r\n"},
      // A line longer than the buffer whose CR is the buffer's last byte and
      // its LF the first of the next read: one CR, in either line-end mode.
      {"long line, CR LF across the buffer's end, CR LF file", "q\r\nX=" + std::string(bufsize - 2, 'p') + "\r\n",
       "q\r\nX=" + std::string(bufsize - 2, 'p') + "\r\n"},
      {"long line, CR LF across the buffer's end, LF file", "q\nX=" + std::string(bufsize - 2, 'p') + "\r\n",
       "q\nX=" + std::string(bufsize - 2, 'p') + "\r\n"},
      {"long first line, CR LF across the buffer's end", "X=" + std::string(bufsize - 2, 'p') + "\r\nq\n",
       "X=" + std::string(bufsize - 2, 'p') + "\r\nq\r\n"},
      {"long line, lone CR at the buffer's end", edge + "\rq\n", edge + "\rq\n"},
      {"line of exactly the buffer", std::string(bufsize, 'w') + "\nv\n",
       std::string(bufsize, 'w') + "\nv\n"},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {0, 1, 2, 3, 4096, 65535})
      EXPECT_EQ(passthrough(c.in, chunk), c.out) << c.what << ", chunk " << chunk;
    EXPECT_EQ(passthrough(c.in, 0, true), c.out) << c.what << ", mapped";
  }
}

TEST(Line, MappedInputAcrossItsWindows) {
  std::string lines;
  for (int i = 0; lines.size() < 3 * mapsize; i++) lines += "line " + std::to_string(i) + "\n";
  std::string edge(mapsize - 1, 'e');  // its CR is the window's last byte
  std::string huge(2 * mapsize + 5, 'h');
  const Case cases[] = {
      {"many lines", lines, lines},
      {"CR LF across the window's end", edge + "\r\nx\r\n", edge + "\r\nx\r\n"},
      {"CR LF across the window's end, LF file", "q\n" + edge.substr(2) + "\r\nx\n",
       "q\n" + edge.substr(2) + "\r\nx\n"},
      {"CR LF across the window's end, CR LF file", "q\r\n" + edge.substr(3) + "\r\nx\r\n",
       "q\r\n" + edge.substr(3) + "\r\nx\r\n"},
      {"bare LF across the window's end, CR LF file", "q\r\n" + edge.substr(2) + "\nx\r\n",
       "q\r\n" + edge.substr(2) + "\r\nx\r\n"},
      {"line longer than the window", huge + "\n" + lines, huge + "\n" + lines},
      {"Ctrl-Z in a later window", lines + "\x1a" "tail\n", lines},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(passthrough(c.in, 0, true), c.out) << c.what;
    EXPECT_EQ(passthrough(c.in, 0, false), c.out) << c.what;
  }
}

TEST(Line, LongLineHeadIsItsBeginning) {
  std::string line = "[EXT" + std::string(200000, 'x') + "\n";
  InMemory m(line, {.chunk = 1000});
  Io* io = m.io.get();
  ASSERT_TRUE(linenext(*io));
  EXPECT_FALSE(io->in.headiswhole);
  EXPECT_GE(linehead(*io).size(), bufsize - 1);
  EXPECT_TRUE(linehead(*io).starts_with("[EXTxxx"));
  EXPECT_FALSE(lineempty(*io));
  linedrop(*io);
  EXPECT_FALSE(linenext(*io));  // the rest of the line was not a line of its own
}

TEST(Line, OwnLineEndsFollowTheInput) {
  for (auto [input, eol] : {std::pair{"x\r\n", "\r\n"}, {"x\n", "\n"}, {"x", "\n"}, {"x\r", "\r\n"}, {"", "\n"}}) {
    InMemory m(input);
    while (linenext(*m.io)) linedrop(*m.io);
    putline(m.io->out, "own");
    ASSERT_TRUE(ioflush(*m.io));
    EXPECT_EQ(m.text, std::string("own") + eol) << input;
  }
}

TEST(Line, FailuresStopTheRunAndAreKept) {
  // A read failure keeps what was written before it and writes nothing after.
  {
    InMemory m("one\ntwo\nthree\n", {.readfail = 6});
    while (linenext(*m.io)) linecopy(*m.io);
    putline(m.io->out, "after");
    EXPECT_FALSE(ioflush(*m.io));
    EXPECT_EQ(iofault(*m.io), Fault::Read);
    EXPECT_EQ(ioerror(*m.io), EIO);
    EXPECT_EQ(m.text, "one\n");
  }
  // A write failure stops reading too.
  {
    std::string input(10 * bufsize, '\n');
    InMemory m(input, {.writefail = 100});
    while (linenext(*m.io)) linecopy(*m.io);
    EXPECT_FALSE(ioflush(*m.io));
    EXPECT_EQ(iofault(*m.io), Fault::Write);
    EXPECT_EQ(ioerror(*m.io), ENOSPC);
    EXPECT_LT(m.in.pos, input.size());
  }
}

TEST(Line, MappedInputCutShortBetweenTwoLooks) {
  // The second look at the same offset gives fewer bytes than the first:
  // a failure of its own kind, never a look past what is there.
  std::string lines;
  for (int i = 0; lines.size() < 2 * mapsize; i++) lines += "line " + std::to_string(i) + "\n";
  for (std::size_t cut : {std::size_t(0), std::size_t(100), mapsize - 100}) {
    InMemory m(lines, {.mapped = true, .cutat = cut});
    while (linenext(*m.io)) linecopy(*m.io);
    EXPECT_FALSE(ioflush(*m.io)) << cut;
    EXPECT_EQ(iofault(*m.io), Fault::CutShort) << cut;
    EXPECT_TRUE(std::string_view(lines).starts_with(m.text)) << cut;
  }
}

TEST(Line, UpperCasingTouchesOnlyAtoZ) {
  InMemory m("");
  putupper(m.io->out, "abz AZ09+-~ \xe4 ()");
  ioflush(*m.io);
  EXPECT_EQ(m.text, "ABZ AZ09+-~ \xe4 ()");
}

}  // namespace
