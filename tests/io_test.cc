/*
 * Drives the core's text layer with bytes in memory and compares what comes out byte for byte. A
 * MemIn and a MemOut are joined to one Io by ioinit; linenext then steps through the input,
 * linecopy passes a line on or linedrop discards it, and ioflush comes before the text is looked
 * at. The same cases run with reads of several sizes and with mapped input, since the result must
 * not depend on where a read, buffer or window ends. The input's line end carries over to lines
 * without one, and a failure stays in the Io.
 */
#include "core/io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "core/memio.h"

namespace {

// Copies every line of `input` through the text layer, `chunk` bytes a read,
// or looking at the input where it is.
std::string passthrough(std::string_view input, std::size_t chunk, bool mapped = false) {
  MemIn in{input};
  in.chunk = chunk;
  std::string text;
  MemOut out{&text};
  auto io = std::make_unique<Io>();
  ioinit(*io, memsource(in, false, mapped), memsink(out));
  while (linenext(*io)) linecopy(*io);
  // Written bytes may still wait in the Io's buffer, so `text` is complete only after this flush.
  EXPECT_TRUE(ioflush(*io));
  return text;
}

struct Case {
  const char* what;
  std::string in, out;
};

TEST(Io, LinesComeThroughWhole) {
  // More than three buffers long, so such a line cannot be held whole and must pass through in
  // parts.
  std::string big(3 * bufsize + 17, 'x');
  std::string edge(bufsize - 1, 'y');  // the CR of its CR LF is the buffer's last byte
  // A literal is split after \x1a where the next letter, such as c or a, would be read as another
  // hex digit. Strings with NUL bytes give their length, 6, because a plain char pointer would end
  // at the first NUL.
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
      {"long line, lone CR at the buffer's end", edge + "\rq\n", edge + "\rq\n"},
      {"line of exactly the buffer", std::string(bufsize, 'w') + "\nv\n",
       std::string(bufsize, 'w') + "\nv\n"},
  };
  for (const Case& c : cases) {
    // At one byte a read, CR and LF arrive in separate reads, so a CR cannot be judged before more
    // input is seen. 0 sets no limit.
    for (std::size_t chunk : {0, 1, 2, 3, 4096, 65535})
      EXPECT_EQ(passthrough(c.in, chunk), c.out) << c.what << ", chunk " << chunk;
    EXPECT_EQ(passthrough(c.in, 0, true), c.out) << c.what << ", mapped";
  }
}

TEST(Io, MappedInputAcrossItsWindows) {
  std::string lines;
  // Stops once the text holds at least three windows, so lines of uneven length fall across the
  // window ends.
  for (int i = 0; lines.size() < 3 * mapsize; i++) lines += "line " + std::to_string(i) + "\n";
  std::string edge(mapsize - 1, 'e');  // its CR is the window's last byte
  std::string huge(2 * mapsize + 5, 'h');
  const Case cases[] = {
      {"many lines", lines, lines},
      {"CR LF across the window's end", edge + "\r\nx\r\n", edge + "\r\nx\r\n"},
      {"line longer than the window", huge + "\n" + lines, huge + "\n" + lines},
      {"Ctrl-Z in a later window", lines + "\x1a" "tail\n", lines},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(passthrough(c.in, 0, true), c.out) << c.what;
    // The same bytes by plain reads must give the same text as the mapped look.
    EXPECT_EQ(passthrough(c.in, 0, false), c.out) << c.what;
  }
}

TEST(Io, LongLineHeadIsItsBeginning) {
  std::string line = "[EXT" + std::string(200000, 'x') + "\n";
  MemIn in{line};
  // Far less than the head's length, so linenext has to gather many reads before it can return the
  // beginning of the line.
  in.chunk = 1000;
  MemOut out{};
  auto io = std::make_unique<Io>();
  ioinit(*io, memsource(in), memsink(out));
  ASSERT_TRUE(linenext(*io));
  // The line has 200004 bytes before its LF. The check needs bufsize to stay below that: `whole`
  // is false when the head is only part of the line.
  EXPECT_FALSE(io->whole);
  EXPECT_GE(linehead(*io).size(), bufsize - 1);
  EXPECT_TRUE(linehead(*io).starts_with("[EXTxxx"));
  EXPECT_FALSE(lineempty(*io));
  linedrop(*io);
  EXPECT_FALSE(linenext(*io));  // the rest of the line was not a line of its own
}

TEST(Io, OwnLineEndsFollowTheInput) {
  // The first element spells out std::pair so that the list's type can be deduced; the others
  // follow it. An input without a line end, or an empty one, gives LF, while a lone CR at the end
  // counts as CR LF.
  for (auto [input, eol] : {std::pair{"x\r\n", "\r\n"}, {"x\n", "\n"}, {"x", "\n"}, {"x\r", "\r\n"}, {"", "\n"}}) {
    MemIn in{input};
    std::string text;
    MemOut out{&text};
    auto io = std::make_unique<Io>();
    ioinit(*io, memsource(in), memsink(out));
    while (linenext(*io)) linedrop(*io);
    // Comes after the reading loop, when the input's line end is known, and since the lines were
    // dropped it is the only output.
    putline(*io, "own");
    ASSERT_TRUE(ioflush(*io));
    EXPECT_EQ(text, std::string("own") + eol) << input;
  }
}

TEST(Io, FailuresStopTheRunAndAreKept) {
  // A read failure keeps what was written before it and writes nothing after.
  {
    MemIn in{"one\ntwo\nthree\n"};
    // Bytes 0 to 3 are "one\n" and 4 and 5 are "tw", so the failure falls inside the second line.
    // That half line must not appear in the output, not even with a line end added.
    in.failat = 6;
    std::string text;
    MemOut out{&text};
    auto io = std::make_unique<Io>();
    ioinit(*io, memsource(in), memsink(out));
    while (linenext(*io)) linecopy(*io);
    // The fault is already set here, so this line must leave no trace in `text`.
    putline(*io, "after");
    EXPECT_FALSE(ioflush(*io));
    EXPECT_EQ(io->fault, Fault::Read);
    EXPECT_EQ(io->error, EIO);
    EXPECT_EQ(text, "one\n");
  }
  // A write failure stops reading too.
  {
    // Ten buffers of input, so that the failing write comes while much is still unread; input that
    // fitted one buffer could be used up before the first write, and the check of `in.pos` would
    // prove nothing.
    std::string input(10 * bufsize, '\n');
    MemIn in{input};
    MemOut out{};
    out.failat = 100;
    auto io = std::make_unique<Io>();
    ioinit(*io, memsource(in), memsink(out));
    while (linenext(*io)) linecopy(*io);
    EXPECT_FALSE(ioflush(*io));
    EXPECT_EQ(io->fault, Fault::Write);
    EXPECT_EQ(io->error, ENOSPC);
    EXPECT_LT(in.pos, input.size());
  }
}

TEST(Io, UpperCasingTouchesOnlyAtoZ) {
  MemIn in{""};
  std::string text;
  MemOut out{&text};
  auto io = std::make_unique<Io>();
  ioinit(*io, memsource(in), memsink(out));
  // The byte \xe4 is a small letter in Latin-1, which upper casing by locale could change; here it
  // must stay.
  putupper(*io, "abz AZ09+-~ \xe4 ()");
  ioflush(*io);
  EXPECT_EQ(text, "ABZ AZ09+-~ \xe4 ()");
}

}  // namespace
