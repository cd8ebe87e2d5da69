#include "core/stdio.h"

#include <cerrno>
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
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32

long fdread(void* ctx, char* buf, std::size_t n) {
  return _read(*static_cast<int*>(ctx), buf, unsigned(n > 1u << 30 ? 1u << 30 : n));
}

long fdwrite(void* ctx, const char* buf, std::size_t n) {
  return _write(*static_cast<int*>(ctx), buf, unsigned(n > 1u << 30 ? 1u << 30 : n));
}

// A console, not any character device: NUL reads as an empty file.
bool terminal(int fd) {
  DWORD mode;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &mode) != 0;
}

bool samefile(int a, int b) {
  BY_HANDLE_FILE_INFORMATION x, y;
  HANDLE ha = reinterpret_cast<HANDLE>(_get_osfhandle(a));
  HANDLE hb = reinterpret_cast<HANDLE>(_get_osfhandle(b));
  if (GetFileType(ha) != FILE_TYPE_DISK || GetFileType(hb) != FILE_TYPE_DISK) return false;
  if (!GetFileInformationByHandle(ha, &x) || !GetFileInformationByHandle(hb, &y)) return false;
  return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
         x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

void errout(std::string_view s) { _write(2, s.data(), unsigned(s.size())); }

#else

long fdread(void* ctx, char* buf, std::size_t n) { return read(*static_cast<int*>(ctx), buf, n); }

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

// One line on standard error, written at once: the program's name and
// the parts of the message.
void complain(std::string_view name, std::initializer_list<std::string_view> parts) {
  char line[512];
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
  errout({line, n});
}

Io io;

}  // namespace

int runstd(const ProcessorProfile& p, int argc, char** argv) {
  int in = 0, out = 1;
#ifdef _WIN32
  // Line ends and Ctrl-Z are the core's to handle, byte for byte.
  _setmode(in, _O_BINARY);
  _setmode(out, _O_BINARY);
#endif
  if (samefile(in, out)) {
    complain(progname(p, argc, argv),
             {"standard input and standard output are the same file; "
              "write the result to another file"});
    return exitfault;
  }
  ioinit(io, Source{fdread, &in, terminal(in)}, Sink{fdwrite, &out});
  int status = run(p, argc, argv, io);
  if (io.fault != Fault::None)
    complain(progname(p, argc, argv),
             {io.fault == Fault::Read ? "standard input: " : "standard output: ",
              std::strerror(io.error)});
  return status;
}
