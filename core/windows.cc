// The system beneath the core on Windows.
#define _CRT_RAND_S
#include <stdlib.h>

#include "core/filesystem.h"
#include "core/platform.h"
#include "core/texts.h"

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

// The system's words for the last failure, which failreason() gives: as errno
// is, the one channel of the calls that is not handed to them.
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
  int len = w > 0 ? WideCharToMultiByte(CP_UTF8, 0, text, int(w), why, sizeof why - 1, nullptr,
                                      nullptr)
                : 0;
  // The system's text ends with a line end, and often a full stop.
  while (len > 0 && (why[len - 1] == '\n' || why[len - 1] == '\r' || why[len - 1] == '.')) len--;
  if (len == 0) len = snprintf(why, sizeof why, "error %lu", static_cast<unsigned long>(e));
  why[len] = 0;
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

// Paths are wide, and may be long: the \\?\ form of a path takes up to
// 32767 characters.
constexpr std::size_t widemax = 32768;

// The UTF-8 name `s` as a wide text in `w`; false if it does not fit.
bool widen(const char* s, wchar_t* w, std::size_t room) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, w, int(room));
  if (n > 0) return true;
  setwhy(GetLastError());
  return false;
}

// The wide text `w` as UTF-8 in `s`; false if it does not fit.
bool narrow(const wchar_t* w, char* s, std::size_t room) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, s, int(room), nullptr, nullptr);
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

// What the console handler must read, and so stands here rather than in
// the handles the calls are given: the journal files in hand, by Role,
// with their paths. The handler runs in a thread of its own: `lock` keeps
// it from removing a file while it is renamed.
struct Pending {
  bool live;
  wchar_t path[widemax];
};
Pending pending[2] = {{false, {}}, {false, {}}};
CRITICAL_SECTION lock;

// Ctrl-C, Ctrl-Break, a closed console, a logoff or a shutdown: the
// temporary files go, then the system ends the program as it would.
BOOL WINAPI onconsole(DWORD) {
  EnterCriticalSection(&lock);
  for (Pending& t : pending)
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

// The folder of `path` as messages name it: what stands in front of its
// last slash or backslash, without the \\?\ of a final path; "." for none.
void shownfolder(std::string_view p, char (&shown)[4096]) {
  std::size_t slash = p.find_last_of("\\/");
  std::string_view d = slash == std::string_view::npos ? "." : slash == 0 ? p.substr(0, 1) : p.substr(0, slash);
  if (d.starts_with("\\\\?\\")) d.remove_prefix(4);
  std::size_t n = std::min(d.size(), sizeof shown - 1);
  std::memcpy(shown, d.data(), n);
  shown[n] = 0;
}

// Fills `p` from the full path `path`: its folder, its last part in UTF-8,
// and `shown` (UTF-8) as what messages call the folder.
bool placeat(Place& p, const wchar_t* path, std::string_view shown) {
  std::size_t n = wcslen(path), slash = n;
  while (slash > 0 && path[slash - 1] != L'\\' && path[slash - 1] != L'/') slash--;
  if (slash == 0) {
    std::memcpy(p.folder.path, L".", 2 * sizeof(wchar_t));
  } else {
    std::size_t k = slash - 1 == 0 || path[slash - 2] == L':' ? slash : slash - 1;
    std::memcpy(p.folder.path, path, k * sizeof *path);
    p.folder.path[k] = 0;
  }
  if (!narrow(path + slash, p.name, sizeof p.name)) return false;
  shownfolder(shown, p.shown);
  return true;
}

// The full path of `name` in the folder of `p`.
bool pathin(const Place& p, const char* name, wchar_t (&path)[widemax]) {
  static wchar_t wide[widemax];
  if (!widen(name, wide, widemax)) return false;
  std::size_t n = 0;
  std::size_t f = wcslen(p.folder.path);
  bool sep = f > 0 && p.folder.path[f - 1] != L'\\' && p.folder.path[f - 1] != L'/';
  return append(path, n, widemax, p.folder.path, f) && (!sep || append(path, n, widemax, L"\\", 1)) &&
         append(path, n, widemax, wide, wcslen(wide));
}

std::int64_t ticks(LARGE_INTEGER t) { return std::int64_t(t.QuadPart); }

// The state of the file open as `h`.
bool state(HANDLE h, FileState& s) {
  s = FileState{};
  Identity who;
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  if (!identify(h, who) || !GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard)) {
    setwhy(GetLastError());
    return false;
  }
  s.device = who.volume;
  std::memcpy(s.id, who.id, sizeof s.id);
  s.size = std::uint64_t(standard.EndOfFile.QuadPart);
  s.modified[0] = ticks(basic.LastWriteTime);
  s.changed[0] = ticks(basic.ChangeTime);
  s.links = standard.NumberOfLinks;
  s.mode = basic.FileAttributes & ~DWORD(FILE_ATTRIBUTE_ARCHIVE);
  s.regular = !(basic.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
  return true;
}

// The state of what `path` names, a link itself when it is one.
bool pathstate(const wchar_t* path, FileState& s) {
  HANDLE h = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    setwhy(GetLastError());
    return false;
  }
  bool ok = state(h, s);
  CloseHandle(h);
  return ok;
}

JournalFile& journal(Updated& u, Role role) { return role == Role::New ? u.fresh : u.old; }
const Place& placeof(const Updated& u, Role role) { return role == Role::New ? u.file : u.given; }

// The path of the name given with ".bak" behind it.
bool bakpath(const Updated& u, wchar_t (&path)[widemax]) {
  char bak[nameroom + 4];
  bakname(u, bak);
  return pathin(u.given, bak, path);
}

// The path of journal file `role`.
bool temppath(const Updated& u, Role role, wchar_t (&path)[widemax]) {
  return pathin(placeof(u, role), role == Role::New ? u.fresh.name : u.old.name, path);
}

// Hands journal file `role`, made by `make` from its path, to the console
// handler.
template <class Make>
bool handover(Updated& u, Role role, Make make) {
  Pending& p = pending[int(role)];
  catchconsole();
  static wchar_t path[widemax];
  if (!temppath(u, role, path)) return false;
  EnterCriticalSection(&lock);
  bool made = make(path);
  DWORD e = GetLastError();
  if (made) {
    std::memcpy(p.path, path, sizeof path);
    p.live = true;
    journal(u, role).live = true;
  }
  LeaveCriticalSection(&lock);
  SetLastError(e);
  return made;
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

bool isregularfd(int fd, std::uint64_t& offset, std::uint64_t& size) {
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

// Whether two identities are one file. A volume of serial number 0 is one
// the system did not tell (Wine's, for a handle a program was started
// with): the file's id and times, to the 100 ns, then tell it alone.
static bool sameidentity(const Identity& x, const Identity& y) {
  return (x.volume == y.volume || x.volume == 0 || y.volume == 0) &&
         std::memcmp(x.id, y.id, sizeof x.id) == 0 && x.created.QuadPart == y.created.QuadPart &&
         x.written.QuadPart == y.written.QuadPart;
}

bool samefile(int a, int b) {
  Identity x, y;
  return identify(oshandle(a), x) && identify(oshandle(b), y) && sameidentity(x, y);
}

bool samefile(const char* name, int fd) {
  static wchar_t wname[widemax];
  if (!widen(name, wname, widemax)) return false;
  HANDLE h = CreateFileW(wname, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  Identity x, y;
  bool same = identify(h, x) && identify(oshandle(fd), y) && sameidentity(x, y);
  CloseHandle(h);
  return same;
}

// A pipe's size is set by the program that makes it.
void pipewindow(int) {}

// Writes all of `s` on `fd` as it stands; false with errno set (EIO where
// nothing more is taken) when it cannot.
static bool writeall(int fd, std::string_view s) {
  while (!s.empty()) {
    int w = _write(fd, s.data(), unsigned(s.size() > 1u << 30 ? 1u << 30 : s.size()));
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    s.remove_prefix(std::size_t(w));
  }
  return true;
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
    writeall(2, s.substr(0, nl > 0 && s[nl - 1] == '\r' ? nl - 1 : nl));
    writeall(2, "\r\n");
  }
  writeall(2, s);
}

Source fdsource(FdIn& f, int fd) {
  f = FdIn{fd, 0, nullptr, 0, 0, 0, nullptr, 0, 0, 0};
  if (GetFileType(oshandle(fd)) == FILE_TYPE_DISK) {
    long long at = _lseeki64(fd, 0, SEEK_CUR);
    f.start = at > 0 ? std::uint64_t(at) : 0;
  }
  return Source{sourceread, nullptr, &f, terminal(fd)};
}

bool fdrelease(FdIn&, bool, std::uint64_t) { return true; }

long fdwrite(void* ctx, const char* buf, std::size_t n) {
  return _write(*static_cast<int*>(ctx), buf, unsigned(n > 1u << 30 ? 1u << 30 : n));
}

// Pieces are gathered into the buffer and written as one.
long (*const fdwritev)(void*, const Piece*, int) = nullptr;

// Written as it comes: no thread behind the run here.
Sink fdsink(FdOut& out, int fd) {
  out.fd = fd;
  return Sink{fdwrite, &out.fd, fdwritev};
}

static long fdread(int fd, char* buf, std::size_t n) {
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


// Files updated in place.

std::size_t namelength(std::string_view s) {
  return std::size_t(MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0));
}

const char* whatisit(const char*, bool&) { return nullptr; }

namespace {

// openfile and openoutput: with `maybe`, a name that leads to no file.
int opennamed(Updated& u, const char* name, bool maybe) {
  closefile(u);
  u.missing = false;
  static wchar_t wname[widemax], full[widemax], final[widemax];
  if (!widen(name, wname, widemax)) return -1;
  // The \\?\ form, which no path length limits.
  DWORD n = GetFullPathNameW(wname, DWORD(widemax - 8), full + 4, nullptr);
  if (n == 0 || n >= widemax - 8) {
    setwhy(n == 0 ? GetLastError() : DWORD(ERROR_FILENAME_EXCED_RANGE));
    return -1;
  }
  if (full[4] == L'\\' && full[5] == L'\\') {
    // \\server\share as \\?\UNC\server\share; \\?\ and \\.\ as they are.
    if (full[6] == L'?' || full[6] == L'.') {
      std::memmove(full, full + 4, (n + 1) * sizeof *full);
    } else {
      std::memmove(full + 8, full + 6, (n - 1) * sizeof *full);
      std::memcpy(full, L"\\\\?\\UNC\\", 8 * sizeof *full);
    }
  } else {
    std::memcpy(full, L"\\\\?\\", 4 * sizeof *full);
  }
  if (!placeat(u.given, full, name)) return -1;
  // Others may read it meanwhile, and the new file may replace it while it
  // is open.
  HANDLE h = CreateFileW(full, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    if (maybe && e == ERROR_FILE_NOT_FOUND) {
      // The new file goes where the name says.
      u.file = u.given;
      u.missing = true;
      return 1;
    }
    setwhy(e);
    return -1;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    setwhy(msg::notregularfile);
    CloseHandle(h);
    return -1;
  }
  // Where a symbolic link leads; the name as given where the system cannot tell.
  DWORD len = GetFinalPathNameByHandleW(h, final, DWORD(widemax), FILE_NAME_NORMALIZED);
  if (len == 0 || len >= widemax) std::memcpy(final, full, sizeof final);
  static char shown[widemax * 3];
  if (!narrow(final, shown, sizeof shown) || !placeat(u.file, final, shown) || !state(h, u.start)) {
    CloseHandle(h);
    return -1;
  }
  u.fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (u.fd < 0) {
    setwhyerrno();
    CloseHandle(h);
    return -1;
  }
  return 1;
}

}  // namespace

int openfile(Updated& u, const char* name) { return opennamed(u, name, false); }

int openoutput(Updated& u, const char* name) { return opennamed(u, name, true); }

int lockfile(Updated& u, bool shared, int ms) {
  HANDLE h = oshandle(u.fd);
  DWORD how = (shared ? 0 : LOCKFILE_EXCLUSIVE_LOCK) | (ms < 0 ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  ULONGLONG begun = GetTickCount64();
  for (;;) {
    OVERLAPPED whole = {};
    if (LockFileEx(h, how, 0, MAXDWORD, MAXDWORD, &whole)) return 1;
    DWORD e = GetLastError();
    if (e != ERROR_LOCK_VIOLATION && e != ERROR_IO_PENDING) {
      setwhy(e);
      return -1;
    }
    if (GetTickCount64() - begun >= ULONGLONG(ms)) return 0;
    Sleep(10);
  }
}

// Closing the handle lets go of the lock.
void closefile(Updated& u) {
  tempdrop(u, Role::New);
  tempdrop(u, Role::Old);
  if (u.fd >= 0) _close(u.fd);
  u.fd = -1;
}

bool readstate(const Updated& u, FileState& s) { return state(oshandle(u.fd), s); }

bool namedstate(const Updated& u, FileState& s) {
  static wchar_t path[widemax];
  return pathin(u.file, u.file.name, path) && pathstate(path, s);
}

bool listjournal(const Updated& u, Role role, void (*each)(void* ctx, const char* name), void* ctx) {
  static wchar_t pattern[widemax];
  if (!pathin(placeof(u, role), "*", pattern)) return false;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(pattern, &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  do {
    char name[MAX_PATH * 3];
    if (WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name, sizeof name, nullptr, nullptr) > 0 &&
        std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
      each(ctx, name);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return true;
}

bool journalstate(const Updated& u, Role role, const char* name, FileState& s) {
  static wchar_t path[widemax];
  return pathin(placeof(u, role), name, path) && pathstate(path, s);
}

bool journalremove(const Updated& u, Role role, const char* name) {
  static wchar_t path[widemax];
  return pathin(placeof(u, role), name, path) && DeleteFileW(path);
}

bool journalbackup(const Updated& u, Role role, const char* name) {
  static wchar_t path[widemax], bak[widemax];
  if (!pathin(placeof(u, role), name, path) || !bakpath(u, bak)) return false;
  if (MoveFileExW(path, bak, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  setwhy(GetLastError());
  return false;
}

void randomname(char* out, std::size_t n) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (std::size_t i = 0; i < n; i++) {
    unsigned int r = 0;
    if (rand_s(&r) != 0) r = unsigned(GetTickCount64() * 2654435761u + i * 40503u + GetCurrentProcessId());
    out[i] = letters[r % (sizeof letters - 1)];
  }
}

bool tempopen(Updated& u, Role role) {
  HANDLE h = INVALID_HANDLE_VALUE;
  // Shared for deleting, so that the console handler can remove it while
  // it is open.
  if (!handover(u, role, [&](const wchar_t* path) {
        h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        return h != INVALID_HANDLE_VALUE;
      })) {
    DWORD e = GetLastError();
    setwhy(e);
    errno = e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
    return false;
  }
  JournalFile& t = journal(u, role);
  t.fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (t.fd < 0) {
    setwhyerrno();
    CloseHandle(h);
    tempdrop(u, role);
    return false;
  }
  return true;
}

int templink(Updated& u) {
  static wchar_t file[widemax];
  if (!pathin(u.file, u.file.name, file)) return -1;
  if (handover(u, Role::Old, [&](const wchar_t* path) { return CreateHardLinkW(path, file, nullptr) != 0; }))
    return 1;
  DWORD e = GetLastError();
  // Another volume, or a file system without links.
  if (e == ERROR_NOT_SAME_DEVICE || e == ERROR_INVALID_FUNCTION || e == ERROR_NOT_SUPPORTED ||
      e == ERROR_TOO_MANY_LINKS || e == ERROR_ACCESS_DENIED)
    return 0;
  setwhy(e);
  return -1;
}

bool tempattributes(Updated& u, Role role, std::uint64_t& digest) {
  // ReplaceFileW gives the new file the old one's access list, attributes
  // and creation time; it does not replace a read-only file.
  digest = u.start.attributes;
  if (role == Role::New && (u.start.mode & FILE_ATTRIBUTE_READONLY)) {
    setwhy(msg::readonlyclear);
    return false;
  }
  return true;
}

bool tempflush(Updated& u, Role role) {
  JournalFile& t = journal(u, role);
  if (!FlushFileBuffers(oshandle(t.fd))) {
    setwhy(GetLastError());
    return false;
  }
  _close(t.fd);
  t.fd = -1;
  return true;
}

bool tempcommit(Updated& u, Role role) {
  Pending& p = pending[int(role)];
  static wchar_t dest[widemax];
  if (role == Role::New ? !pathin(u.file, u.file.name, dest) : !bakpath(u, dest)) return false;
  // The old file is open, and locked, here and in any program that waits
  // for it: ReplaceFileW replaces it all the same, where a rename over it
  // is refused. It moves the old file away and the new one in, two steps
  // on some systems. Once the new text is in place, the old is kept
  // whatever follows.
  EnterCriticalSection(&lock);
  // A file that was missing is moved in only while none has its name.
  BOOL ok = role == Role::New && u.missing
                ? MoveFileExW(p.path, dest, MOVEFILE_WRITE_THROUGH)
            : role == Role::New
                ? ReplaceFileW(dest, p.path, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                : MoveFileExW(p.path, dest, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  DWORD e = GetLastError();
  if (ok) {
    p.live = false;
    journal(u, role).live = false;
    if (role == Role::New) {
      pending[int(Role::Old)].live = false;
      u.old.live = false;
    }
  }
  LeaveCriticalSection(&lock);
  if (!ok) {
    setwhy(e);
    errno = e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS ? EEXIST : EACCES;
    return false;
  }
  return true;
}

void tempdrop(Updated& u, Role role) {
  JournalFile& t = journal(u, role);
  if (t.fd >= 0) _close(t.fd);
  t.fd = -1;
  if (!t.live) return;
  Pending& p = pending[int(role)];
  EnterCriticalSection(&lock);
  if (p.live) DeleteFileW(p.path);
  p.live = false;
  t.live = false;
  LeaveCriticalSection(&lock);
}

bool backupplace(const Updated& u) {
  char bak[nameroom + 4];
  bakname(u, bak);
  if (namelength(bak) > namemax) {
    setwhy(DWORD(ERROR_FILENAME_EXCED_RANGE));
    return false;
  }
  static wchar_t path[widemax];
  if (!bakpath(u, path)) return false;
  DWORD attrs = GetFileAttributesW(path);
  if (attrs == INVALID_FILE_ATTRIBUTES) return true;
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
    setwhy(msg::isafolder);
    return false;
  }
  if (attrs & FILE_ATTRIBUTE_READONLY) {
    setwhy(msg::readonly);
    return false;
  }
  return true;
}

bool copyfrom(int from, std::uint64_t off, int to, std::uint64_t n) {
  static char buf[bufsize];
  while (n > 0) {
    long r = readat(from, buf, std::size_t(n < sizeof buf ? n : sizeof buf), off);
    if (r < 0) return false;
    if (r == 0) {
      errno = EIO;
      setwhyerrno();
      return false;
    }
    if (!writeall(to, {buf, std::size_t(r)})) {
      setwhyerrno();
      return false;
    }
    off += std::uint64_t(r);
    n -= std::uint64_t(r);
  }
  return true;
}

int scratchfile() {
  static wchar_t dir[MAX_PATH + 1], name[MAX_PATH + 1];
  if (GetTempPathW(DWORD(std::size(dir)), dir) == 0 || GetTempFileNameW(dir, L"tin", 0, name) == 0) {
    errno = EACCES;
    return -1;
  }
  // Removed by the system once it is closed, however the program ends.
  HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DeleteFileW(name);
    errno = EACCES;
    return -1;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}

void scratchclose(int fd) { _close(fd); }

std::string_view failreason() { return why; }
