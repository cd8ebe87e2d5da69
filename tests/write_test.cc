// The writer: text and runs of input of every length, gathered or written
// from where they stand, come out in order and in large pieces.
#include "core/write.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "inprocess.h"

namespace {

TEST(Write, RunsAndTextInOrder) {
  std::mt19937 rng(19);
  std::string input(1 << 22, 'x');
  for (char& c : input) c = char('a' + rng() % 26);
  for (bool pieces : {true, false}) {
    for (int round = 0; round < 20; round++) {
      InMemory m("", {.pieces = pieces});
      Writer& w = m.io->out;
      std::string want;
      std::size_t at = 0;
      // Runs around the length that goes out where it stands, and longer
      // than the buffer, between short texts; the input let go once a window.
      while (at < input.size() - 3 * bufsize) {
        std::size_t n = round % 2 ? 1000 + rng() % 64 : rng() % (bufsize + 2000);
        putinput(w, {input.data() + at, n});
        want.append(input, at, n);
        at += n + rng() % 2;  // and now and then not the bytes that follow
        if (rng() % 3 == 0) {
          put(w, "\r\n");
          want += "\r\n";
        }
        // As before a mapped input's window moves.
        if (at / mapsize != (at - n) / mapsize) releaseinput(w);
      }
      ASSERT_TRUE(writeflush(w));
      EXPECT_TRUE(samebytes(m.text, want)) << round << pieces;
      EXPECT_LE(m.out.writes, want.size() / bufsize + want.size() / mapsize + 2) << round << pieces;
    }
  }
}

// The writer at the edges of its buffer and of its table of pieces: what
// each sequence of writes makes, in order, however full they are, and
// however few of the bytes each call of the sink takes.
TEST(Write, EdgesOfTheBufferAndOfThePieces) {
  const std::string input(2 << 20, 'i');
  // Input of another make-up, which pieces may point into until the flush.
  std::string shortinput(1600, 0);
  for (std::size_t i = 0; i < shortinput.size(); i++) shortinput[i] = char('a' + i % 26);
  struct Case {
    const char* what;
    std::function<std::string(Writer& w)> write;  // returns what it should make
  };
  const Case cases[] = {
      {"as many pieces as the table holds, and more: many short texts between long runs",
       [&](Writer& w) {
         std::string want;
         for (std::size_t at = 0; at + 1025 <= 1500 * 1025; at += 1025) {
           putinput(w, {input.data() + at, 1024});
           put(w, ";");
           want.append(1024, 'i') += ';';
         }
         return want;
       }},
      {"upper-cased text behind a buffer filled to its last byte",
       [&](Writer& w) {
         const std::string fill(bufsize - 1, 'f');
         put(w, "x");
         put(w, fill);
         putupper(w, "abc");
         return "x" + fill + "ABC";
       }},
      {"CR LF line ends behind a buffer with one byte of room",
       [&](Writer& w) {
         const std::string fill(bufsize - 1, 'f');
         eolsettle(w, true);
         put(w, fill);
         puteols(w, 3);
         return fill + "\r\n\r\n\r\n";
       }},
      {"input with a text of its own behind it, the input filling the buffer to its last byte",
       [&](Writer& w) {
         std::string want;
         // Copied at once where input and text fit, else the input fills
         // the buffer and the text goes into the next; both lengths of
         // text, and input too long for the short copy.
         for (std::size_t n : {std::size_t(700), std::size_t(1000)})
           for (std::string_view t : {";", "\r\n"}) {
             const std::string fill(bufsize - n - want.size() % bufsize, 'f');
             put(w, fill);
             putinputtext(w, {shortinput.data(), n}, t);
             want.append(fill).append(shortinput, 0, n).append(t);
           }
         return want;
       }},
      {"long runs with a text of one byte or none behind each, more than the table holds, "
       "between texts gathered and short runs copied",
       [&](Writer& w) {
         std::string want;
         const std::string_view texts[] = {";", "", "\r"};
         for (std::size_t i = 0; i < 2500; i++) {
           const std::size_t at = i * 7 % 1000, n = 256 + i * 13 % 300;
           putinputtext(w, {shortinput.data() + at, n}, texts[i % 3]);
           want.append(shortinput, at, n).append(texts[i % 3]);
           if (i % 5 == 0) {
             put(w, "=");
             want += '=';
           }
           if (i % 7 == 0) {
             putinputtext(w, {shortinput.data() + at, 40}, ";");
             want.append(shortinput, at, 40) += ';';
           }
         }
         return want;
       }},
      {"a long run with a text of one byte behind it, the buffer filled to its last byte",
       [&](Writer& w) {
         const std::string fill(bufsize - 1, 'f');
         put(w, "x");
         put(w, fill);
         // And a text gathered behind them, which needs the room left.
         const std::string text(100, '=');
         putinputtext(w, {shortinput.data(), 300}, ";");
         putinputtext(w, {shortinput.data() + 1, 300}, ";");
         put(w, text);
         return "x" + fill + shortinput.substr(0, 300) + ";" + shortinput.substr(1, 300) + ";" + text;
       }},
      {"long runs with a text of one byte behind each, which fill the table to its last piece",
       [&](Writer& w) {
         // A part of lineout and a run each: the text in front, then the
         // run, and the text behind the last when they go out.
         std::string want = "=";
         put(w, "=");
         for (std::size_t i = 0; i < maxpieces; i++) {
           putinputtext(w, {shortinput.data() + i % 1000, 256}, ";");
           want.append(shortinput, i % 1000, 256) += ';';
         }
         return want;
       }},
      {"long runs with a carriage return behind each and a text in front, which fill the "
       "table to its last piece, and a text behind them",
       [&](Writer& w) {
         // Runs that wait alone first, so that three pieces a round (the
         // text, the run, the carriage return) come to the table's end.
         std::string want;
         for (std::size_t i = 0; i < (maxpieces - 3) % 3; i++) {
           putinputtext(w, {shortinput.data() + i, 300}, "");
           want.append(shortinput, i, 300);
         }
         for (std::size_t i = 0; i < maxpieces / 3 + 2; i++) {
           put(w, "=");
           putinputcr(w, {shortinput.data() + i % 1000, 256});
           want.append("=").append(shortinput, i % 1000, 256) += '\r';
         }
         put(w, "=");
         return want + "=";
       }},
      {"a text longer than the buffer behind a run that waits as a piece",
       [&](Writer& w) {
         const std::string text(bufsize + 10, 't');
         putinput(w, {input.data(), 2000});
         put(w, text);
         return std::string(2000, 'i') + text;
       }},
      {"input with texts of its own around it, copied block by block, copied at once or "
       "going out as a piece: every length, at the buffer's end, behind a run",
       [&](Writer& w) {
         std::string want;
         const std::string_view texts[] = {"", ";", "\r\n"};
         for (int round = 0; round < 3000; round++) {
           // Most of them short, the rest up to longer than a piece.
           const std::size_t n = std::size_t(round % 4 ? round * 7 % 300 : round * 7 % 1500);
           const std::string_view t = texts[round % 3];
           if (round % 11 == 0) {
             // A run waits: what follows goes behind it.
             putinput(w, {input.data(), std::size_t(round % 40 + 1)});
             want.append(std::size_t(round % 40 + 1), 'i');
           }
           putinputtext(w, {shortinput.data(), n}, t);
           want.append(shortinput, 0, n).append(t);
         }
         return want;
       }},
      {"input with a carriage return behind it, as in front of a bare line feed: every "
       "length, behind a run, behind a full buffer, more pieces than the table holds and more "
       "than a window's worth",
       [&](Writer& w) {
         std::string want;
         const std::string fill(bufsize - 1, 'f');
         for (int round = 0; round < 3000; round++) {
           // Short ones copied, the rest long enough to go out as a piece.
           const std::size_t n = std::size_t(round % 2 ? round * 7 % 300 : 256 + round * 13 % 1000);
           if (round % 11 == 0) {
             putinput(w, {input.data(), std::size_t(round % 40 + 1)});
             want.append(std::size_t(round % 40 + 1), 'i');
           }
           if (round % 500 == 7) {
             put(w, fill);
             want += fill;
           }
           putinputcr(w, {shortinput.data() + round % 200, n});
           want.append(shortinput, std::size_t(round % 200), n) += '\r';
         }
         return want;
       }},
  };
  for (const Case& c : cases)
    for (bool pieces : {true, false})
      // Each call writing all it is given, or at most a byte or a
      // thousand of it, so that it ends inside a piece or at its end.
      for (std::size_t chunk : {std::size_t(0), std::size_t(1), std::size_t(1000)}) {
        InMemory m("", {.writechunk = chunk, .pieces = pieces});
        const std::string want = c.write(m.io->out);
        ASSERT_TRUE(writeflush(m.io->out)) << c.what;
        EXPECT_TRUE(samebytes(m.text, want))
            << c.what << (pieces ? ", in pieces" : "") << ", at most " << chunk << " a write";
      }
}

// Long runs of input, each put with a text of its own behind it, wait as
// pieces until they hold a window's worth, and then go out together: as
// few writes as that makes, none much larger than a window's worth. So
// too runs with a carriage return behind each, as in front of bare line
// feeds, and the two mixed.
TEST(Write, PiecesGoOutAWindowsWorthAtATime) {
  std::mt19937 rng(23);
  std::string input(8 << 20, 0);
  for (char& c : input) c = char('a' + rng() % 26);
  constexpr std::size_t longest = 60000;
  enum class Behind { TextOrNone, CarriageReturn, Any };
  for (Behind behind : {Behind::TextOrNone, Behind::CarriageReturn, Behind::Any}) {
    InMemory m("");
    Writer& w = m.io->out;
    std::string want;
    for (std::size_t at = 0; at + longest + copyblock < input.size();) {
      const std::size_t n = 256 + rng() % (longest - 256);
      const bool cr = behind == Behind::CarriageReturn || (behind == Behind::Any && rng() % 3 == 0);
      if (cr) {
        putinputcr(w, {input.data() + at, n});
        want.append(input, at, n) += '\r';
      } else {
        const std::string_view t = rng() % 2 ? ";" : "";
        putinputtext(w, {input.data() + at, n}, t);
        want.append(input, at, n).append(t);
      }
      at += n + 1;
    }
    ASSERT_TRUE(writeflush(w));
    EXPECT_TRUE(samebytes(m.text, want)) << int(behind);
    EXPECT_LE(m.out.writes, want.size() / piecesworth + 1) << int(behind);
    EXPECT_LE(m.out.largest, piecesworth + longest + bufsize) << int(behind);
  }
}

}  // namespace
