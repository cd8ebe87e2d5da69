// The system beneath the core on Unix.
#include "core/platform.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>

#include "core/message.h"

namespace {

// The temporary files in hand, by Temp, with the files they replace. A
// signal handler reads `live` and `path`, so both are set before a file is
// handed to it and cleared, with the signals held, once it is renamed.
struct Pending {
  volatile sig_atomic_t live;
  int fd;
  char path[PATH_MAX];  // the temporary file
  char dest[PATH_MAX];  // the file it replaces
};
Pending temps[2] = {{0, -1, {}, {}}, {0, -1, {}, {}}};

// The opened file: where it is, and what the new one keeps of it.
char target[PATH_MAX];
struct stat targetst;

char why[256];
void setwhy(const char* s) {
  std::size_t n = std::min(std::strlen(s), sizeof why - 1);
  std::memcpy(why, s, n);
  why[n] = 0;
}
void setwhy(int e) { setwhy(std::strerror(e)); }

void droptemps() {
  for (Pending& t : temps)
    if (t.live) unlink(t.path);
}

void onsignal(int sig) {
  droptemps();
  signal(sig, SIG_DFL);
  raise(sig);
}

// A mapped file cut short: the missing bytes cannot be had.
char busmsg[msgsize];
std::size_t buslen;

void onbus(int) {
  droptemps();
  errout({busmsg, buslen});
  _exit(2);
}

void catchsignals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onsignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&sa.sa_mask, sig);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored when the program started stays ignored.
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

// Holds or lets through the signals that remove temporary files.
void holdsignals(bool hold) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
  sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

long sourceread(void* ctx, char* buf, std::size_t n) {
  return read(static_cast<FdIn*>(ctx)->fd, buf, n);
}

// A regular file is looked at where it is, mapped into memory a window at
// a time, instead of being copied into the buffer.
const char* fdmap(void* ctx, std::uint64_t off, std::size_t want, std::size_t* len, bool* last) {
  FdIn& f = *static_cast<FdIn*>(ctx);
  if (f.base) munmap(f.base, f.maplen);
  f.base = nullptr;
  std::uint64_t pos = f.start + off;
  // The size is asked again only near its end, where the file may have
  // grown, or been cut short.
  if (pos + want > f.size) {
    struct stat st;
    if (fstat(f.fd, &st) != 0) return nullptr;
    f.size = std::uint64_t(st.st_size);
    if (f.size < f.first) {
      errno = EFAULT;
      return nullptr;
    }
  }
  std::uint64_t size = f.size;
  std::uint64_t n = pos < size ? std::min<std::uint64_t>(want, size - pos) : 0;
  *len = std::size_t(n);
  *last = pos + n >= size;
  if (n == 0) return "";
  std::uint64_t page = std::uint64_t(sysconf(_SC_PAGESIZE));
  std::uint64_t lead = pos % page;
  void* p = mmap(nullptr, std::size_t(lead + n), PROT_READ, MAP_PRIVATE, f.fd, off_t(pos - lead));
  if (p == MAP_FAILED) return nullptr;
  madvise(p, std::size_t(lead + n), MADV_SEQUENTIAL);
  f.base = static_cast<char*>(p);
  f.maplen = std::size_t(lead + n);
  return f.base + lead;
}

// Whether `f.fd` is a file that can be mapped, from its offset on.
bool mappable(FdIn& f) {
  struct stat st;
  if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
  off_t at = lseek(f.fd, 0, SEEK_CUR);
  if (at < 0) return false;
  f.start = std::uint64_t(at);
  f.first = std::uint64_t(st.st_size);
  return true;
}

// Copies `s` into `buf` with a zero behind it; false if it does not fit.
bool setpath(char (&buf)[PATH_MAX], std::string_view s) {
  if (s.size() >= sizeof buf) {
    setwhy(ENAMETOOLONG);
    return false;
  }
  std::memcpy(buf, s.data(), s.size());
  buf[s.size()] = 0;
  return true;
}

// Opens and flushes the folder that holds `path`, so that a rename in it
// lasts.
void syncfolder(const char* path) {
  std::string_view p = path;
  std::size_t slash = p.rfind('/');
  char dir[PATH_MAX];
  if (!setpath(dir, slash == std::string_view::npos ? "." : slash == 0 ? "/" : p.substr(0, slash)))
    return;
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Nothing to be done when it fails: the new file is in place already,
  // and some file systems cannot flush a folder.
  fsync(fd);
  close(fd);
}

}  // namespace

void stdbinary() {}

bool terminal(int fd) { return isatty(fd) != 0; }

bool samefile(int a, int b) {
  struct stat x, y;
  if (fstat(a, &x) != 0 || fstat(b, &y) != 0) return false;
  // A pipe read and written by the same program waits on itself for ever.
  bool file = S_ISREG(x.st_mode) && S_ISREG(y.st_mode);
  bool pipe = S_ISFIFO(x.st_mode) && S_ISFIFO(y.st_mode);
  return (file || pipe) && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

void errout(std::string_view s) {
  while (!s.empty()) {
    ssize_t w = write(2, s.data(), s.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s.remove_prefix(std::size_t(w));
  }
}

Source fdsource(FdIn& f, int fd, std::string_view cutshort) {
  f = FdIn{fd, 0, nullptr, 0, 0, 0};
  Source src{sourceread, nullptr, &f, terminal(fd)};
  if (!src.terminal && mappable(f)) {
    src.map = fdmap;
    buslen = std::min(cutshort.size(), sizeof busmsg);
    std::memcpy(busmsg, cutshort.data(), buslen);
    signal(SIGBUS, onbus);
  }
  return src;
}

bool fdrelease(FdIn& f, bool mapped, std::uint64_t looked) {
  if (!mapped) return true;
  lseek(f.fd, off_t(f.start + looked), SEEK_SET);
  if (f.base) munmap(f.base, f.maplen);
  f.base = nullptr;
  // A cut within the last page of what was mapped reads as zero bytes, and
  // one behind what was looked at last goes unseen: the size tells.
  struct stat st;
  return !(fstat(f.fd, &st) == 0 && std::uint64_t(st.st_size) < f.first);
}

long fdwrite(void* ctx, const char* buf, std::size_t n) {
  return write(*static_cast<int*>(ctx), buf, n);
}

static long writepieces(void* ctx, const Piece* pieces, int n) {
#ifdef IOV_MAX
  // Fewer where the system takes fewer at once: the rest goes next time.
  if (n > IOV_MAX) n = IOV_MAX;
#endif
  iovec v[maxpieces];
  for (int i = 0; i < n; i++) v[i] = {const_cast<char*>(pieces[i].data), pieces[i].size};
  return writev(*static_cast<int*>(ctx), v, n);
}
long (*const fdwritev)(void*, const Piece*, int) = writepieces;

long fdread(int fd, char* buf, std::size_t n) {
  for (;;) {
    ssize_t r = read(fd, buf, n);
    if (r >= 0) return long(r);
    if (errno != EINTR) {
      setwhy(errno);
      return -1;
    }
  }
}

bool openfile(const char* name, int& fd, std::uint64_t& size) {
  // The file itself, where a symbolic link leads: it is read, and replaced.
  if (!realpath(name, target)) {
    setwhy(errno);
    return false;
  }
  // Not held up by a pipe's missing writer: anything but a regular file is
  // refused.
  fd = open(target, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    setwhy(errno);
    return false;
  }
  if (fstat(fd, &targetst) != 0 || !S_ISREG(targetst.st_mode)) {
    if (S_ISDIR(targetst.st_mode))
      setwhy(EISDIR);
    else
      setwhy("not a regular file");
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size = std::uint64_t(targetst.st_size);
  return true;
}

bool fdrewind(int fd) {
  if (lseek(fd, 0, SEEK_SET) == 0) return true;
  setwhy(errno);
  return false;
}

void closefile(int fd) { close(fd); }

bool tempopen(Temp t, const char* dest, std::string_view prog, int& fd) {
  Pending& p = temps[int(t)];
  if (!setpath(p.dest, t == Temp::New ? std::string_view(target) : std::string_view(dest)))
    return false;
  // The name of the file it replaces, cut so that the whole name stays a
  // name the system takes.
  std::string_view d = p.dest;
  std::size_t slash = d.rfind('/');
  std::string_view dir = slash == std::string_view::npos ? "" : d.substr(0, slash + 1);
  std::string_view base = d.substr(dir.size()).substr(0, 128);
  std::string_view progname = prog.substr(0, 64);
  char name[PATH_MAX];
  std::size_t n = 0;
  for (std::string_view s : {dir, base, std::string_view("."), progname,
                             std::string_view("-XXXXXX.tmp")}) {
    if (n + s.size() >= sizeof name) {
      setwhy(ENAMETOOLONG);
      return false;
    }
    std::memcpy(name + n, s.data(), s.size());
    n += s.size();
  }
  name[n] = 0;
  catchsignals();
  holdsignals(true);
  fd = mkostemps(name, 4, O_CLOEXEC);
  int e = errno;
  if (fd >= 0) {
    std::memcpy(p.path, name, n + 1);
    p.fd = fd;
    p.live = 1;
  }
  holdsignals(false);
  if (fd < 0) {
    setwhy(e);
    return false;
  }
  // What the file had: owner and group where this user may give them (the
  // group alone, else), then the permission bits, which a change of owner
  // may clear.
  if (fchown(fd, targetst.st_uid, targetst.st_gid) != 0)
    (void)!fchown(fd, uid_t(-1), targetst.st_gid);
  if (fchmod(fd, targetst.st_mode & 07777) != 0) {
    setwhy(errno);
    tempdrop(t);
    return false;
  }
  return true;
}

bool tempcommit(Temp t) {
  Pending& p = temps[int(t)];
  if (fsync(p.fd) != 0) {
    setwhy(errno);
    tempdrop(t);
    return false;
  }
  if (close(p.fd) != 0) {
    p.fd = -1;
    setwhy(errno);
    tempdrop(t);
    return false;
  }
  p.fd = -1;
  // Renamed and no longer the handler's, as one step for the signals.
  holdsignals(true);
  int rc = rename(p.path, p.dest);
  int e = errno;
  if (rc == 0) p.live = 0;
  holdsignals(false);
  if (rc != 0) {
    setwhy(e);
    tempdrop(t);
    return false;
  }
  syncfolder(p.dest);
  return true;
}

void tempdrop(Temp t) {
  Pending& p = temps[int(t)];
  if (p.fd >= 0) close(p.fd);
  p.fd = -1;
  holdsignals(true);
  if (p.live) unlink(p.path);
  p.live = 0;
  holdsignals(false);
}

std::string_view reason() { return why; }
