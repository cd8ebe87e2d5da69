#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

std::string exesuffix() {
  const char* suffix = std::getenv("TINTLIST_EXE_SUFFIX");
  return suffix ? suffix : "";
}

}  // namespace

std::string exename(std::string_view name) { return std::string(name) + exesuffix(); }

bool windowsprograms() {
  std::string s = exesuffix();
  for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s == ".exe";
}

bool programscrlf() { return windowsprograms(); }

std::string systemtext(std::string_view lf) {
  if (!programscrlf()) return std::string(lf);
  std::string s;
  for (char c : lf) {
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

std::string lftext(std::string_view text) {
  if (!programscrlf()) return std::string(text);
  std::string s;
  for (std::size_t i = 0; i < text.size(); i++)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) s += text[i];
  return s;
}

std::string errline(std::string_view text) { return systemtext(std::string(text) + "\n"); }

namespace {

// Whether every folder on the way to `folder` may be searched by any user.
bool searchablebyall(const std::filesystem::path& folder) {
  std::filesystem::path p = std::filesystem::absolute(folder);
  for (;;) {
    struct stat st;
    if (stat(p.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
    if (p == p.root_path()) return true;
    p = p.parent_path();
  }
}

// A copy of the programs in a folder of its own that any user can reach,
// removed when the tests end.
struct ProgramCopy {
  std::filesystem::path folder;
  explicit ProgramCopy(const std::filesystem::path& from) {
    char tmpl[] = "/tmp/tintlist-programs-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    folder = tmpl;
    chmod(tmpl, 0755);
    for (const auto& e : std::filesystem::directory_iterator(from))
      if (e.is_regular_file() && e.path().filename().string().starts_with("tintlist-"))
        std::filesystem::copy_file(e.path(), folder / e.path().filename());
  }
  ~ProgramCopy() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

// The folder the programs are run from. Some tests run a program as
// another user, behind setpriv, which keeps root's rights until it starts
// the program: a program started directly is reached whatever the folders
// on its way allow. An emulator opens the program later, with the other
// user's rights alone; when the build folder is closed to other users (a
// clone in a folder made by mktemp -d), the programs are then run from a
// copy that every user can reach.
std::string programfolder(bool emulated) {
  const char* bin = std::getenv("TINTLIST_BIN");
  std::string folder = bin && *bin ? bin : TINTLIST_BIN;
  if (!emulated || searchablebyall(folder)) return folder;
  static const ProgramCopy copy(folder);
  return copy.folder.string();
}

}  // namespace

std::vector<std::string> command(std::string_view name) {
  std::vector<std::string> cmd;
  if (const char* runner = std::getenv("TINTLIST_RUNNER"); runner && *runner) {
    std::istringstream words(runner);
    for (std::string w; words >> w;) cmd.push_back(w);
  }
  cmd.push_back(programfolder(!cmd.empty()) + "/" + exename(name));
  return cmd;
}

TempFile::TempFile(std::string_view text) {
  char tmpl[] = "/tmp/tintlist-test-XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) throw std::runtime_error("mkstemp");
  path = tmpl;
  for (std::size_t off = 0; off < text.size();) {
    ssize_t w = write(fd, text.data() + off, text.size() - off);
    if (w <= 0) throw std::runtime_error("write");
    off += std::size_t(w);
  }
  close(fd);
}

TempFile::~TempFile() { unlink(path.c_str()); }

std::string readfile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

namespace {

// The command line of a run, behind `front` (such as the meter).
std::vector<std::string> commandline(std::string_view name, const std::vector<std::string>& args,
                                     std::vector<std::string> front) {
  std::vector<std::string> cmd = std::move(front);
  for (std::string& c : command(name)) cmd.push_back(std::move(c));
  cmd.insert(cmd.end(), args.begin(), args.end());
  return cmd;
}

// Starts `cmd` with the file actions `fa`. The program gets the default
// action for a broken pipe even though the tests ignore it.
pid_t start(std::vector<std::string>& cmd, posix_spawn_file_actions_t& fa) {
  std::vector<char*> argv;
  for (std::string& a : cmd) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t def;
  sigemptyset(&def);
  sigaddset(&def, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &def);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start " + cmd[0] + ": " + std::strerror(rc));
  return pid;
}

// Waits for the program and fills in its status and, when it was
// measured, its peak memory.
void finish(pid_t pid, Proc& p, const std::string* meterfile) {
  int ws;
  while (waitpid(pid, &ws, 0) < 0) {
  }
  p.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  if (meterfile) {
    std::string kib = readfile(*meterfile);
    if (kib.empty()) throw std::runtime_error("the meter reported nothing");
    p.peakkib = std::stol(kib);
  }
}

// The meter in front of a measured run.
std::vector<std::string> meter(bool measure, const TempFile& meterfile) {
  if (!measure) return {};
  return {TINTLIST_PEAKRSS, meterfile.path};
}

// Runs `cmd` as runfds does; the meter, when it runs in front, reports to
// `meterfile`. While it runs, `during` is called with its process id.
Proc run(std::vector<std::string> cmd, int in, int out, const std::string* meterfile,
         const std::function<void(int pid)>& during = {}) {
  TempFile outfile, errfile;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (in == kClosed)
    posix_spawn_file_actions_addclose(&fa, 0);
  else
    posix_spawn_file_actions_adddup2(&fa, in, 0);
  if (out == kCapture)
    posix_spawn_file_actions_addopen(&fa, 1, outfile.path.c_str(), O_WRONLY | O_TRUNC, 0);
  else if (out == kClosed)
    posix_spawn_file_actions_addclose(&fa, 1);
  else
    posix_spawn_file_actions_adddup2(&fa, out, 1);
  posix_spawn_file_actions_addopen(&fa, 2, errfile.path.c_str(), O_WRONLY | O_TRUNC, 0);
  pid_t pid = start(cmd, fa);
  if (during) during(int(pid));
  Proc p;
  finish(pid, p, meterfile);
  if (out == kCapture) p.out = readfile(outfile.path);
  p.err = readfile(errfile.path);
  return p;
}

}  // namespace

Proc runfds(std::string_view name, const std::vector<std::string>& args, int in, int out,
            bool measure) {
  TempFile meterfile;
  return run(commandline(name, args, meter(measure, meterfile)), in, out,
             measure ? &meterfile.path : nullptr);
}

Proc runbehind(const std::vector<std::string>& front, std::string_view name,
               const std::vector<std::string>& args, int in, int out,
               const std::function<void(int pid)>& during) {
  return run(commandline(name, args, front), in, out, nullptr, during);
}

Proc runpiped(std::string_view name, const std::vector<std::string>& args, int in,
              const std::function<void(int fd)>& feed,
              const std::function<void(std::string_view piece)>& take, bool measure) {
  // A write to a pipe whose reader has gone fails instead of ending the tests.
  static const bool ignored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)ignored;
  TempFile errfile, meterfile;
  std::vector<std::string> cmd = commandline(name, args, meter(measure, meterfile));
  int inpipe[2] = {-1, -1}, outpipe[2];
  if ((in == kFeed && pipe2(inpipe, O_CLOEXEC) != 0) || pipe2(outpipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in == kFeed ? inpipe[0] : in, 0);
  posix_spawn_file_actions_adddup2(&fa, outpipe[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, errfile.path.c_str(), O_WRONLY | O_TRUNC, 0);
  pid_t pid = start(cmd, fa);
  close(outpipe[1]);
  std::thread feeder;
  if (in == kFeed) {
    close(inpipe[0]);
    feeder = std::thread([&] {
      feed(inpipe[1]);
      close(inpipe[1]);
    });
  }
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = read(outpipe[0], buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    take({buf.data(), std::size_t(n)});
  }
  close(outpipe[0]);
  if (feeder.joinable()) feeder.join();
  Proc p;
  finish(pid, p, measure ? &meterfile.path : nullptr);
  p.err = readfile(errfile.path);
  return p;
}

Proc runwith(std::string_view name, std::string_view input, const std::vector<std::string>& args) {
  TempFile f(input);
  int fd = open(f.path.c_str(), O_RDONLY);
  Proc p = runfds(name, args, fd);
  close(fd);
  return p;
}

std::string golden(std::string_view name) {
  return readfile(std::string(TINTLIST_GOLDEN) + "/" + std::string(name));
}

FedPipe::FedPipe(const std::string& input) {
  // A write to a pipe whose reader has gone fails instead of ending the tests.
  signal(SIGPIPE, SIG_IGN);
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  fd = p[0];
  feeder = std::thread([&input, w = p[1]] {
    for (std::size_t off = 0; off < input.size();) {
      ssize_t n = write(w, input.data() + off, input.size() - off);
      if (n <= 0) break;
      off += std::size_t(n);
    }
    close(w);
  });
}

FedPipe::~FedPipe() {
  close(fd);
  feeder.join();
}

std::vector<std::string> strace(const std::vector<std::string>& options, const std::string& log) {
  std::vector<std::string> front = {"strace", "-f", "-o", log};
  front.insert(front.end(), options.begin(), options.end());
  front.push_back("--");
#ifdef TINTLIST_SANITIZED
  // The leak checker gives up on a traced program and fails the run.
  front.insert(front.begin(), {"env", "ASAN_OPTIONS=detect_leaks=0"});
#endif
  return front;
}

bool canstrace() {
  static const bool can = !std::getenv("TINTLIST_RUNNER") &&
                          runbehind(strace({}), "tintlist-m8", {"--version"}, 0).status == 0;
  return can;
}
