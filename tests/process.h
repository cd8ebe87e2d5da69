// Running the programs under test as processes, with real standard input
// and output.
#ifndef TINTLIST_TESTS_PROCESS_H
#define TINTLIST_TESTS_PROCESS_H

#include <string>
#include <string_view>
#include <vector>

struct Proc {
  int status = -1;  // exit status, or 128 + signal number
  std::string out, err;
};

// The command that starts program `name` (such as "tintlist-m8"): its path
// under the build's program folder, or under $TINTLIST_BIN when set, behind
// $TINTLIST_RUNNER when set (for programs run under an emulator).
std::vector<std::string> command(std::string_view name);

// Standard input and output of a run: a file descriptor to pass, or kCapture
// (standard output only: captured and returned), or kClosed.
inline constexpr int kCapture = -2, kClosed = -1;

// Runs `name` with `args` on the given descriptors; standard error is
// always captured.
Proc runfds(std::string_view name, const std::vector<std::string>& args, int in, int out = kCapture);

// Runs `name` with `args` and `input` as its standard input, a regular file.
Proc runwith(std::string_view name, std::string_view input, const std::vector<std::string>& args = {});

// A temporary file holding `text`, removed with the object.
struct TempFile {
  explicit TempFile(std::string_view text = "");
  ~TempFile();
  std::string path;
};

std::string readfile(const std::string& path);

// The expected output kept beside the tests.
std::string golden(std::string_view name);

#endif
