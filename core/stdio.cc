#include "core/stdio.h"

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "core/io.h"
#include "core/merge.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Standard input, and the window of it that is mapped.
struct FdIn {
  int fd;
  std::uint64_t start;  // where the input starts in the file
  char* base;
  std::size_t maplen;
  std::uint64_t size;  // the file's size when last asked
};

#ifdef _WIN32

long fdread(void* ctx, char* buf, std::size_t n) {
  return _read(static_cast<FdIn*>(ctx)->fd, buf, unsigned(n > 1u << 30 ? 1u << 30 : n));
}

long fdwrite(void* ctx, const char* buf, std::size_t n) {
  return _write(*static_cast<int*>(ctx), buf, unsigned(n > 1u << 30 ? 1u << 30 : n));
}

HANDLE oshandle(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A console, not any character device: NUL reads as an empty file.
bool terminal(int fd) {
  DWORD mode;
  return GetConsoleMode(oshandle(fd), &mode) != 0;
}

// What tells one file from another: the volume's serial number and the
// file's identifier on it, with the file's times. The 128-bit identifier
// (which ReFS needs) comes first; where the system cannot give it, the
// 64-bit index of the older call. Wine gives the identifier with a serial
// number of 0, so the times keep two files of different volumes apart.
struct Identity {
  unsigned long long volume;
  unsigned char id[16];
  LARGE_INTEGER created, written;
};

bool identify(HANDLE h, Identity& who) {
  std::memset(&who, 0, sizeof who);
  if (GetFileType(h) != FILE_TYPE_DISK) return false;
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) return false;
  if (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  who.created = basic.CreationTime;
  who.written = basic.LastWriteTime;
  FILE_ID_INFO fid;
  if (GetFileInformationByHandleEx(h, FileIdInfo, &fid, sizeof fid)) {
    who.volume = fid.VolumeSerialNumber;
    std::memcpy(who.id, fid.FileId.Identifier, sizeof who.id);
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  who.volume = info.dwVolumeSerialNumber;
  unsigned long long index =
      (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  std::memcpy(who.id, &index, sizeof index);
  return true;
}

bool samefile(int a, int b) {
  Identity x, y;
  return identify(oshandle(a), x) && identify(oshandle(b), y) && x.volume == y.volume &&
         std::memcmp(x.id, y.id, sizeof x.id) == 0 &&
         x.created.QuadPart == y.created.QuadPart && x.written.QuadPart == y.written.QuadPart;
}

// Standard error stays in text mode: a message line ends the way the
// system's own do.
void errout(std::string_view s) {
  while (!s.empty()) {
    int w = _write(2, s.data(), unsigned(s.size()));
    if (w <= 0) return;
    s.remove_prefix(std::size_t(w));
  }
}

#else

long fdread(void* ctx, char* buf, std::size_t n) {
  return read(static_cast<FdIn*>(ctx)->fd, buf, n);
}

// A regular file on standard input is looked at where it is, mapped into
// memory a window at a time, instead of being copied into the buffer.
const char* fdmap(void* ctx, std::uint64_t off, std::size_t want, std::size_t* len, bool* last) {
  FdIn& f = *static_cast<FdIn*>(ctx);
  if (f.base) munmap(f.base, f.maplen);
  f.base = nullptr;
  std::uint64_t pos = f.start + off;
  // The size is asked again only near its end, where the file may have grown.
  if (pos + want > f.size) {
    struct stat st;
    if (fstat(f.fd, &st) != 0) return nullptr;
    f.size = std::uint64_t(st.st_size);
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

// Whether standard input is a file that can be mapped, from `start` on.
bool mappable(int fd, std::uint64_t& start) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
  off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0) return false;
  start = std::uint64_t(at);
  return true;
}

long fdwrite(void* ctx, const char* buf, std::size_t n) {
  return write(*static_cast<int*>(ctx), buf, n);
}

bool terminal(int fd) { return isatty(fd) != 0; }

bool samefile(int a, int b) {
  struct stat x, y;
  if (fstat(a, &x) != 0 || fstat(b, &y) != 0) return false;
  return S_ISREG(x.st_mode) && S_ISREG(y.st_mode) && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

void errout(std::string_view s) {
  while (!s.empty()) {
    ssize_t w = write(2, s.data(), s.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s.remove_prefix(std::size_t(w));
  }
}

#endif

// The program's name for messages: argument zero without its directories.
std::string_view progname(const ProcessorProfile& p, int argc, char** argv) {
  if (argc < 1 || !argv[0] || !*argv[0]) return p.name;
  std::string_view s = argv[0];
  std::size_t slash = s.find_last_of("/\\");
  return slash == std::string_view::npos ? s : s.substr(slash + 1);
}

const char* const cutshort = "the file was cut short while it was read";

// One line for standard error in `line`, cut to fit: the program's name
// and the parts of the message. Returns its length.
std::size_t message(char (&line)[512], std::string_view name,
                    std::initializer_list<std::string_view> parts) {
  std::size_t n = 0;
  auto add = [&](std::string_view t) {
    std::size_t k = t.size() < sizeof line - 1 - n ? t.size() : sizeof line - 1 - n;
    std::memcpy(line + n, t.data(), k);
    n += k;
  };
  add(name);
  add(": ");
  for (std::string_view t : parts) add(t);
  line[n++] = '\n';
  return n;
}

void complain(std::string_view name, std::initializer_list<std::string_view> parts) {
  char line[512];
  errout({line, message(line, name, parts)});
}

#ifndef _WIN32
// A mapped file that another program cuts short while it is read: the
// missing bytes cannot be had, so the run fails. The message is made
// beforehand, as a signal handler can only write it.
char busmsg[512];
std::size_t buslen;

void onbus(int) {
  errout({busmsg, buslen});
  _exit(2);
}
#endif

Io io;

}  // namespace

int runstd(const ProcessorProfile& p, int argc, char** argv) {
  int in = 0, out = 1;
  std::string_view name = progname(p, argc, argv);
#ifdef _WIN32
  // Line ends and Ctrl-Z are the core's to handle, byte for byte.
  _setmode(in, _O_BINARY);
  _setmode(out, _O_BINARY);
#endif
  if (samefile(in, out)) {
    complain(name, {"standard input and standard output are the same file; "
              "write the result to another file"});
    return exitfault;
  }
  FdIn fin{in, 0, nullptr, 0, 0};
  Source src{fdread, nullptr, &fin, terminal(in)};
#ifndef _WIN32
  if (!src.terminal && mappable(in, fin.start)) {
    src.map = fdmap;
    buslen = message(busmsg, name, {"standard input: ", cutshort});
    signal(SIGBUS, onbus);
  }
#endif
  ioinit(io, src, Sink{fdwrite, &out});
  int status = run(p, argc, argv, io);
#ifndef _WIN32
  // As if read: the file's offset stands behind what was looked at, for
  // whoever reads the same file on.
  if (io.in.map) lseek(in, off_t(fin.start + io.offset + io.end), SEEK_SET);
#endif
  if (io.fault != Fault::None)
    complain(name, {io.fault == Fault::Read ? "standard input: " : "standard output: ",
              io.fault == Fault::Read && io.error == EFAULT ? cutshort : std::strerror(io.error)});
  return status;
}
