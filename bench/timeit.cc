// timeit: times whole processes, alternating, and prints medians.
//
//   timeit [--runs N] [--warmup N] [--limit SECONDS] [--against NAME] [--title TEXT] COMMANDS
//
// Each line of COMMANDS is one command (blank lines and lines starting with
// '#' are skipped), its fields separated by blanks:
//
//   NAME REF BYTES IN OUT PROGRAM [ARGUMENT...]
//
// NAME labels the row; REF is the NAME of the row this one is compared with,
// or "-"; BYTES is what the command moves, for the throughput, or "-"; the
// command runs with standard input from the file IN and standard output to
// the file OUT. No field holds a blank.
//
// A regular file OUT is removed before each run, outside the timing: the
// command then writes a new file, as it does behind the shell's "> OUT",
// whose emptying of an old file the shell pays before the command starts.
// (Emptying a file of hundreds of megabytes takes tens of milliseconds,
// more once its blocks were written back, and would only add noise.)
//
// Each round runs every command once, each round starting one command
// further on, so that all commands see the same state of the machine.
// After the warm-up rounds, each command's wall time, user and system time
// and peak resident memory are taken from wait4 and the median is printed:
// wall and CPU (user + system) time, their ratios to the reference's
// medians, the throughput at the median wall time and the highest peak
// resident memory of all runs.
//
// With --against, a column beside the ratios to each row's reference gives
// every row's median wall time over that of the row called NAME: the
// commands are then measured against two yardsticks at once (such as cat
// and the least work the programs must do).
//
// With --limit, a run may take that many seconds of CPU time at most: a
// command whose run goes over is stopped and not run again, and its row
// says so instead of giving times. (A benchmark of many files then ends
// in bounded time even when one command is very slow on one of them.)
//
// The peak resident memory that the kernel reports for a child starts from
// what the forking process had resident when it forked, so this program
// keeps itself small (and is linked statically where it can be); its own
// peak is printed in the heading.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <ctime>

namespace {

constexpr int maxcmds = 32;
constexpr int maxargs = 32;
constexpr int maxruns = 2000;

struct Cmd {
  char text[1024];  // the line, cut into fields
  const char* name;
  const char* refname;
  int ref;  // row index, or -1
  double bytes;
  const char* in;
  const char* out;
  char* argv[maxargs + 1];
  int runs;
  double wall[maxruns], user[maxruns], sys[maxruns], cpu[maxruns];
  long maxrss;  // KiB
  int failed;   // runs that did not exit with status 0
  bool overlimit;  // a run went over the CPU time limit
  int laststatus;
};

Cmd cmds[maxcmds];
int ncmds;
int limit;  // seconds of CPU time a run may take, or 0
int against = -1;  // with --against, the row every wall time is also divided by

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; }

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double median(const double* v, int n) {
  if (n == 0) return 0;
  double s[maxruns];
  std::copy(v, v + n, s);
  std::sort(s, s + n);
  return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

bool readcommands(const char* path) {
  std::FILE* f = std::fopen(path, "r");
  if (!f) {
    std::fprintf(stderr, "timeit: %s: %s\n", path, std::strerror(errno));
    return false;
  }
  char line[1024];
  int lineno = 0;
  while (std::fgets(line, sizeof line, f)) {
    lineno++;
    char* p = line;
    while (*p == ' ' || *p == '\t') p++;
    if (*p == '#' || *p == '\n' || *p == '\0') continue;
    if (ncmds == maxcmds) {
      std::fprintf(stderr, "timeit: %s: more than %d commands\n", path, maxcmds);
      return false;
    }
    Cmd& c = cmds[ncmds];
    std::strcpy(c.text, p);
    char* field[maxargs + 5];
    int n = 0;
    for (char* t = std::strtok(c.text, " \t\n"); t && n < maxargs + 5; t = std::strtok(nullptr, " \t\n"))
      field[n++] = t;
    if (n < 6) {
      std::fprintf(stderr, "timeit: %s:%d: want NAME REF BYTES IN OUT PROGRAM [ARGUMENT...]\n",
                   path, lineno);
      return false;
    }
    c.name = field[0];
    c.refname = field[1];
    c.bytes = std::strcmp(field[2], "-") == 0 ? 0 : std::strtod(field[2], nullptr);
    c.in = field[3];
    c.out = field[4];
    int k = 0;
    for (int i = 5; i < n; i++) c.argv[k++] = field[i];
    c.argv[k] = nullptr;
    ncmds++;
  }
  std::fclose(f);
  for (int i = 0; i < ncmds; i++) {
    cmds[i].ref = -1;
    if (std::strcmp(cmds[i].refname, "-") == 0) continue;
    for (int j = 0; j < ncmds; j++)
      if (std::strcmp(cmds[j].name, cmds[i].refname) == 0) cmds[i].ref = j;
    if (cmds[i].ref < 0) {
      std::fprintf(stderr, "timeit: %s: no command named %s\n", path, cmds[i].refname);
      return false;
    }
  }
  return ncmds > 0;
}

// Runs the command once; records the run unless `warmup`.
void runonce(Cmd& c, bool warmup) {
  if (c.overlimit) return;
  struct stat st;
  if (lstat(c.out, &st) == 0 && S_ISREG(st.st_mode)) unlink(c.out);
  double t0 = now();
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(c.in, O_RDONLY);
    int out = open(c.out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(126);
    close(in);
    close(out);
    if (limit > 0) {
      rlimit rl = {rlim_t(limit), rlim_t(limit) + 1};  // then SIGXCPU, a second later SIGKILL
      setrlimit(RLIMIT_CPU, &rl);
    }
    execvp(c.argv[0], c.argv);
    _exit(127);
  }
  if (pid < 0) {
    std::fprintf(stderr, "timeit: fork: %s\n", std::strerror(errno));
    std::exit(2);
  }
  int status;
  rusage ru;
  while (wait4(pid, &status, 0, &ru) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "timeit: wait4: %s\n", std::strerror(errno));
      std::exit(2);
    }
  }
  double t1 = now();
  if (limit > 0 && WIFSIGNALED(status) &&
      (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL) &&
      seconds(ru.ru_utime) + seconds(ru.ru_stime) >= limit) {
    c.overlimit = true;
    return;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    c.failed++;
    c.laststatus = status;
  }
  if (warmup || c.runs == maxruns) return;
  int r = c.runs++;
  c.wall[r] = t1 - t0;
  c.user[r] = seconds(ru.ru_utime);
  c.sys[r] = seconds(ru.ru_stime);
  c.cpu[r] = c.user[r] + c.sys[r];
  if (ru.ru_maxrss > c.maxrss) c.maxrss = ru.ru_maxrss;
}

void printrss(long kib) {
  if (kib >= 10240)
    std::printf(" %7.0f MiB", double(kib) / 1024);
  else
    std::printf(" %7.1f MiB", double(kib) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 11, warmup = 2;
  const char* title = nullptr;
  const char* list = nullptr;
  const char* againstname = nullptr;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--warmup") == 0 && i + 1 < argc) {
      warmup = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--limit") == 0 && i + 1 < argc) {
      limit = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--against") == 0 && i + 1 < argc) {
      againstname = argv[++i];
    } else if (std::strcmp(argv[i], "--title") == 0 && i + 1 < argc) {
      title = argv[++i];
    } else if (!list && argv[i][0] != '-') {
      list = argv[i];
    } else {
      list = nullptr;
      break;
    }
  }
  if (!list || runs < 1 || runs > maxruns || warmup < 0 || limit < 0) {
    std::fputs("Usage: timeit [--runs N] [--warmup N] [--limit SECONDS] [--against NAME] "
               "[--title TEXT] COMMANDS\n",
               stderr);
    return 1;
  }
  if (!readcommands(list)) return 1;
  if (againstname) {
    for (int i = 0; i < ncmds; i++)
      if (std::strcmp(cmds[i].name, againstname) == 0) against = i;
    if (against < 0) {
      std::fprintf(stderr, "timeit: %s: no command named %s\n", list, againstname);
      return 1;
    }
  }
  std::fflush(stdout);

  for (int r = 0; r < warmup + runs; r++)
    for (int j = 0; j < ncmds; j++) runonce(cmds[(j + r) % ncmds], r < warmup);

  rusage self;
  getrusage(RUSAGE_SELF, &self);
  std::printf("%s%s%d alternating runs each after %d warm-up; medians; timeit's own RSS %.1f MiB\n",
              title ? title : "", title ? ": " : "", runs, warmup, double(self.ru_maxrss) / 1024);
  std::printf("%-22s %8s %8s %8s %8s %7s %7s", "command", "wall ms", "user ms", "sys ms", "cpu ms",
              "wall x", "cpu x");
  if (against >= 0) {
    char heading[32];
    std::snprintf(heading, sizeof heading, "x %s", cmds[against].name);
    std::printf(" %7s", heading);
  }
  std::printf(" %8s %11s\n", "MiB/s", "peak RSS");
  double wall[maxcmds], cpu[maxcmds];
  for (int i = 0; i < ncmds; i++) {
    wall[i] = median(cmds[i].wall, cmds[i].runs);
    cpu[i] = median(cmds[i].cpu, cmds[i].runs);
  }
  int status = 0;
  for (int i = 0; i < ncmds; i++) {
    Cmd& c = cmds[i];
    if (c.overlimit) {
      std::printf("%-22s over the limit of %d s of CPU time in a run\n", c.name, limit);
      continue;
    }
    std::printf("%-22s %8.2f %8.2f %8.2f %8.2f", c.name, wall[i] * 1e3,
                median(c.user, c.runs) * 1e3, median(c.sys, c.runs) * 1e3, cpu[i] * 1e3);
    if (c.ref >= 0 && c.ref != i && !cmds[c.ref].overlimit) {
      std::printf(" %7.2f", wall[i] / wall[c.ref]);
      if (cpu[c.ref] > 0)
        std::printf(" %7.2f", cpu[i] / cpu[c.ref]);
      else
        std::printf(" %7s", "-");
    } else {
      bool isref = false;
      for (int j = 0; j < ncmds; j++) isref = isref || cmds[j].ref == i;
      std::printf(" %7s %7s", isref ? "ref" : "-", isref ? "ref" : "-");
    }
    if (against == i)
      std::printf(" %7s", "ref");
    else if (against >= 0 && !cmds[against].overlimit && wall[against] > 0)
      std::printf(" %7.2f", wall[i] / wall[against]);
    else if (against >= 0)
      std::printf(" %7s", "-");
    if (c.bytes > 0 && wall[i] > 0)
      std::printf(" %8.0f", c.bytes / (1 << 20) / wall[i]);
    else
      std::printf(" %8s", "-");
    printrss(c.maxrss);
    if (c.failed) {
      if (WIFEXITED(c.laststatus))
        std::printf("  FAILED %d times (exit %d)", c.failed, WEXITSTATUS(c.laststatus));
      else
        std::printf("  FAILED %d times (signal %d)", c.failed, WTERMSIG(c.laststatus));
      status = 2;
    }
    std::printf("\n");
  }
  return status;
}
