// Running the programs under test as processes, with real standard input
// and output.
#ifndef TINTLIST_TESTS_PROCESS_H
#define TINTLIST_TESTS_PROCESS_H

#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct Proc {
  int status = -1;  // exit status, or 128 + signal number
  std::string out, err;
  long peakkib = -1;  // runs with `measure`: the program's peak resident memory in KiB
};

// The command that starts program `name` (such as "tintlist-m8"): its path
// under the build's program folder, or under $TINTLIST_BIN when set, behind
// $TINTLIST_RUNNER when set (for programs run under an emulator; from a copy
// any user can reach when the folder is closed to other users).
std::vector<std::string> command(std::string_view name);

// The file name of program `name` as it is run, with $TINTLIST_EXE_SUFFIX.
std::string exename(std::string_view name);

// Whether the programs under test are built for Windows (their file names
// end in ".exe"): where the input fixes no line ends (no input, --help,
// messages) they write CR LF, as the DOS programs before them did.
bool programscrlf();

// Whether they are Windows programs, which run under Wine: what they do
// with files, signals and descriptors is then Wine's. Programs built for
// another processor, which run under qemu-user, do what they do here.
bool windowsprograms();

// Text written with LF line ends as such a program writes it where the
// input fixes no line ends: with CR LF for programs built for Windows.
std::string systemtext(std::string_view lf);
// The other way: a program's text with LF line ends (for Windows
// programs, each CR LF made LF).
std::string lftext(std::string_view text);

// `text` as one line on standard error.
std::string errline(std::string_view text);

// Standard input and output of a run: a file descriptor to pass, or kCapture
// (standard output only: captured and returned), or kClosed.
inline constexpr int kCapture = -2, kClosed = -1;

// Runs `name` with `args` on the given descriptors; standard error is
// always captured. With `measure`, the program is started through a small
// meter process that reports its peak resident memory: a program started
// straight from the tests would be charged with the memory of the tests.
Proc runfds(std::string_view name, const std::vector<std::string>& args, int in, int out = kCapture,
            bool measure = false);

// Runs `name` as runfds does, started by the command `front` (a program
// and its arguments, such as a tracer, or one that changes a limit and then
// starts the rest of its command line): `front`, then the program's command
// line. While it runs, `during` is called with its process id.
Proc runbehind(const std::vector<std::string>& front, std::string_view name,
               const std::vector<std::string>& args, int in, int out = kCapture,
               const std::function<void(int pid)>& during = {});

// Standard input of runpiped: a pipe that the `feed` function writes.
inline constexpr int kFeed = -3;

// Runs `name` with `args`, its standard output a pipe whose bytes go to
// `take` piece by piece as they come. Its standard input is the descriptor
// `in`, or with kFeed a pipe that `feed` writes to beside the run; once the
// program has ended, writes to that pipe fail with EPIPE. Neither input nor
// output is ever held whole, so a run can move any amount of data.
Proc runpiped(std::string_view name, const std::vector<std::string>& args, int in,
              const std::function<void(int fd)>& feed,
              const std::function<void(std::string_view piece)>& take, bool measure = false);

// A pipe that a thread of its own fills with `input` and then closes: `fd`
// is its reading end. Going out of scope closes `fd`, so that a writer
// whose reader stopped early gets EPIPE, and waits for the thread.
struct FedPipe {
  explicit FedPipe(const std::string& input);
  ~FedPipe();
  int fd;
  std::thread feeder;
};

// Runs `name` with `args` and `input` as its standard input, a regular file.
Proc runwith(std::string_view name, std::string_view input, const std::vector<std::string>& args = {});

// A temporary file holding `text`, removed with the object.
struct TempFile {
  explicit TempFile(std::string_view text = "");
  ~TempFile();
  std::string path;
};

std::string readfile(const std::string& path);

// strace in front of a run (for runbehind), following its children, with
// the options `options`, its trace to `log`.
std::vector<std::string> strace(const std::vector<std::string>& options,
                                const std::string& log = "/dev/null");
// Whether strace can trace the programs here: not under an emulator, whose
// own calls it would see and fail.
bool canstrace();

// The expected output kept beside the tests.
std::string golden(std::string_view name);

#endif
