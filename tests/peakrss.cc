// peakrss FILE PROGRAM [ARGS...]: runs the program and writes its peak
// resident memory, in KiB, to FILE; exits as the program did (128 plus the
// signal number when a signal ended it).
//
// The kernel counts a new program's peak from the memory of the process it
// was started from, so a program started by the large test process would
// be charged with the tests' memory. Started from this small process
// instead, it is charged with nearly nothing but its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: peakrss FILE PROGRAM [ARGS...]\n", stderr);
    return 125;
  }
  pid_t pid = fork();
  if (pid < 0) return 126;
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int ws;
  rusage ru;
  while (wait4(pid, &ws, 0, &ru) < 0)
    if (errno != EINTR) return 126;
  if (std::FILE* f = std::fopen(argv[1], "w")) {
    std::fprintf(f, "%ld\n", ru.ru_maxrss);
    std::fclose(f);
  }
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}
