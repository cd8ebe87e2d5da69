// The system beneath the core on Windows.
#include "core/platform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

HANDLE oshandle(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

char why[512];
void setwhy(const char* s) {
  std::size_t n = std::min(std::strlen(s), sizeof why - 1);
  std::memcpy(why, s, n);
  why[n] = 0;
}
void setwhy(DWORD e) {
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, e,
                           0, why, sizeof why, nullptr);
  // The system's text ends with a line end, and often a full stop.
  while (n > 0 && (why[n - 1] == '\n' || why[n - 1] == '\r' || why[n - 1] == '.')) n--;
  if (n == 0) n = DWORD(snprintf(why, sizeof why, "error %lu", static_cast<unsigned long>(e)));
  why[n] = 0;
}
void setwhyerrno() { setwhy(std::strerror(errno)); }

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

long sourceread(void* ctx, char* buf, std::size_t n) {
  return _read(static_cast<FdIn*>(ctx)->fd, buf, unsigned(n > 1u << 30 ? 1u << 30 : n));
}

// Paths are wide, and may be long: the \\?\ form of the opened file's
// final path takes up to 32767 characters.
constexpr std::size_t widemax = 32768;

// The opened file: its final path, where a link leads, or else its name.
wchar_t target[widemax];

// The temporary files in hand, by Temp, with the files they replace. The
// console handler runs in a thread of its own: `lock` keeps it from
// removing a file while it is renamed.
struct Pending {
  bool live;
  int fd;
  wchar_t path[widemax];
  wchar_t dest[widemax];
};
Pending temps[2] = {{false, -1, {}, {}}, {false, -1, {}, {}}};
CRITICAL_SECTION lock;

// Ctrl-C, Ctrl-Break, a closed console, a logoff or a shutdown: the
// temporary files go, then the system ends the program as it would.
BOOL WINAPI onconsole(DWORD) {
  EnterCriticalSection(&lock);
  for (Pending& t : temps)
    if (t.live) DeleteFileW(t.path);
  // Held: nothing is renamed any more until the program ends.
  return FALSE;
}

void catchconsole() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  InitializeCriticalSection(&lock);
  SetConsoleCtrlHandler(onconsole, TRUE);
}

// `s` in the system's code page as a wide text in `w`; false if it does not fit.
bool widen(const char* s, wchar_t* w, std::size_t room) {
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, w, int(room));
  if (n > 0) return true;
  setwhy(GetLastError());
  return false;
}

bool append(wchar_t* w, std::size_t& n, std::size_t room, const wchar_t* s, std::size_t len) {
  if (n + len >= room) {
    setwhy(DWORD(ERROR_FILENAME_EXCED_RANGE));
    return false;
  }
  std::memcpy(w + n, s, len * sizeof *s);
  n += len;
  w[n] = 0;
  return true;
}

}  // namespace

void stdbinary() {
  // Line ends and Ctrl-Z are the core's to handle, byte for byte. Standard
  // error stays in text mode: a message line ends the way the system's own do.
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
}

// A console, not any character device: NUL reads as an empty file.
bool terminal(int fd) {
  DWORD mode;
  return GetConsoleMode(oshandle(fd), &mode) != 0;
}

bool samefile(int a, int b) {
  Identity x, y;
  return identify(oshandle(a), x) && identify(oshandle(b), y) && x.volume == y.volume &&
         std::memcmp(x.id, y.id, sizeof x.id) == 0 &&
         x.created.QuadPart == y.created.QuadPart && x.written.QuadPart == y.written.QuadPart;
}

void errout(std::string_view s) {
  while (!s.empty()) {
    int w = _write(2, s.data(), unsigned(s.size()));
    if (w <= 0) return;
    s.remove_prefix(std::size_t(w));
  }
}

Source fdsource(FdIn& f, int fd, std::string_view) {
  f = FdIn{fd, 0, nullptr, 0, 0, 0};
  return Source{sourceread, nullptr, &f, terminal(fd)};
}

bool fdrelease(FdIn&, bool, std::uint64_t) { return true; }

long fdwrite(void* ctx, const char* buf, std::size_t n) {
  return _write(*static_cast<int*>(ctx), buf, unsigned(n > 1u << 30 ? 1u << 30 : n));
}

// Pieces are gathered into the buffer and written as one.
long (*const fdwritev)(void*, const Piece*, int) = nullptr;

long fdread(int fd, char* buf, std::size_t n) {
  int r = _read(fd, buf, unsigned(n > 1u << 30 ? 1u << 30 : n));
  if (r < 0) setwhyerrno();
  return r;
}

bool openfile(const char* name, int& fd, std::uint64_t& size) {
  static wchar_t wname[widemax];
  if (!widen(name, wname, widemax)) return false;
  // Others may read and write it meanwhile, and the new file may be renamed
  // over it while it is open.
  HANDLE h = CreateFileW(wname, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    setwhy(GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    setwhy("not a regular file");
    CloseHandle(h);
    return false;
  }
  size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // Where a symbolic link leads; the name as given where the system cannot tell.
  DWORD n = GetFinalPathNameByHandleW(h, target, DWORD(widemax), FILE_NAME_NORMALIZED);
  if (n == 0 || n >= widemax) std::memcpy(target, wname, sizeof target);
  fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    setwhyerrno();
    CloseHandle(h);
    return false;
  }
  return true;
}

bool fdrewind(int fd) {
  if (_lseeki64(fd, 0, SEEK_SET) == 0) return true;
  setwhyerrno();
  return false;
}

void closefile(int fd) { _close(fd); }

bool tempopen(Temp t, const char* dest, std::string_view prog, int& fd) {
  Pending& p = temps[int(t)];
  if (t == Temp::New)
    std::memcpy(p.dest, target, sizeof p.dest);
  else if (!widen(dest, p.dest, widemax))
    return false;
  catchconsole();
  // The name of the file it replaces, then ".prog-", a random part, ".tmp".
  static wchar_t name[widemax];
  std::size_t n = 0;
  std::size_t len = wcslen(p.dest);
  wchar_t wprog[64];
  std::size_t k = 0;
  for (char c : prog.substr(0, 63)) wprog[k++] = wchar_t(static_cast<unsigned char>(c));
  if (!append(name, n, widemax, p.dest, len) || !append(name, n, widemax, L".", 1) ||
      !append(name, n, widemax, wprog, k))
    return false;
  std::size_t stem = n;
  static unsigned long long seed = GetTickCount64() ^ (GetCurrentProcessId() * 0x9E3779B97F4A7C15ull);
  const wchar_t digits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
  for (int tries = 0; tries < 100; tries++) {
    n = stem;
    wchar_t rnd[8] = L"-";
    for (int i = 1; i < 7; i++) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      rnd[i] = digits[(seed >> 33) % 36];
    }
    if (!append(name, n, widemax, rnd, 7) || !append(name, n, widemax, L".tmp", 4)) return false;
    EnterCriticalSection(&lock);
    // Shared for deleting, so that the console handler can remove it
    // while it is open.
    HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD e = GetLastError();
    if (h != INVALID_HANDLE_VALUE) {
      std::memcpy(p.path, name, (n + 1) * sizeof *name);
      p.live = true;
    }
    LeaveCriticalSection(&lock);
    if (h == INVALID_HANDLE_VALUE) {
      if (e == ERROR_FILE_EXISTS) continue;
      setwhy(e);
      return false;
    }
    fd = p.fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0) {
      setwhyerrno();
      CloseHandle(h);
      tempdrop(t);
      return false;
    }
    return true;
  }
  setwhy(DWORD(ERROR_FILE_EXISTS));
  return false;
}

bool tempcommit(Temp t) {
  Pending& p = temps[int(t)];
  if (!FlushFileBuffers(oshandle(p.fd))) {
    setwhy(GetLastError());
    tempdrop(t);
    return false;
  }
  _close(p.fd);
  p.fd = -1;
  // The rename writes through to the disk before it returns.
  EnterCriticalSection(&lock);
  BOOL ok = MoveFileExW(p.path, p.dest, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  DWORD e = GetLastError();
  if (ok) p.live = false;
  LeaveCriticalSection(&lock);
  if (!ok) {
    setwhy(e);
    tempdrop(t);
    return false;
  }
  return true;
}

void tempdrop(Temp t) {
  Pending& p = temps[int(t)];
  if (p.fd >= 0) _close(p.fd);
  p.fd = -1;
  EnterCriticalSection(&lock);
  if (p.live) DeleteFileW(p.path);
  p.live = false;
  LeaveCriticalSection(&lock);
}

std::string_view reason() { return why; }
