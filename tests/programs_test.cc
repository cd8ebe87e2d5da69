// What every program writes of its own, for each assembler it serves: on
// input without an "[EXTENSIONS]" line, the instructions, byte for byte
// as its expected output under golden/ has them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "process.h"
#include "programs.h"

namespace {

TEST(Programs, InstructionMode) {
  for (const Program& p : programs) {
    for (const Served& s : served(*p.profile)) {
      SCOPED_TRACE(p.name + " " + s.argument);
      const std::vector<std::string> args = s.argument.empty() ? std::vector<std::string>{}
                                                               : std::vector<std::string>{s.argument};
      const std::string want = golden(goldenname(p.folder, s));
      Proc r = runwith(p.name, "", args);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, systemtext(want));
      EXPECT_EQ(r.err, "");

      int devnull = open("/dev/null", O_RDONLY);
      r = runfds(p.name, args, devnull);
      close(devnull);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, systemtext(want));

      // Nothing in front of "[EXTENSIONS]": the file is copied first,
      // without the empty lines at its end.
      r = runwith(p.name, "FOO=1\n\n", args);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, "FOO=1\n" + want);
    }
  }
}

}  // namespace
