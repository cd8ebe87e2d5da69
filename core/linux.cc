// What is Linux's own beneath the core: folders opened only to find names
// in them (O_PATH), the system's randomness, the extended attributes,
// nanosecond times, the immutable and append-only flags, copies made in
// the kernel, and pipes sized.
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "core/unix.h"

namespace {

// The names of the extended attributes of `fd`, each ended by a zero.
bool listattributes(int fd, char (&names)[65536], std::size_t& len) {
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

// FNV-1a, over an attribute's name and value, each behind its length.
void mix(std::uint64_t& h, const char* p, std::size_t n) {
  for (std::size_t k = n, i = 0; i < sizeof k; i++, k >>= 8) h = (h ^ (k & 0xff)) * 1099511628211ull;
  for (std::size_t i = 0; i < n; i++) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
}

constexpr std::uint64_t nodigest = 14695981039346656037ull;

}  // namespace

int openfolder(int at, const char* path) {
  int fd = openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

void randombytes(unsigned char* p, std::size_t n) {
  if (getrandom(p, n, 0) == ssize_t(n)) return;
  // Without the system's randomness, the time and the process tell runs apart.
  unsigned long long x = (unsigned long long)(getpid()) * 2654435761u;
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  x ^= (unsigned long long)(t.tv_nsec) << 20 ^ (unsigned long long)(t.tv_sec);
  for (std::size_t i = 0; i < n; i++) p[i] = (unsigned char)((x = x * 6364136223846793005ull + 1) >> 33);
}

void filetimes(const struct stat& st, FileState& s) {
  s.modified[0] = st.st_mtim.tv_sec;
  s.modified[1] = st.st_mtim.tv_nsec;
  s.changed[0] = st.st_ctim.tv_sec;
  s.changed[1] = st.st_ctim.tv_nsec;
}

bool attributedigest(int fd, std::uint64_t& digest) {
  char names[65536], value[65536];
  std::size_t len;
  if (!listattributes(fd, names, len)) return false;
  digest = nodigest;
  for (const char* name = names; name < names + len; name += std::strlen(name) + 1) {
    ssize_t n = fgetxattr(fd, name, value, sizeof value);
    if (n < 0) return false;
    mix(digest, name, std::strlen(name));
    mix(digest, value, std::size_t(n));
  }
  return true;
}

bool copyattributes(int from, int to, std::uint64_t& digest, AttributeFault& fault) {
  char names[65536], own[65536], value[65536];
  std::size_t len, ownlen;
  fault = {AttributeFault::List, nullptr, 0};
  if (!listattributes(from, names, len)) {
    fault.error = errno;
    return false;
  }
  digest = nodigest;
  for (const char* name = names; name < names + len; name += std::strlen(name) + 1) {
    ssize_t n = fgetxattr(from, name, value, sizeof value);
    if (n < 0 || fsetxattr(to, name, value, std::size_t(n), 0) != 0) {
      fault = {AttributeFault::Keep, name, errno};
      return false;
    }
    mix(digest, name, std::strlen(name));
    mix(digest, value, std::size_t(n));
  }
  if (!listattributes(to, own, ownlen)) {
    fault = {AttributeFault::ListNew, nullptr, errno};
    return false;
  }
  for (const char* name = own; name < own + ownlen; name += std::strlen(name) + 1)
    if (!hasname(names, len, name) && fremovexattr(to, name) != 0 && errno != ENODATA) {
      fault = {AttributeFault::Remove, name, errno};
      return false;
    }
  return true;
}

bool fixedfile(int fd) {
  int flags = 0;
  return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

long systemcopy(int from, std::uint64_t off, int to, std::uint64_t n) {
  loff_t at = loff_t(off);
  std::size_t most = std::size_t(n > (1u << 30) ? (1u << 30) : n);
  for (;;) {
    ssize_t r = copy_file_range(from, &at, to, nullptr, most, 0);
    if (r >= 0 || errno != EINTR) return long(r);
  }
}

int renamefresh(int fromdir, const char* from, int todir, const char* to) {
  if (renameat2(fromdir, from, todir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system that cannot: a second name, which fails where the name
  // is taken, and the first one removed; without links, a look first.
  if (linkat(fromdir, from, todir, to, 0) == 0) return unlinkat(fromdir, from, 0);
  if (errno == EEXIST) return -1;
  struct stat st;
  if (fstatat(todir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return renameat(fromdir, from, todir, to);
}

void widenpipe(int fd, std::size_t bytes) {
  int now = fcntl(fd, F_GETPIPE_SZ);
  if (now < 0 || std::size_t(now) >= bytes) return;
  // Beyond the most that this user may give a pipe (pipe-max-size), or
  // with the user's pipes at their limit, it fails; the pipe keeps its size.
  fcntl(fd, F_SETPIPE_SZ, int(bytes));
}
