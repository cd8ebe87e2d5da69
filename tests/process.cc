#include "process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

std::vector<std::string> command(std::string_view name) {
  std::vector<std::string> cmd;
  if (const char* runner = std::getenv("TINTLIST_RUNNER"); runner && *runner) {
    std::istringstream words(runner);
    for (std::string w; words >> w;) cmd.push_back(w);
  }
  const char* bin = std::getenv("TINTLIST_BIN");
  const char* suffix = std::getenv("TINTLIST_EXE_SUFFIX");
  cmd.push_back(std::string(bin && *bin ? bin : TINTLIST_BIN) + "/" + std::string(name) +
                (suffix ? suffix : ""));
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

Proc runfds(std::string_view name, const std::vector<std::string>& args, int in, int out) {
  std::vector<std::string> cmd = command(name);
  cmd.insert(cmd.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : cmd) argv.push_back(a.data());
  argv.push_back(nullptr);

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

  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start " + cmd[0] + ": " + std::strerror(rc));
  int ws;
  while (waitpid(pid, &ws, 0) < 0) {
  }
  Proc p;
  p.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  if (out == kCapture) p.out = readfile(outfile.path);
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
