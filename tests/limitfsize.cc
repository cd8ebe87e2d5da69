// limitfsize [-n] BYTES PROGRAM [ARGS...]: runs PROGRAM with its files
// limited to BYTES, as `ulimit -f` does, with the default action of the
// signal of a write past the limit, as a shell leaves it: the program must
// see to it. With -n the signal is ignored instead, for a program run
// under an emulator, which gets the signal in the program's place.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  bool ignore = argc > 1 && std::strcmp(argv[1], "-n") == 0;
  if (ignore) {
    argv++;
    argc--;
  }
  if (argc < 3) {
    std::fputs("usage: limitfsize [-n] BYTES PROGRAM [ARGS...]\n", stderr);
    return 127;
  }
  rlimit lim;
  lim.rlim_cur = lim.rlim_max = std::strtoull(argv[1], nullptr, 10);
  if (setrlimit(RLIMIT_FSIZE, &lim) != 0 || signal(SIGXFSZ, ignore ? SIG_IGN : SIG_DFL) == SIG_ERR) {
    std::perror("limitfsize");
    return 127;
  }
  execvp(argv[2], argv + 2);
  std::perror(argv[2]);
  return 127;
}
