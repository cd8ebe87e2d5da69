// The system beneath the core on Windows.
#include "core/platform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

HANDLE oshandle(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

char why[512];
void setwhy(const char* s) {
  std::size_t n = std::min(std::strlen(s), sizeof why - 1);
  std::memcpy(why, s, n);
  why[n] = 0;
}
void setwhy(DWORD e) {
  // In UTF-8, as the names beside it in a message are.
  wchar_t text[256];
  DWORD w = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, e,
                           0, text, DWORD(std::size(text)), nullptr);
  int n = w > 0 ? WideCharToMultiByte(CP_UTF8, 0, text, int(w), why, sizeof why - 1, nullptr,
                                      nullptr)
                : 0;
  // The system's text ends with a line end, and often a full stop.
  while (n > 0 && (why[n - 1] == '\n' || why[n - 1] == '\r' || why[n - 1] == '.')) n--;
  if (n == 0) n = snprintf(why, sizeof why, "error %lu", static_cast<unsigned long>(e));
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
  FdIn& f = *static_cast<FdIn*>(ctx);
  int r = _read(f.fd, buf, unsigned(n > 1u << 30 ? 1u << 30 : n));
  if (r > 0) {
    f.last = buf;
    f.lastn = std::size_t(r);
    f.total += std::uint64_t(r);
  }
  return r;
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

// The UTF-8 name `s` as a wide text in `w`; false if it does not fit.
bool widen(const char* s, wchar_t* w, std::size_t room) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, w, int(room));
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

// What tells the opened file's state: who it is, its size and the times
// of its last write and last change.
struct FileState {
  Identity who;
  std::uint64_t size;
  LARGE_INTEGER written, changed;
};

bool state(HANDLE h, FileState& s) {
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  if (!identify(h, s.who) || !GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard))
    return false;
  s.size = std::uint64_t(standard.EndOfFile.QuadPart);
  s.written = basic.LastWriteTime;
  s.changed = basic.ChangeTime;
  return true;
}

// The opened file: its state when read, the names of its backup, and what
// messages call their folders.
FileState targetstate;
int targetfd = -1;
unsigned long links = 1;
bool readonly = false;
wchar_t bakname[widemax];
char targetshown[4096], bakshown[4096];

// The folder of `path` as messages name it: what stands in front of its
// last slash or backslash, without the \\?\ of a final path; "." for none.
void shownfolder(const char* path, char (&shown)[4096]) {
  std::string_view p = path;
  std::size_t slash = p.find_last_of("\\/");
  std::string_view d = slash == std::string_view::npos ? "." : slash == 0 ? p.substr(0, 1) : p.substr(0, slash);
  if (d.starts_with("\\\\?\\")) d.remove_prefix(4);
  std::size_t n = std::min(d.size(), sizeof shown - 1);
  std::memcpy(shown, d.data(), n);
  shown[n] = 0;
}
void shownfolder(const wchar_t* path, char (&shown)[4096]) {
  static char narrow[widemax * 3];
  if (WideCharToMultiByte(CP_UTF8, 0, path, -1, narrow, sizeof narrow, nullptr, nullptr) <= 0)
    narrow[0] = 0;
  shownfolder(narrow, shown);
}

// The name of a temporary file in front of its random part: the name of
// the file it replaces, then "." and the program's name.
bool stem(const wchar_t* dest, std::string_view prog, wchar_t* name, std::size_t& n) {
  wchar_t wprog[64];
  std::size_t k = 0;
  for (char c : prog.substr(0, 63)) wprog[k++] = wchar_t(static_cast<unsigned char>(c));
  n = 0;
  return append(name, n, widemax, dest, wcslen(dest)) && append(name, n, widemax, L".", 1) &&
         append(name, n, widemax, wprog, k);
}

}  // namespace

void systemargs(int& argc, char**& argv) {
  // The arguments as the system holds them, wide, each made UTF-8 in memory
  // that lasts as long as the program.
  int n;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!wide) return;
  char** args = static_cast<char**>(std::calloc(std::size_t(n) + 1, sizeof *args));
  for (int i = 0; args && i < n; i++) {
    int len = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    args[i] = len > 0 ? static_cast<char*>(std::malloc(std::size_t(len))) : nullptr;
    if (!args[i] ||
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, args[i], len, nullptr, nullptr) != len) {
      args = nullptr;  // out of memory at start: the arguments as they came
      break;
    }
  }
  LocalFree(wide);
  if (!args) return;
  argc = n;
  argv = args;
}

bool isfile(const char* name) {
  static wchar_t wname[widemax];
  if (!widen(name, wname, widemax)) return false;
  DWORD a = GetFileAttributesW(wname);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool fileat(int fd, std::uint64_t& offset, std::uint64_t& size) {
  HANDLE h = oshandle(fd);
  LARGE_INTEGER n;
  long long at;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &n) || (at = _lseeki64(fd, 0, SEEK_CUR)) < 0)
    return false;
  offset = std::uint64_t(at);
  size = std::uint64_t(n.QuadPart);
  return true;
}

void stdbinary() {
  // Line ends and Ctrl-Z are the core's to handle, byte for byte; messages
  // get their CR LF from errout.
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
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

// Writes `s` on standard error as it stands.
static void errbytes(std::string_view s) {
  while (!s.empty()) {
    int w = _write(2, s.data(), unsigned(s.size()));
    if (w <= 0) return;
    s.remove_prefix(std::size_t(w));
  }
}

void errout(std::string_view s) {
  // A console shows the names in any script only as wide text.
  HANDLE h = oshandle(2);
  DWORD mode;
  static wchar_t wide[2048];
  if (GetConsoleMode(h, &mode)) {
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), wide, int(std::size(wide)));
    for (DWORD done = 0, w; n > 0 && done < DWORD(n); done += w)
      if (!WriteConsoleW(h, wide + done, DWORD(n) - done, &w, nullptr) || w == 0) return;
    if (n > 0) return;
  }
  // Elsewhere the UTF-8 bytes, each line feed behind a carriage return.
  for (std::size_t nl; (nl = s.find('\n')) != std::string_view::npos; s.remove_prefix(nl + 1)) {
    errbytes(s.substr(0, nl > 0 && s[nl - 1] == '\r' ? nl - 1 : nl));
    errbytes("\r\n");
  }
  errbytes(s);
}

Source fdsource(FdIn& f, int fd, std::string_view) {
  f = FdIn{fd, 0, nullptr, 0, 0, 0, nullptr, 0, 0, 0};
  if (GetFileType(oshandle(fd)) == FILE_TYPE_DISK) {
    long long at = _lseeki64(fd, 0, SEEK_CUR);
    f.start = at > 0 ? std::uint64_t(at) : 0;
  }
  return Source{sourceread, nullptr, &f, terminal(fd)};
}

bool fdrelease(FdIn&, bool, std::uint64_t) { return true; }

bool fdagain(FdIn& f) {
  long long at;
  if (GetFileType(oshandle(f.fd)) != FILE_TYPE_DISK || (at = _lseeki64(f.fd, 0, SEEK_CUR)) < 0)
    return false;
  f.resume = std::uint64_t(at);
  return _lseeki64(f.fd, static_cast<long long>(f.start), SEEK_SET) >= 0;
}

void fdresume(const FdIn& f) { _lseeki64(f.fd, static_cast<long long>(f.resume), SEEK_SET); }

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

void startsignals() {}

long readat(int fd, char* buf, std::size_t n, std::uint64_t off) {
  // The offset is the reader's: it is put back.
  long long at = _lseeki64(fd, 0, SEEK_CUR);
  if (at < 0 || _lseeki64(fd, (long long)off, SEEK_SET) < 0) {
    setwhyerrno();
    return -1;
  }
  int r = _read(fd, buf, unsigned(n > 1u << 30 ? 1u << 30 : n));
  int e = errno;
  _lseeki64(fd, at, SEEK_SET);
  errno = e;
  if (r < 0) setwhyerrno();
  return r;
}

long fdreadnow(int fd, char* buf, std::size_t n) {
  HANDLE h = oshandle(fd);
  DWORD avail = 0;
  if (GetFileType(h) == FILE_TYPE_PIPE) {
    if (!PeekNamedPipe(h, nullptr, 0, nullptr, &avail, nullptr)) return 0;  // closed: the end
    if (avail == 0) return -2;
  }
  return fdread(fd, buf, n);
}

bool openfile(const char* name, int& fd, std::uint64_t& size) {
  static wchar_t wname[widemax];
  if (!widen(name, wname, widemax)) return false;
  std::size_t n = wcslen(wname);
  if (!widen(name, bakname, widemax) || !append(bakname, n, widemax, L".bak", 4)) return false;
  shownfolder(name, bakshown);
  // Until the name, under the lock, still leads to the file locked: a
  // program that held the lock before may have replaced it meanwhile.
  for (int tries = 0; tries < 1000; tries++) {
    // Others may read it meanwhile, and the new file may replace it while
    // it is open.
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
    OVERLAPPED whole = {};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
      DWORD e = GetLastError();
      CloseHandle(h);
      setwhy(e);
      char line[sizeof why];
      std::snprintf(line, sizeof line, "cannot lock it: %s", why);
      setwhy(line);
      return false;
    }
    // Where a symbolic link leads; the name as given where the system cannot tell.
    DWORD len = GetFinalPathNameByHandleW(h, target, DWORD(widemax), FILE_NAME_NORMALIZED);
    if (len == 0 || len >= widemax) std::memcpy(target, wname, sizeof target);
    Identity now;
    HANDLE again = CreateFileW(target, FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool same = again != INVALID_HANDLE_VALUE && state(h, targetstate) && identify(again, now) &&
                now.volume == targetstate.who.volume &&
                std::memcmp(now.id, targetstate.who.id, sizeof now.id) == 0;
    if (again != INVALID_HANDLE_VALUE) CloseHandle(again);
    if (!same) {
      CloseHandle(h);
      continue;
    }
    GetFileInformationByHandle(h, &info);
    size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    links = info.nNumberOfLinks;
    readonly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    shownfolder(target, targetshown);
    fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
      setwhyerrno();
      CloseHandle(h);
      return false;
    }
    targetfd = fd;
    return true;
  }
  setwhy("it was replaced again and again while it was opened");
  return false;
}

bool fdrewind(int fd) {
  if (_lseeki64(fd, 0, SEEK_SET) == 0) return true;
  setwhyerrno();
  return false;
}

// Closing the handle lets go of the lock.
void closefile(int fd) {
  _close(fd);
  if (fd == targetfd) targetfd = -1;
}

void leftovers(std::string_view prog, void (*told)(void* ctx, std::string_view name), void* ctx) {
  for (const wchar_t* dest : {static_cast<const wchar_t*>(target), static_cast<const wchar_t*>(bakname)}) {
    static wchar_t pattern[widemax];
    std::size_t n = 0;
    if (!stem(dest, prog, pattern, n) || !append(pattern, n, widemax, L"-??????.tmp", 11)) continue;
    std::size_t slash = n;
    while (slash > 0 && pattern[slash - 1] != L'\\' && pattern[slash - 1] != L'/') slash--;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(pattern, &found);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      static wchar_t path[widemax];
      std::memcpy(path, pattern, slash * sizeof *path);
      std::size_t k = slash;
      if (!append(path, k, widemax, found.cFileName, wcslen(found.cFileName))) continue;
      if (!DeleteFileW(path)) continue;
      char shown[MAX_PATH * 3];
      int m = WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, shown, sizeof shown, nullptr, nullptr);
      told(ctx, m > 0 ? std::string_view(shown, std::size_t(m - 1)) : std::string_view("?"));
    } while (FindNextFileW(h, &found));
    FindClose(h);
  }
}

unsigned long filelinks() { return links; }

std::string_view tempfolder(Temp t) { return t == Temp::New ? targetshown : bakshown; }

namespace {

// Creates a new temporary file `t` beside `dest`, by `make`, which is
// given its name and returns a handle or INVALID_HANDLE_VALUE; with
// `nohandle`, make returns nothing to keep and only success counts.
template <class Make>
bool newtemp(Temp t, std::string_view prog, Make make) {
  Pending& p = temps[int(t)];
  catchconsole();
  static wchar_t name[widemax];
  std::size_t n = 0;
  if (!stem(p.dest, prog, name, n)) return false;
  std::size_t base = n;
  static unsigned long long seed = GetTickCount64() ^ (GetCurrentProcessId() * 0x9E3779B97F4A7C15ull);
  const wchar_t digits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
  for (int tries = 0; tries < 100; tries++) {
    n = base;
    wchar_t rnd[8] = L"-";
    for (int i = 1; i < 7; i++) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      rnd[i] = digits[(seed >> 33) % 36];
    }
    if (!append(name, n, widemax, rnd, 7) || !append(name, n, widemax, L".tmp", 4)) return false;
    EnterCriticalSection(&lock);
    bool made = make(name);
    DWORD e = GetLastError();
    if (made) {
      std::memcpy(p.path, name, (n + 1) * sizeof *name);
      p.live = true;
    }
    LeaveCriticalSection(&lock);
    if (made) return true;
    if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
    SetLastError(e);
    return false;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return false;
}

}  // namespace

bool tempopen(Temp t, std::string_view prog, int& fd) {
  Pending& p = temps[int(t)];
  std::memcpy(p.dest, t == Temp::New ? target : bakname, sizeof p.dest);
  HANDLE h = INVALID_HANDLE_VALUE;
  // Shared for deleting, so that the console handler can remove it while
  // it is open.
  if (!newtemp(t, prog, [&](const wchar_t* name) {
        h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        return h != INVALID_HANDLE_VALUE;
      })) {
    setwhy(GetLastError());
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

int backuplink(std::string_view prog) {
  Pending& p = temps[int(Temp::Backup)];
  std::memcpy(p.dest, bakname, sizeof p.dest);
  // A folder where the backup goes would refuse it only once the file is
  // replaced.
  DWORD attrs = GetFileAttributesW(bakname);
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    setwhy("it is a folder");
    return -1;
  }
  if (newtemp(Temp::Backup, prog,
              [&](const wchar_t* name) { return CreateHardLinkW(name, target, nullptr) != 0; })) {
    // The new name changed the file's change time, and nothing else.
    FileState now;
    if (state(oshandle(targetfd), now) && now.size == targetstate.size &&
        now.written.QuadPart == targetstate.written.QuadPart)
      targetstate.changed = now.changed;
    return 1;
  }
  DWORD e = GetLastError();
  // Another volume, or a file system without links.
  if (e == ERROR_NOT_SAME_DEVICE || e == ERROR_INVALID_FUNCTION || e == ERROR_NOT_SUPPORTED ||
      e == ERROR_TOO_MANY_LINKS || e == ERROR_ACCESS_DENIED)
    return 0;
  setwhy(e);
  return -1;
}

bool tempkeep(Temp t) {
  // ReplaceFileW gives the new file the old one's access list, attributes
  // and creation time; it does not replace a read-only file.
  if (t == Temp::New && readonly) {
    setwhy("it is read-only, and a read-only file is not replaced; clear that first");
    return false;
  }
  return true;
}

bool tempflush(Temp t) {
  Pending& p = temps[int(t)];
  if (!FlushFileBuffers(oshandle(p.fd))) {
    setwhy(GetLastError());
    return false;
  }
  _close(p.fd);
  p.fd = -1;
  return true;
}

bool unchanged() {
  HANDLE h = CreateFileW(target, FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FileState now;
  bool same = state(h, now) && now.who.volume == targetstate.who.volume &&
              std::memcmp(now.who.id, targetstate.who.id, sizeof now.who.id) == 0 &&
              now.size == targetstate.size &&
              now.written.QuadPart == targetstate.written.QuadPart &&
              now.changed.QuadPart == targetstate.changed.QuadPart;
  CloseHandle(h);
  return same;
}

bool tempcommit(Temp t) {
  Pending& p = temps[int(t)];
  // The old file is open, and locked, here and in any program that waits
  // for it: ReplaceFileW replaces it all the same, where a rename over it
  // is refused. It moves the old file away and the new one in, two steps
  // on some systems.
  EnterCriticalSection(&lock);
  BOOL ok = t == Temp::New
                ? ReplaceFileW(p.dest, p.path, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                               nullptr)
                : MoveFileExW(p.path, p.dest, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  DWORD e = GetLastError();
  if (ok) p.live = false;
  LeaveCriticalSection(&lock);
  if (!ok) {
    setwhy(e);
    return false;
  }
  return true;
}

void tempdrop(Temp t) {
  Pending& p = temps[int(t)];
  if (p.fd < 0 && !p.live) return;
  if (p.fd >= 0) _close(p.fd);
  p.fd = -1;
  EnterCriticalSection(&lock);
  if (p.live) DeleteFileW(p.path);
  p.live = false;
  LeaveCriticalSection(&lock);
}

std::string_view reason() { return why; }
