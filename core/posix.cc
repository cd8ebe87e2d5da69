// The system beneath the core on Unix.
#include "core/platform.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <dirent.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>

#include "core/message.h"

namespace {

// A name in a folder that is open: the update works relative to the
// folder, so that the length of its path does not matter. `shown` is the
// folder as messages name it.
struct Place {
  int dir;
  char name[NAME_MAX + 1];
  char shown[4096];
};
Place target = {-1, {}, {}};  // the opened file, where links lead
Place bakat = {-1, {}, {}};   // its backup, beside the name given
int targetfd = -1;
struct stat targetst;         // the opened file as it was read

// The temporary files in hand, by Temp. A signal handler reads `live`, `dir`
// and `name`, so they are set before a file is handed to it and cleared,
// with the signals held, once it is renamed.
struct Pending {
  volatile sig_atomic_t live;
  int fd;
  int dir;
  char name[NAME_MAX + 1];
};
Pending temps[2] = {{0, -1, -1, {}}, {0, -1, -1, {}}};

// The signals that end a program from outside, which remove the temporary
// files first.
constexpr int ending[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

char why[256];
void setwhy(const char* s) {
  std::size_t n = std::min(std::strlen(s), sizeof why - 1);
  std::memcpy(why, s, n);
  why[n] = 0;
}
void setwhy(int e) { setwhy(std::strerror(e)); }
// "what: why", or "what NAME: why".
void setwhy(std::string_view what, std::string_view name, int e) {
  if (name.empty()) name = "";
  std::snprintf(why, sizeof why, "%.*s%s%.*s: %s", int(what.size()), what.data(),
                name.empty() ? "" : " ", int(name.size()), name.data(), std::strerror(e));
}

void droptemps() {
  for (Pending& t : temps)
    if (t.live) unlinkat(t.dir, t.name, 0);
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
  for (int sig : ending) sigaddset(&sa.sa_mask, sig);
  for (int sig : ending) {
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
  for (int sig : ending) sigaddset(&set, sig);
  sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

long sourceread(void* ctx, char* buf, std::size_t n) {
  FdIn& f = *static_cast<FdIn*>(ctx);
  ssize_t r = read(f.fd, buf, n);
  if (r > 0) {
    f.last = buf;
    f.lastn = std::size_t(r);
    f.total += std::uint64_t(r);
  }
  return r;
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

// Copies `s` into `buf` with a zero behind it, cut to fit.
template <std::size_t N>
void setstr(char (&buf)[N], std::string_view s) {
  std::size_t n = std::min(s.size(), N - 1);
  std::memcpy(buf, s.data(), n);
  buf[n] = 0;
}

// Opens folder `path` relative to `at`: to read, so that it can be
// flushed and listed, or else to find names in it only.
int openfolder(int at, const char* path) {
  int fd = openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

// Splits `path` into its folder (".", "/" or what stands in front of the
// last slash) and its last part.
void split(std::string_view path, char (&dir)[PATH_MAX], std::string_view& base) {
  std::size_t slash = path.rfind('/');
  base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string_view d = slash == std::string_view::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  setstr(dir, d);
}

// Moves `p` to the folder `dir` (relative to p's own) and the name `base`
// in it; false when it cannot be opened. `path` is the way there as
// written in a link.
bool moveto(Place& p, const char* dir, std::string_view base, std::string_view path) {
  if (base.size() > NAME_MAX) {
    setwhy(ENAMETOOLONG);
    return false;
  }
  int fd = openfolder(p.dir, dir);
  if (fd < 0) {
    setwhy(errno);
    return false;
  }
  if (p.dir >= 0) close(p.dir);
  p.dir = fd;
  setstr(p.name, base.empty() ? std::string_view(".") : base);
  std::string_view d = dir;
  if (path.starts_with('/')) {
    setstr(p.shown, d);
  } else if (d != ".") {
    char shown[sizeof p.shown + PATH_MAX];
    std::snprintf(shown, sizeof shown, "%s/%s", p.shown, dir);
    setstr(p.shown, shown);
  }
  return true;
}

// Follows the symbolic links that `p` names to the file they lead to.
bool follow(Place& p) {
  for (int hops = 0;; hops++) {
    char link[PATH_MAX];
    ssize_t n = readlinkat(p.dir, p.name, link, sizeof link - 1);
    // Not a link, or not there: opening it tells.
    if (n < 0) return true;
    if (hops == 40) {
      setwhy(ELOOP);
      return false;
    }
    link[n] = 0;
    char dir[PATH_MAX];
    std::string_view base;
    split({link, std::size_t(n)}, dir, base);
    if (!moveto(p, dir, base, link)) return false;
  }
}

// Whether `a` and `b` are one file in one state.
bool samestate(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The name of temporary file `t`: the name of the file it replaces, cut,
// then ".`prog`-", six random letters or digits and ".tmp". Without
// `random`, just what stands in front of the random part.
void tempname(Temp t, std::string_view prog, bool random, char (&name)[NAME_MAX + 1]) {
  const char* base = t == Temp::New ? target.name : bakat.name;
  std::snprintf(name, sizeof name, "%.128s%s.%.*s-", base, t == Temp::New ? "" : ".bak",
                int(std::min<std::size_t>(prog.size(), 64)), prog.data());
  if (!random) return;
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char r[6];
  if (getrandom(r, sizeof r, 0) != sizeof r) {
    // Without the system's randomness, the time and the process tell runs apart.
    static unsigned long long x = (unsigned long long)(getpid()) * 2654435761u;
    for (unsigned char& c : r) c = (unsigned char)((x = x * 6364136223846793005ull + 1) >> 33);
  }
  std::size_t n = std::strlen(name);
  for (unsigned char c : r) name[n++] = letters[c % (sizeof letters - 1)];
  std::memcpy(name + n, ".tmp", 5);
}

// Hands the new name `name` in folder `dir` to the signal handler as
// temporary file `t`, made by `make`, which returns 0 or sets errno.
template <class Make>
bool newtemp(Temp t, int dir, const char (&name)[NAME_MAX + 1], Make make) {
  Pending& p = temps[int(t)];
  catchsignals();
  holdsignals(true);
  int rc = make();
  int e = errno;
  if (rc == 0) {
    std::memcpy(p.name, name, sizeof name);
    p.dir = dir;
    p.live = 1;
  }
  holdsignals(false);
  errno = e;
  return rc == 0;
}

// The extended attributes of a file: their names, each ended by a zero.
// `list` is false, with errno set, when they cannot be read.
bool listxattrs(int fd, char (&names)[65536], std::size_t& len) {
  ssize_t n = flistxattr(fd, names, sizeof names);
  if (n < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) n = 0;
  if (n < 0) return false;
  len = std::size_t(n);
  return true;
}

bool hasname(const char* names, std::size_t len, const char* name) {
  for (const char* p = names; p < names + len; p += std::strlen(p) + 1)
    if (std::strcmp(p, name) == 0) return true;
  return false;
}

// Gives file `to` every extended attribute of `from`, and takes from it
// those `from` lacks (an access list it took from its folder's default).
bool copyxattrs(int from, int to) {
  static char names[65536], own[65536], value[65536];
  std::size_t len, ownlen;
  if (!listxattrs(from, names, len)) {
    setwhy("cannot read its extended attributes", {}, errno);
    return false;
  }
  for (const char* name = names; name < names + len; name += std::strlen(name) + 1) {
    ssize_t n = fgetxattr(from, name, value, sizeof value);
    if (n < 0 || fsetxattr(to, name, value, std::size_t(n), 0) != 0) {
      setwhy("cannot keep its extended attribute", name, errno);
      return false;
    }
  }
  if (!listxattrs(to, own, ownlen)) {
    setwhy("cannot read the extended attributes of the new file", {}, errno);
    return false;
  }
  for (const char* name = own; name < own + ownlen; name += std::strlen(name) + 1)
    if (!hasname(names, len, name) && fremovexattr(to, name) != 0 && errno != ENODATA) {
      setwhy("cannot remove the extended attribute the new file took from its folder", name,
             errno);
      return false;
    }
  return true;
}

// Flushes folder `dir`, so that a rename in it lasts. Nothing to be done
// when it fails: the file is in place already, and some file systems
// cannot flush a folder.
void syncfolder(int dir) { fsync(dir); }
}  // namespace

void systemargs(int&, char**&) {}

bool isfile(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

bool fileat(int fd, std::uint64_t& offset, std::uint64_t& size) {
  struct stat st;
  off_t at;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (at = lseek(fd, 0, SEEK_CUR)) < 0) return false;
  offset = std::uint64_t(at);
  size = std::uint64_t(st.st_size);
  return true;
}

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
  f = FdIn{fd, 0, nullptr, 0, 0, 0, nullptr, 0, 0, 0};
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

bool fdagain(FdIn& f) {
  struct stat st;
  off_t at;
  if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || (at = lseek(f.fd, 0, SEEK_CUR)) < 0)
    return false;
  f.resume = std::uint64_t(at);
  return lseek(f.fd, off_t(f.start), SEEK_SET) >= 0;
}

void fdresume(const FdIn& f) { lseek(f.fd, off_t(f.resume), SEEK_SET); }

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

long fdreadnow(int fd, char* buf, std::size_t n) {
  pollfd p = {fd, POLLIN, 0};
  int rc;
  do rc = poll(&p, 1, 0);
  while (rc < 0 && errno == EINTR);
  if (rc == 0) return -2;
  return fdread(fd, buf, n);
}

bool openfile(const char* name, int& fd, std::uint64_t& size) {
  char dir[PATH_MAX];
  std::string_view base;
  if (std::strlen(name) >= PATH_MAX) {
    setwhy(ENAMETOOLONG);
    return false;
  }
  split(name, dir, base);
  bakat.dir = AT_FDCWD;
  if (!moveto(bakat, dir, base, "/")) return false;
  setstr(bakat.shown, dir);
  // Until the name, under the lock, still leads to the file locked: a
  // program that held the lock before may have renamed a new file over it.
  for (int tries = 0; tries < 1000; tries++) {
    if (target.dir >= 0) close(target.dir);
    target = bakat;
    target.dir = fcntl(bakat.dir, F_DUPFD_CLOEXEC, 0);
    if (target.dir < 0) {
      setwhy(errno);
      return false;
    }
    if (!follow(target)) return false;
    // Not held up by a pipe's missing writer: anything but a regular file
    // is refused.
    fd = openat(target.dir, target.name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0 && errno == ELOOP) continue;  // a link again, since it was followed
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
    int rc;
    do rc = flock(fd, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      setwhy("cannot lock it", {}, errno);
      close(fd);
      return false;
    }
    struct stat now;
    if (fstatat(target.dir, target.name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        fstat(fd, &targetst) == 0 && now.st_dev == targetst.st_dev &&
        now.st_ino == targetst.st_ino) {
      targetfd = fd;
      size = std::uint64_t(targetst.st_size);
      return true;
    }
    close(fd);
  }
  setwhy("it was replaced again and again while it was opened");
  return false;
}

void startsignals() { signal(SIGXFSZ, SIG_IGN); }

long readat(int fd, char* buf, std::size_t n, std::uint64_t off) {
  for (;;) {
    ssize_t r = pread(fd, buf, n, off_t(off));
    if (r >= 0) return long(r);
    if (errno != EINTR) {
      setwhy(errno);
      return -1;
    }
  }
}

bool fdrewind(int fd) {
  if (lseek(fd, 0, SEEK_SET) == 0) return true;
  setwhy(errno);
  return false;
}

void closefile(int fd) {
  close(fd);
  if (fd == targetfd) targetfd = -1;
}

void leftovers(std::string_view prog, void (*told)(void* ctx, std::string_view name), void* ctx) {
  for (Temp t : {Temp::New, Temp::Backup}) {
    Place& at = t == Temp::New ? target : bakat;
    if (t == Temp::Backup && std::strlen(bakat.name) + 4 > NAME_MAX) continue;
    char stem[NAME_MAX + 1];
    tempname(t, prog, false, stem);
    std::size_t n = std::strlen(stem);
    int fd = openat(at.dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = fd < 0 ? nullptr : fdopendir(fd);
    if (!d) {
      if (fd >= 0) close(fd);
      continue;
    }
    while (dirent* e = readdir(d)) {
      std::string_view name = e->d_name;
      if (name.size() != n + 10 || !name.starts_with(stem) || !name.ends_with(".tmp")) continue;
      bool random = true;
      for (char c : name.substr(n, 6))
        random = random && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
      struct stat st;
      if (!random || fstatat(at.dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(st.st_mode))
        continue;
      if (unlinkat(at.dir, e->d_name, 0) == 0) told(ctx, name);
    }
    closedir(d);
  }
  // A leftover backup may have been a name of the file itself.
  fstat(targetfd, &targetst);
}

unsigned long filelinks() { return (unsigned long)(targetst.st_nlink); }

std::string_view tempfolder(Temp t) { return t == Temp::New ? target.shown : bakat.shown; }

bool tempopen(Temp t, std::string_view prog, int& fd) {
  Pending& p = temps[int(t)];
  Place& at = t == Temp::New ? target : bakat;
  char name[NAME_MAX + 1];
  for (int tries = 0; tries < 100; tries++) {
    tempname(t, prog, true, name);
    int made = -1;
    if (newtemp(t, at.dir, name, [&] {
          made = openat(at.dir, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
          return made < 0 ? -1 : 0;
        })) {
      fd = p.fd = made;
      return true;
    }
    if (errno != EEXIST) break;
  }
  setwhy(errno);
  return false;
}

int backuplink(std::string_view prog) {
  char name[NAME_MAX + 1];
  // A folder where the backup goes would refuse it only once the file is
  // replaced.
  char bak[NAME_MAX + 8];
  std::snprintf(bak, sizeof bak, "%s.bak", bakat.name);
  struct stat st;
  if (fstatat(bakat.dir, bak, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
    setwhy(EISDIR);
    return -1;
  }
  for (int tries = 0; tries < 100; tries++) {
    tempname(Temp::Backup, prog, true, name);
    if (newtemp(Temp::Backup, bakat.dir, name,
                [&] { return linkat(target.dir, target.name, bakat.dir, name, 0); })) {
      // The new name changed the file's change time, and nothing else.
      struct stat now;
      if (fstat(targetfd, &now) == 0 && now.st_dev == targetst.st_dev &&
          now.st_ino == targetst.st_ino && now.st_size == targetst.st_size &&
          now.st_mtim.tv_sec == targetst.st_mtim.tv_sec &&
          now.st_mtim.tv_nsec == targetst.st_mtim.tv_nsec)
        targetst.st_ctim = now.st_ctim;
      return 1;
    }
    if (errno != EEXIST) break;
  }
  // Another file system, a file system without links, or a file this user
  // may not link to.
  if (errno == EXDEV || errno == EPERM || errno == EMLINK || errno == ENOTSUP ||
      errno == EOPNOTSUPP || errno == ENOSYS)
    return 0;
  setwhy(errno);
  return -1;
}

bool tempkeep(Temp t) {
  int fd = temps[int(t)].fd;
  char ids[64];
  std::snprintf(ids, sizeof ids, "(%lu:%lu)", (unsigned long)targetst.st_uid,
                (unsigned long)targetst.st_gid);
  if (fchown(fd, targetst.st_uid, targetst.st_gid) != 0) {
    setwhy("cannot keep its owner and group", ids, errno);
    return false;
  }
  if (!copyxattrs(targetfd, fd)) return false;
  // Last, as a change of owner or of attributes may clear the set-user-ID
  // and set-group-ID bits.
  mode_t mode = targetst.st_mode & 07777;
  char bits[16];
  std::snprintf(bits, sizeof bits, "%04o", unsigned(mode));
  if (fchmod(fd, mode) != 0) {
    setwhy("cannot keep its mode", bits, errno);
    return false;
  }
  // The system may quietly leave out what this user may not give.
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_uid != targetst.st_uid || st.st_gid != targetst.st_gid ||
      (st.st_mode & 07777) != mode) {
    setwhy("cannot keep its mode", bits, EPERM);
    return false;
  }
  return true;
}

bool tempflush(Temp t) {
  Pending& p = temps[int(t)];
  if (fsync(p.fd) != 0) {
    setwhy(errno);
    return false;
  }
  int rc = close(p.fd);
  p.fd = -1;
  if (rc != 0) {
    setwhy(errno);
    return false;
  }
  return true;
}

bool unchanged() {
  struct stat now;
  return fstatat(target.dir, target.name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         samestate(now, targetst);
}

bool tempcommit(Temp t) {
  Pending& p = temps[int(t)];
  Place& at = t == Temp::New ? target : bakat;
  char dest[NAME_MAX + 8];
  std::snprintf(dest, sizeof dest, "%s%s", at.name, t == Temp::New ? "" : ".bak");
  // Renamed and no longer the handler's, as one step for the signals.
  holdsignals(true);
  int rc = renameat(p.dir, p.name, at.dir, dest);
  int e = errno;
  if (rc == 0) p.live = 0;
  holdsignals(false);
  if (rc != 0) {
    setwhy(e);
    return false;
  }
  syncfolder(at.dir);
  return true;
}

void tempdrop(Temp t) {
  Pending& p = temps[int(t)];
  if (p.fd >= 0) close(p.fd);
  p.fd = -1;
  holdsignals(true);
  if (p.live) unlinkat(p.dir, p.name, 0);
  p.live = 0;
  holdsignals(false);
}

std::string_view reason() { return why; }
