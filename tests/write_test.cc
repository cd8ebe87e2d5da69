// The writer: text and runs of input of every length, gathered or written
// from where they stand, come out in order and in large pieces.
#include "core/write.h"

#include <gtest/gtest.h>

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
        if (at / mapsize != (at - n) / mapsize) letgo(w);
      }
      ASSERT_TRUE(writeflush(w));
      EXPECT_TRUE(samebytes(m.text, want)) << round << pieces;
      EXPECT_LE(m.out.writes, want.size() / bufsize + want.size() / mapsize + 2) << round << pieces;
    }
  }
}

}  // namespace
