// Inputs that the fuzz targets found, kept as tests: each once made the
// core misbehave. Run them in the build with the sanitizers too, where
// undefined behaviour stops the run.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "inprocess.h"
#include "profiles/m8/m8.h"

namespace {

// A file without an "[EXTENSIONS]" line is copied, its last line ended,
// and followed by what a run on empty input writes.
TEST(Found, PlainLinesInFrontOfTheInstructions) {
  const std::string tail = runmem(profilem8, "").out;
  struct Case {
    std::string_view in, copied;
  };
  const Case cases[] = {
      // The fast path through plain lines stepped back over a line end
      // with an unsigned offset that overflowed: undefined behaviour, even
      // where the bytes came out right.
      {"o\nr\nz", "o\nr\nz\n"},
      {"o\r\nr\r\nz", "o\r\nr\r\nz\r\n"},
  };
  for (const Case& c : cases) {
    std::string want = std::string(c.copied);
    want += c.copied.find('\r') == std::string_view::npos ? tail : dos(tail);
    for (bool mapped : {false, true}) {
      Ran r = runmem(profilem8, c.in, {.mapped = mapped});
      EXPECT_EQ(r.status, 0) << c.in;
      EXPECT_EQ(r.out, want) << c.in << (mapped ? ", mapped" : "");
    }
  }
}

}  // namespace
