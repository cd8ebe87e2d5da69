// The system beneath the core on Unix: what POSIX gives. What one system
// gives beyond it is in a file of its own (unix.h: linux.cc).
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <dirent.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/filesystem.h"
#include "core/platform.h"
#include "core/texts.h"
#include "core/unix.h"

namespace {

// What the signal handlers must read, and so stands here rather than in
// the handles the calls are given:
//
// - the journal files in hand, by Role, which the signals that end a
//   program from outside remove first: set before a file is handed to the
//   handler and cleared, with the signals held, once it is renamed;
// - the input that is mapped, whose pages the handler of SIGBUS replaces
//   with zero bytes when the file was cut short under them, marking it cut
//   (which the writes then read), and the size of a page.
struct Pending {
  volatile sig_atomic_t live;
  int dir;
  char name[nameroom];
};
Pending pending[2] = {{0, -1, {}}, {0, -1, {}}};
FdIn* volatile mapped = nullptr;
std::size_t pagesize = 4096;

// The signals that end a program from outside, which remove the temporary
// files first.
constexpr int ending[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The system's words for the last failure, which failreason() gives: as errno
// is, the one channel of the calls that is not handed to them.
char why[512];
void setwhy(const char* s) {
  std::size_t n = std::min(std::strlen(s), sizeof why - 1);
  std::memcpy(why, s, n);
  why[n] = 0;
}
void setwhy(int e) { setwhy(std::strerror(e)); }
// "what: why", or "what NAME: why", and `more` behind it.
void setwhy(std::string_view what, std::string_view name, int e, std::string_view more = {}) {
  if (name.empty()) name = "";
  if (more.empty()) more = "";
  std::snprintf(why, sizeof why, "%.*s%s%.*s: %s%.*s", int(what.size()), what.data(),
                name.empty() ? "" : " ", int(name.size()), name.data(), std::strerror(e),
                int(more.size()), more.data());
}

void onsignal(int sig) {
  for (Pending& t : pending)
    if (t.live) unlinkat(t.dir, t.name, 0);
  signal(sig, SIG_DFL);
  raise(sig);
}

// A page of the mapped input that is gone (the file was cut short): a page
// of zero bytes in its place, and the input marked cut. A fault anywhere
// else is let happen again, as the fault it is.
void onbus(int sig, siginfo_t* info, void*) {
  FdIn* f = mapped;
  char* at = static_cast<char*>(info->si_addr);
  if (f && f->base && at >= f->base && at < f->base + f->maplen) {
    char* page = f->base + std::size_t(at - f->base) / pagesize * pagesize;
    if (mmap(page, pagesize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      f->cut = 1;
      return;
    }
  }
  signal(sig, SIG_DFL);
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
  if (f.cut) {
    errno = EFAULT;
    return nullptr;
  }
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
  std::uint64_t lead = pos % pagesize;
  void* p = mmap(nullptr, std::size_t(lead + n), PROT_READ, MAP_PRIVATE, f.fd, off_t(pos - lead));
  if (p == MAP_FAILED) return nullptr;
  madvise(p, std::size_t(lead + n), MADV_SEQUENTIAL);
  f.maplen = std::size_t(lead + n);
  f.base = static_cast<char*>(p);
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

// Whether the mapped input, if any, was cut short: then nothing more is
// written, so that no byte of the pages that are gone goes anywhere.
bool inputcut() {
  FdIn* f = mapped;
  if (!f) return false;
  struct stat st;
  if (!f->cut && fstat(f->fd, &st) == 0 && std::uint64_t(st.st_size) < f->first) f->cut = 1;
  return f->cut != 0;
}

// Copies `s` into `buf` with a zero behind it, cut to fit.
template <std::size_t N>
void setstr(char (&buf)[N], std::string_view s) {
  std::size_t n = std::min(s.size(), N - 1);
  std::memcpy(buf, s.data(), n);
  buf[n] = 0;
}

// Splits `path` into its folder (".", "/" or what stands in front of the
// last slash) and its last part.
void split(std::string_view path, char (&dir)[PATH_MAX], std::string_view& base) {
  std::size_t slash = path.rfind('/');
  base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string_view d = slash == std::string_view::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  setstr(dir, d);
}

void closefolder(Place& p) {
  if (p.folder.fd >= 0) close(p.folder.fd);
  p.folder.fd = -1;
}

// Moves `p` to the folder `dir` (relative to p's own) and the name `base`
// in it; false when it cannot be opened. `path` is the way there as
// written in a link.
bool moveto(Place& p, const char* dir, std::string_view base, std::string_view path) {
  if (base.size() > NAME_MAX) {
    setwhy(ENAMETOOLONG);
    return false;
  }
  int fd = openfolder(p.folder.fd < 0 ? AT_FDCWD : p.folder.fd, dir);
  if (fd < 0) {
    setwhy(errno);
    return false;
  }
  closefolder(p);
  p.folder.fd = fd;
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
    ssize_t n = readlinkat(p.folder.fd, p.name, link, sizeof link - 1);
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

void fillstate(const struct stat& st, FileState& s) {
  s = FileState{};
  s.device = std::uint64_t(st.st_dev);
  s.id[0] = std::uint64_t(st.st_ino);
  s.size = std::uint64_t(st.st_size);
  filetimes(st, s);
  s.links = std::uint64_t(st.st_nlink);
  s.owner = std::uint32_t(st.st_uid);
  s.group = std::uint32_t(st.st_gid);
  s.mode = std::uint32_t(st.st_mode & 07777);
  s.regular = S_ISREG(st.st_mode);
}

JournalFile& journal(Updated& u, Role role) { return role == Role::New ? u.fresh : u.old; }
int folderof(const Updated& u, Role role) {
  return role == Role::New ? u.file.folder.fd : u.given.folder.fd;
}

// Hands journal file `role`, made by `make` (which returns 0 or sets
// errno), to the signal handler.
template <class Make>
bool handover(Updated& u, Role role, Make make) {
  Pending& p = pending[int(role)];
  JournalFile& t = journal(u, role);
  catchsignals();
  holdsignals(true);
  int rc = make();
  int e = errno;
  if (rc == 0) {
    std::memcpy(p.name, t.name, sizeof p.name);
    p.dir = folderof(u, role);
    p.live = 1;
    t.live = true;
  }
  holdsignals(false);
  errno = e;
  return rc == 0;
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

bool isregularfd(int fd, std::uint64_t& offset, std::uint64_t& size) {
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

bool samefile(const char* name, int fd) {
  struct stat x, y;
  return stat(name, &x) == 0 && fstat(fd, &y) == 0 && S_ISREG(x.st_mode) && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

void pipewindow(int fd) {
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) widenpipe(fd, mapsize);
}

// Writes all of `s` on `fd`; false with errno set (EIO where nothing more
// is taken) when it cannot.
static bool writeall(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t w = write(fd, s.data(), s.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    s.remove_prefix(std::size_t(w));
  }
  return true;
}

void errout(std::string_view s) {
  // A pipe whose reader is gone fails the write, and its signal, held
  // meanwhile, is taken back: the message is dropped, the run goes on.
  sigset_t brokenpipe, old, waiting;
  sigemptyset(&brokenpipe);
  sigaddset(&brokenpipe, SIGPIPE);
  sigprocmask(SIG_BLOCK, &brokenpipe, &old);
  bool before = sigpending(&waiting) == 0 && sigismember(&waiting, SIGPIPE);
  bool broken = !writeall(2, s) && errno == EPIPE;
  int sig;
  if (broken && !before && !sigismember(&old, SIGPIPE) && sigpending(&waiting) == 0 &&
      sigismember(&waiting, SIGPIPE))
    sigwait(&brokenpipe, &sig);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

Source fdsource(FdIn& f, int fd) {
  f = FdIn{fd, 0, nullptr, 0, 0, 0, nullptr, 0, 0, 0};
  Source src{sourceread, nullptr, &f, terminal(fd)};
  if (!src.terminal && mappable(f)) {
    src.map = fdmap;
    pagesize = std::size_t(sysconf(_SC_PAGESIZE));
    static bool caught = false;
    if (!caught) {
      caught = true;
      struct sigaction sa;
      std::memset(&sa, 0, sizeof sa);
      sa.sa_sigaction = onbus;
      sa.sa_flags = SA_SIGINFO;
      sigemptyset(&sa.sa_mask);
      sigaction(SIGBUS, &sa, nullptr);
    }
    mapped = &f;
  } else if (!src.terminal) {
    pipewindow(fd);
  }
  return src;
}

bool fdrelease(FdIn& f, bool mapped_, std::uint64_t looked) {
  if (!mapped_) {
    if (mapped == &f) mapped = nullptr;
    return true;
  }
  lseek(f.fd, off_t(f.start + looked), SEEK_SET);
  if (f.base) munmap(f.base, f.maplen);
  f.base = nullptr;
  if (mapped == &f) mapped = nullptr;
  // A cut within the last page of what was mapped reads as zero bytes, and
  // one behind what was looked at last goes unseen: the size tells.
  struct stat st;
  return !f.cut && !(fstat(f.fd, &st) == 0 && std::uint64_t(st.st_size) < f.first);
}

long fdwrite(void* ctx, const char* buf, std::size_t n) {
  if (inputcut()) {
    errno = EFAULT;
    return -1;
  }
  return write(*static_cast<int*>(ctx), buf, n);
}

static long writepieces(void* ctx, const Piece* pieces, int n) {
  if (inputcut()) {
    errno = EFAULT;
    return -1;
  }
#ifdef IOV_MAX
  // Fewer where the system takes fewer at once: the rest goes next time.
  // (Linux takes maxpieces.)
  if (n > IOV_MAX) n = IOV_MAX;
#endif
  // A piece is laid out as an iovec is, so the system is handed the table
  // as it stands: nothing in this program reads it as iovecs, only the
  // call does, and no copy of it is built.
  static_assert(sizeof(Piece) == sizeof(iovec) && alignof(Piece) == alignof(iovec));
  static_assert(offsetof(Piece, data) == offsetof(iovec, iov_base) &&
                offsetof(Piece, size) == offsetof(iovec, iov_len));
  static_assert(sizeof(Piece::data) == sizeof(iovec::iov_base) &&
                sizeof(Piece::size) == sizeof(iovec::iov_len));
  return writev(*static_cast<int*>(ctx), reinterpret_cast<const iovec*>(pieces), n);
}
long (*const fdwritev)(void*, const Piece*, int) = writepieces;

namespace {

// The output written behind the run, by a thread of its own (fdsink),
// in the mapping of its two buffers, behind them. The thread takes one
// buffer at a time, `queued`, and the run fills the other; each is
// touched by one side only, handed over under the lock.
struct Behind {
  char* buf[2];
  std::size_t n;   // what the buffer being filled, buf[fill], holds
  int fill;
  pthread_t thread;
  pthread_mutex_t lock;
  pthread_cond_t turn;
  // Under the lock: the buffer handed to the thread and its size, until
  // it is written; the first failure, whether it was told, and whether
  // the thread is to end.
  int fd;
  bool queued;
  int qbuf;
  std::size_t qn;
  int error;
  bool told;
  bool ending;
};

constexpr std::size_t behindsize = mapsize;
constexpr std::size_t behindmapped = 2 * behindsize + sizeof(Behind);

void* behindloop(void* ctx) {
  Behind& b = *static_cast<Behind*>(ctx);
  pthread_mutex_lock(&b.lock);
  for (;;) {
    // No buffer is handed on behind a failure (behindhand).
    while (!b.queued && !b.ending) pthread_cond_wait(&b.turn, &b.lock);
    if (!b.queued) break;
    const int fd = b.fd;
    const char* p = b.buf[b.qbuf];
    const std::size_t n = b.qn;
    pthread_mutex_unlock(&b.lock);
    const int e = writeall(fd, {p, n}) ? 0 : errno;
    pthread_mutex_lock(&b.lock);
    if (e != 0) b.error = e;
    b.queued = false;
    pthread_cond_signal(&b.turn);
  }
  pthread_mutex_unlock(&b.lock);
  return nullptr;
}

// Maps the buffers, with the state behind them, and starts the thread;
// false where it cannot, and the output is written as it comes from
// then on.
bool behindstart(FdOut& out) {
  // Mapped with its pages in place: one call instead of a fault for each.
  void* at = mmap(nullptr, behindmapped, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (at == MAP_FAILED) return false;
  char* mem = static_cast<char*>(at);
  Behind& b = *new (mem + 2 * behindsize) Behind{};
  b.buf[0] = mem;
  b.buf[1] = mem + behindsize;
  b.fd = out.fd;
  pthread_mutex_init(&b.lock, nullptr);
  pthread_cond_init(&b.turn, nullptr);
  // The signals stay the run's: its handlers read what it is at.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const bool made = pthread_create(&b.thread, nullptr, behindloop, &b) == 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (!made) {
    pthread_cond_destroy(&b.turn);
    pthread_mutex_destroy(&b.lock);
    munmap(mem, behindmapped);
    return false;
  }
  out.behind = &b;
  return true;
}

// Waits until the thread has nothing in hand, and returns its failure,
// or 0. Under the lock.
int behindidle(Behind& b) {
  while (b.queued) pthread_cond_wait(&b.turn, &b.lock);
  return b.error;
}

// Ends the thread, once it has nothing in hand, and gives back the
// buffers; a failure is kept in out, for the writes that follow.
void behindend(FdOut& out) {
  Behind& b = *static_cast<Behind*>(out.behind);
  pthread_mutex_lock(&b.lock);
  out.error = behindidle(b);
  b.ending = true;
  pthread_cond_signal(&b.turn);
  pthread_mutex_unlock(&b.lock);
  pthread_join(b.thread, nullptr);
  pthread_cond_destroy(&b.turn);
  pthread_mutex_destroy(&b.lock);
  munmap(b.buf[0], behindmapped);
  out.behind = nullptr;
}

// Hands the buffer filled to the thread and goes on with the other, once
// the thread is done with it; false, with errno set, for a failure, of
// one written before, or of the input cut short (EFAULT): nothing copied
// from it goes out. After a failure the buffer is dropped.
bool behindhand(Behind& b) {
  const bool cut = inputcut();
  pthread_mutex_lock(&b.lock);
  int e = behindidle(b);
  if (e == 0 && cut) e = b.error = EFAULT;
  if (e == 0) {
    b.queued = true;
    b.qbuf = b.fill;
    b.qn = b.n;
    pthread_cond_signal(&b.turn);
  } else {
    b.told = true;
  }
  pthread_mutex_unlock(&b.lock);
  if (e != 0) {
    b.n = 0;
    errno = e;
    return false;
  }
  b.fill ^= 1;
  b.n = 0;
  return true;
}

// Copies n bytes at p to o: a block at a time, as the compiler lays
// out a copy of known size with the widest moves it has, and the rest
// in one copy. (A copy this large would otherwise take the processor's
// string move, which callgrind counts as an instruction a byte.)
inline void behindcopy(char* o, const char* p, std::size_t n) {
  // Up to 32 bytes as two copies of known size from each end, which may
  // overlap, instead of a call.
  if (n <= 32) {
    if (n >= 16) {
      std::memcpy(o, p, 16);
      std::memcpy(o + n - 16, p + n - 16, 16);
    } else if (n >= 8) {
      std::memcpy(o, p, 8);
      std::memcpy(o + n - 8, p + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(o, p, 4);
      std::memcpy(o + n - 4, p + n - 4, 4);
    } else if (n > 0) {
      o[0] = p[0];
      o[n / 2] = p[n / 2];
      o[n - 1] = p[n - 1];
    }
    return;
  }
  constexpr std::size_t block = 256;
  std::size_t i = 0;
  for (; i + block <= n; i += block) std::memcpy(o + i, p + i, block);
  std::memcpy(o + i, p + i, n - i);
}

long behindwritev(void* ctx, const Piece* pieces, int n) {
  FdOut& out = *static_cast<FdOut*>(ctx);
  if (!out.behind) {
    // Nothing goes out behind a failure of the thread, told already.
    if (out.error != 0) {
      errno = out.error;
      return -1;
    }
    // The output's beginning goes out as it comes, so that a small
    // output takes no buffers and starts no thread.
    if (!out.alone && out.direct >= fdsinkfrom) out.alone = !behindstart(out);
    if (!out.behind) {
      long k = writepieces(&out.fd, pieces, n);
      if (k > 0) out.direct += std::uint64_t(k);
      return k;
    }
  }
  Behind& b = *static_cast<Behind*>(out.behind);
  // The buffer being filled, kept at hand: most pieces fit in the room
  // left, and cost a copy and little more.
  char* base = b.buf[b.fill];
  char* o = base + b.n;
  long taken = 0;
  for (const Piece* q = pieces; q < pieces + n; q++) {
    const char* p = q->data;
    std::size_t left = q->size;
    taken += long(left);
    while (left > std::size_t(base + behindsize - o)) {
      const std::size_t k = std::size_t(base + behindsize - o);
      behindcopy(o, p, k);
      b.n = behindsize;
      p += k;
      left -= k;
      if (!behindhand(b)) return -1;
      o = base = b.buf[b.fill];
    }
    behindcopy(o, p, left);
    o += left;
  }
  b.n = std::size_t(o - base);
  if (b.n == behindsize && !behindhand(b)) return -1;
  return taken;
}

long behindwrite(void* ctx, const char* buf, std::size_t n) {
  const Piece one{buf, n};
  return behindwritev(ctx, &one, 1);
}

// Hands on the rest, waits until all is written and ends the thread: the
// sink takes no memory and no thread while it is settled, and starts
// over if it is written to again (another writer's output on the same
// sink). A failure is told once, by a write or here: the flushes that
// follow have nothing more to tell.
int behindsettle(void* ctx) {
  FdOut& out = *static_cast<FdOut*>(ctx);
  if (!out.behind) return 0;
  Behind& b = *static_cast<Behind*>(out.behind);
  const bool handed = b.n == 0 || behindhand(b);
  const int failed = errno;
  const bool told = b.told;
  behindend(out);
  out.direct = 0;
  errno = !handed ? failed : told ? 0 : out.error;
  if (!handed) return -1;
  return errno != 0 ? -1 : 0;
}

}  // namespace

Sink fdsink(FdOut& out, int fd) {
  out = FdOut{fd};
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Sink{fdwrite, &out.fd, fdwritev};
  return Sink{behindwrite, &out, behindwritev, false, behindsettle};
}

static long fdread(int fd, char* buf, std::size_t n) {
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

bool copyfrom(int from, std::uint64_t off, int to, std::uint64_t n) {
  bool bykernel = true;
  char buf[bufsize];
  while (n > 0) {
    long r = bykernel ? systemcopy(from, off, to, n) : -1;
    if (r < 0 && bykernel &&
        (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP)) {
      bykernel = false;
      continue;
    }
    if (!bykernel) {
      r = readat(from, buf, std::size_t(std::min<std::uint64_t>(sizeof buf, n)), off);
      if (r < 0) return false;
      if (!writeall(to, {buf, std::size_t(r)})) {
        setwhy(errno);
        return false;
      }
    }
    if (r < 0) {
      setwhy(errno);
      return false;
    }
    if (r == 0) {
      errno = EIO;
      setwhy(EIO);
      return false;
    }
    off += std::uint64_t(r);
    n -= std::uint64_t(r);
  }
  return true;
}

int scratchfile() {
  const char* dir = std::getenv("TMPDIR");
  char name[PATH_MAX];
  std::snprintf(name, sizeof name, "%s/tintlist-XXXXXX", dir && *dir ? dir : "/tmp");
  int fd = mkstemp(name);
  if (fd < 0) return -1;
  // No name: nothing is left behind, however the program ends.
  unlink(name);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

void scratchclose(int fd) { close(fd); }

std::string_view failreason() { return why; }

// Files updated in place.

std::size_t namelength(std::string_view s) { return s.size(); }

const char* whatisit(const char* name, bool& isinput) {
  struct stat st, in;
  if (stat(name, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return nullptr;
  isinput = fstat(0, &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino;
  return S_ISFIFO(st.st_mode)  ? msg::apipe
         : S_ISSOCK(st.st_mode) ? msg::asocket
         : S_ISCHR(st.st_mode)  ? msg::achardevice
         : S_ISBLK(st.st_mode)  ? msg::ablockdevice
                                : msg::notregularfile;  // no other kind on Linux
}

namespace {

// openfile and openoutput: with `maybe`, a name that leads to no file.
int opennamed(Updated& u, const char* name, bool maybe) {
  closefile(u);
  u.missing = false;
  if (std::strlen(name) >= PATH_MAX) {
    setwhy(ENAMETOOLONG);
    return -1;
  }
  char dir[PATH_MAX];
  std::string_view base;
  split(name, dir, base);
  if (!moveto(u.given, dir, base, "/")) return -1;
  setstr(u.given.shown, dir);
  u.file = u.given;
  u.file.folder.fd = fcntl(u.given.folder.fd, F_DUPFD_CLOEXEC, 0);
  if (u.file.folder.fd < 0) {
    setwhy(errno);
    return -1;
  }
  if (!follow(u.file)) return -1;
  // Not held up by a pipe's missing writer: anything but a regular file
  // is refused.
  int fd = openat(u.file.folder.fd, u.file.name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0 && errno == ELOOP) return 0;
  if (fd < 0 && errno == ENOENT && maybe) {
    u.missing = true;
    return 1;
  }
  if (fd < 0) {
    setwhy(errno);
    return -1;
  }
  u.fd = fd;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode))
      setwhy(EISDIR);
    else
      setwhy(msg::notregularfile);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fillstate(st, u.start);
  return 1;
}

}  // namespace

int openfile(Updated& u, const char* name) { return opennamed(u, name, false); }

int openoutput(Updated& u, const char* name) { return opennamed(u, name, true); }

int lockfile(Updated& u, bool shared, int ms) {
  const int how = shared ? LOCK_SH : LOCK_EX;
  timespec begun, now;
  clock_gettime(CLOCK_MONOTONIC, &begun);
  for (;;) {
    if (flock(u.fd, ms < 0 ? how : how | LOCK_NB) == 0) return 1;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      setwhy(errno);
      return -1;
    }
    clock_gettime(CLOCK_MONOTONIC, &now);
    if ((now.tv_sec - begun.tv_sec) * 1000 + (now.tv_nsec - begun.tv_nsec) / 1000000 >= ms) return 0;
    timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

void closefile(Updated& u) {
  tempdrop(u, Role::New);
  tempdrop(u, Role::Old);
  if (u.fd >= 0) close(u.fd);
  u.fd = -1;
  closefolder(u.file);
  closefolder(u.given);
}

bool readstate(const Updated& u, FileState& s) {
  struct stat st;
  if (fstat(u.fd, &st) != 0) {
    setwhy(errno);
    return false;
  }
  fillstate(st, s);
  if (!attributedigest(u.fd, s.attributes)) {
    setwhy(msg::cannotreadextended, {}, errno);
    return false;
  }
  return true;
}

bool namedstate(const Updated& u, FileState& s) {
  struct stat st;
  if (fstatat(u.file.folder.fd, u.file.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  fillstate(st, s);
  return attributedigest(u.fd, s.attributes);
}

bool listjournal(const Updated& u, Role role, void (*each)(void* ctx, const char* name), void* ctx) {
  int fd = openat(folderof(u, role), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = fd < 0 ? nullptr : fdopendir(fd);
  if (!d) {
    if (fd >= 0) close(fd);
    return false;
  }
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) each(ctx, e->d_name);
  closedir(d);
  return true;
}

bool journalstate(const Updated& u, Role role, const char* name, FileState& s) {
  struct stat st;
  if (fstatat(folderof(u, role), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  fillstate(st, s);
  return true;
}

bool journalremove(const Updated& u, Role role, const char* name) {
  return unlinkat(folderof(u, role), name, 0) == 0;
}

bool journalbackup(const Updated& u, Role role, const char* name) {
  char bak[nameroom + 4];
  bakname(u, bak);
  // Not for an old text of these programs': a run with -b on a name too
  // long for FILE.bak is refused before it makes one (backupplace).
  if (std::strlen(bak) > NAME_MAX) {
    setwhy(ENAMETOOLONG);
    return false;
  }
  if (renameat(folderof(u, role), name, u.given.folder.fd, bak) != 0) {
    setwhy(errno);
    return false;
  }
  syncfolder(u.given.folder.fd);
  return true;
}

void randomname(char* out, std::size_t n) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char r[64];
  n = std::min(n, sizeof r);
  randombytes(r, n);
  for (std::size_t i = 0; i < n; i++) out[i] = letters[r[i] % (sizeof letters - 1)];
}

bool tempopen(Updated& u, Role role) {
  JournalFile& t = journal(u, role);
  int made = -1;
  if (!handover(u, role, [&] {
        made = openat(folderof(u, role), t.name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                      u.missing && role == Role::New ? 0666 : 0600);
        return made < 0 ? -1 : 0;
      })) {
    setwhy(errno);
    return false;
  }
  t.fd = made;
  return true;
}

int templink(Updated& u) {
  if (handover(u, Role::Old, [&] {
        return linkat(u.file.folder.fd, u.file.name, u.given.folder.fd, u.old.name, 0);
      }))
    return 1;
  // Another file system, a file system without links, or a file this user
  // may not link to.
  if (errno == EXDEV || errno == EPERM || errno == EMLINK || errno == ENOTSUP ||
      errno == EOPNOTSUPP || errno == ENOSYS)
    return 0;
  setwhy(errno);
  return -1;
}

bool tempattributes(Updated& u, Role role, std::uint64_t& digest) {
  int fd = journal(u, role).fd;
  const FileState& s = u.start;
  char ids[64];
  std::snprintf(ids, sizeof ids, "(%lu:%lu)", (unsigned long)s.owner, (unsigned long)s.group);
  if (fchown(fd, uid_t(s.owner), gid_t(s.group)) != 0) {
    int e = errno;
    setwhy(msg::cannotkeepowner, ids, e,
           e == EPERM ? msg::runasowner : "");
    return false;
  }
  AttributeFault fault;
  if (!copyattributes(u.fd, fd, digest, fault)) {
    switch (fault.step) {
      case AttributeFault::List:
        setwhy(msg::cannotreadextended, {}, fault.error);
        break;
      case AttributeFault::Keep:
        setwhy(msg::cannotkeepextended, fault.name, fault.error);
        break;
      case AttributeFault::ListNew:
        setwhy(msg::cannotreadnewattributes, {}, fault.error);
        break;
      case AttributeFault::Remove:
        setwhy(msg::cannotremoveextended,
               fault.name, fault.error);
        break;
    }
    return false;
  }
  // Last, as a change of owner or of attributes may clear the set-user-ID
  // and set-group-ID bits.
  mode_t mode = mode_t(s.mode);
  char bits[16];
  std::snprintf(bits, sizeof bits, "%04o", unsigned(mode));
  if (fchmod(fd, mode) != 0) {
    setwhy(msg::cannotkeepmode, bits, errno);
    return false;
  }
  // The system may quietly leave out what this user may not give.
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_uid != uid_t(s.owner) || st.st_gid != gid_t(s.group) ||
      (st.st_mode & 07777) != mode) {
    setwhy(msg::cannotkeepmode, bits, EPERM);
    return false;
  }
  return true;
}

bool tempflush(Updated& u, Role role) {
  JournalFile& t = journal(u, role);
  if (fsync(t.fd) != 0) {
    setwhy(errno);
    return false;
  }
  int rc = close(t.fd);
  t.fd = -1;
  if (rc != 0) {
    setwhy(errno);
    return false;
  }
  return true;
}

bool tempcommit(Updated& u, Role role) {
  JournalFile& t = journal(u, role);
  char dest[nameroom + 4];
  if (role == Role::New)
    setstr(dest, u.file.name);
  else
    bakname(u, dest);
  int dir = role == Role::New ? u.file.folder.fd : u.given.folder.fd;
  // Renamed and no longer the handler's, as one step for the signals; the
  // old text, once the new is in place, is kept whatever follows.
  holdsignals(true);
  int rc = u.missing && role == Role::New ? renamefresh(folderof(u, role), t.name, dir, dest)
                                          : renameat(folderof(u, role), t.name, dir, dest);
  int e = errno;
  if (rc == 0) {
    pending[int(role)].live = 0;
    t.live = false;
    if (role == Role::New) {
      pending[int(Role::Old)].live = 0;
      u.old.live = false;
    }
  }
  holdsignals(false);
  if (rc != 0) {
    setwhy(e);
    errno = e;
    return false;
  }
  syncfolder(dir);
  return true;
}

void tempdrop(Updated& u, Role role) {
  JournalFile& t = journal(u, role);
  if (t.fd >= 0) close(t.fd);
  t.fd = -1;
  if (!t.live) return;
  holdsignals(true);
  unlinkat(folderof(u, role), t.name, 0);
  pending[int(role)].live = 0;
  t.live = false;
  holdsignals(false);
}

bool backupplace(const Updated& u) {
  char bak[nameroom + 4];
  bakname(u, bak);
  if (std::strlen(bak) > NAME_MAX) {
    setwhy(ENAMETOOLONG);
    return false;
  }
  struct stat st, folder;
  if (fstatat(u.given.folder.fd, bak, &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
  if (S_ISDIR(st.st_mode)) {
    setwhy(EISDIR);
    return false;
  }
  // In a sticky folder (such as /tmp) only the owner of a file, of the
  // folder, or root replaces it.
  uid_t me = geteuid();
  if (fstat(u.given.folder.fd, &folder) == 0 && (folder.st_mode & S_ISVTX) && me != 0 &&
      st.st_uid != me && folder.st_uid != me) {
    setwhy(msg::anotherusersfile);
    return false;
  }
  if (fixedfile(u.given.folder.fd)) {
    setwhy(msg::folderimmutable);
    return false;
  }
  if (S_ISREG(st.st_mode)) {
    int fd = openat(u.given.folder.fd, bak, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    bool fixed = fd >= 0 && fixedfile(fd);
    if (fd >= 0) close(fd);
    if (fixed) {
      setwhy(msg::fileimmutable);
      return false;
    }
  }
  return true;
}
