// What the core needs of the system it runs on: the command line, the
// standard streams and reading files; filesystem.h adds what an update in
// place needs. Each system has its own files: posix.cc on Unix, with
// linux.cc for what is Linux's own, and windows.cc; the build takes the
// ones that fit.
#ifndef TINTLIST_CORE_PLATFORM_H
#define TINTLIST_CORE_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/read.h"
#include "core/write.h"

// The command line: on Windows, `argv` is made anew from the wide command
// line, each argument in UTF-8, so that a name in any script comes through;
// elsewhere it stays as it is. File names the functions below take are
// UTF-8 on Windows.
void systemargs(int& argc, char**& argv);

// Whether `name` is a regular file (or a link to one) that exists.
bool isfile(const char* name);
// Whether descriptor `fd` is a regular file; its offset and its size.
bool isregularfd(int fd, std::uint64_t& offset, std::uint64_t& size);

// The standard streams.

// Makes standard input and output carry bytes unchanged: line ends and
// Ctrl-Z are the core's to handle.
void stdbinary();
// Whether descriptor `fd` is an interactive terminal (a console on Windows).
bool terminal(int fd);
// Whether descriptors `a` and `b` are one regular file, or one pipe.
bool samefile(int a, int b);
// Whether `name` leads to the regular file open as descriptor `fd`.
bool samefile(const char* name, int fd);
// Where descriptor `fd` is a pipe, lets it hold a window of input
// (mapsize) where the system allows, so that the programs on its two
// ends take turns less often, each with larger pieces; anything else is
// left as it is. fdsource does so for its input.
void pipewindow(int fd);
// Writes `s`, message lines, on standard error, all of it if the system
// lets it; on Windows, at a console, as the wide text of its UTF-8, and
// otherwise as UTF-8 with CR LF line ends. What cannot be written (a pipe
// whose reader is gone) is dropped: it never ends the program.
void errout(std::string_view s);

// A descriptor as the core's input. A regular file may be looked at where
// it is, mapped into memory. Another program that cuts it short while it
// is mapped ends nothing: the pages that are gone read as zero bytes, the
// input is marked cut short, and from then on every write of fdwrite and
// fdwritev fails with EFAULT, so that none of those bytes is written; a
// write also fails so when the file is shorter than it was when the run
// began. (A cut that lands between that look and the write, inside a page
// that is still mapped, can still be written as zero bytes: only the size
// checked after the run tells of it.)
struct FdIn {
  int fd;
  std::uint64_t start;  // where the input starts in the file
  char* base;           // the window that is mapped, if any
  std::size_t maplen;
  std::uint64_t size;   // the file's size when last asked
  std::uint64_t first;  // its size when the run began
  // Read in pieces: the last piece read, and how much was read in all.
  const char* last;
  std::size_t lastn;
  std::uint64_t total;
  volatile int cut;      // a page of the mapped file was found gone
};
Source fdsource(FdIn& f, int fd);
// After the run, whose input was mapped or not, and looked at up to input
// offset `looked`: leaves the file's offset behind what the core looked
// at, as if it had been read, and lets go of the mapping. Returns false
// when a regular file is now shorter than it was when the run began, or a
// page of it was found gone: it was cut short while it was read, wherever
// the cut is.
bool fdrelease(FdIn& f, bool mapped, std::uint64_t looked);
// A sink whose context is a pointer to an int descriptor; it writes
// pieces at once (fdwritev) where the system can, and fdwritev is null
// where it cannot.
long fdwrite(void* ctx, const char* buf, std::size_t n);
extern long (*const fdwritev)(void* ctx, const Piece* pieces, int n);
// Output to descriptor `fd` through out: where the system can and `fd`
// is a regular file, a sink that, once fdsinkfrom bytes have gone out as
// they came, copies what it is handed into buffers of its own (two of a
// window's worth, mapsize each, taken then) and returns at once, while a
// second thread writes a full buffer out as the other fills; it waits
// for that thread only when both are full. (Below fdsinkfrom, starting
// the thread and the buffers costs more than it saves.) Its settle
// hands on the rest, waits until all is written and ends the thread (a
// write after it starts over). A failure of the
// thread's write is told by the next write or settle, as if it had
// failed then, and nothing is written after it; a buffer that holds
// bytes copied from input cut short is not written (EFAULT). Anywhere
// else, or where the thread cannot start, it is fdwrite and fdwritev.
inline constexpr std::uint64_t fdsinkfrom = 16 * std::uint64_t(mapsize);
// Each sink has an FdOut of its own, which it needs until it is settled.
struct FdOut {
  int fd;
  void* behind = nullptr;    // the thread's state, while it runs
  std::uint64_t direct = 0;  // the bytes written as they came
  int error = 0;             // its thread's failure, kept once it ended
  bool alone = false;        // the thread could not start
};
Sink fdsink(FdOut& out, int fd);

// Reads up to `n` bytes of what is there now: 0 at the end, -1 with the
// reason in failreason(), -2 when it would have to wait.
long fdreadnow(int fd, char* buf, std::size_t n);

// Signals: a write past the file-size limit fails (with EFBIG) instead of
// ending the program, so that it is reported as any failed write is.
void startsignals();

// Reads up to `n` bytes at offset `off` of file `fd` without moving its
// offset; 0 at the end, -1 with the reason in failreason().
long readat(int fd, char* buf, std::size_t n, std::uint64_t off);

// Copies `n` bytes of file `from`, from its offset `off` on, to the end of
// what was written to `to`, without moving the offset of `from`; where the
// system can, without bringing the bytes into the program. False, with the
// reason in failreason(), when they cannot be read or written (EIO when `from`
// holds fewer).
bool copyfrom(int from, std::uint64_t off, int to, std::uint64_t n);

// A temporary file of no name, open to read and write, for what does not
// fit in memory; it goes when it is closed, or when the program ends. -1,
// with errno set, on a failure.
int scratchfile();
void scratchclose(int fd);

// Why the last call that failed failed, in the system's words.
std::string_view failreason();

#endif
