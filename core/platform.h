// What the core needs of the system it runs on. Each system has its own
// file: posix.cc and windows.cc; the build takes the one that fits.
#ifndef TINTLIST_CORE_PLATFORM_H
#define TINTLIST_CORE_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/read.h"
#include "core/write.h"

// The standard streams.

// Makes standard input and output carry bytes unchanged: line ends and
// Ctrl-Z are the core's to handle.
void stdbinary();
// Whether descriptor `fd` is an interactive terminal (a console on Windows).
bool terminal(int fd);
// Whether descriptors `a` and `b` are one regular file, or one pipe.
bool samefile(int a, int b);
// Writes `s` on standard error, all of it if the system lets it.
void errout(std::string_view s);

// A descriptor as the core's input. A regular file may be looked at where
// it is, mapped into memory; a file that another program cuts short while
// it is mapped ends the process with the message line `cutshort`, once the
// temporary files (see below) are removed.
struct FdIn {
  int fd;
  std::uint64_t start;  // where the input starts in the file
  char* base;           // the window that is mapped, if any
  std::size_t maplen;
  std::uint64_t size;   // the file's size when last asked
  std::uint64_t first;  // its size when the run began
};
Source fdsource(FdIn& f, int fd, std::string_view cutshort);
// After the run, whose input was mapped or not, and looked at up to input
// offset `looked`: leaves the file's offset behind what the core looked
// at, as if it had been read, and lets go of the mapping. Returns false
// when a regular file is now shorter than it was when the run began: it
// was cut short while it was read, wherever the cut is.
bool fdrelease(FdIn& f, bool mapped, std::uint64_t looked);
// A sink whose context is a pointer to an int descriptor; it writes
// pieces at once (fdwritev) where the system can, and fdwritev is null
// where it cannot.
long fdwrite(void* ctx, const char* buf, std::size_t n);
extern long (*const fdwritev)(void* ctx, const Piece* pieces, int n);
// Reads up to `n` bytes; 0 at the end, -1 with the reason in reason().
long fdread(int fd, char* buf, std::size_t n);

// Files updated in place. A new file is written beside the one it replaces
// and then renamed over it, so that the name holds the old content or the
// new, never anything between. The calls that fail return false and leave
// the system's words for why in reason().

// Opens `name` to read it, a regular file; a symbolic link is followed, and
// the file it leads to is the one to be replaced. `size` is its size.
bool openfile(const char* name, int& fd, std::uint64_t& size);
bool fdrewind(int fd);
void closefile(int fd);

// The temporary files of a run: the new content of the opened file, and
// the backup of its old content.
enum class Temp { New, Backup };

// Creates the temporary file `t`, exclusively, in the folder of the file it
// will replace: the opened file for Temp::New, `dest` for Temp::Backup. Its
// name is that file's with ".`prog`-" and a random part and ".tmp" behind
// it; it gets the permission bits of the opened file, and its owner and
// group where that is allowed. From now until tempcommit or tempdrop, the
// signals that end a program from outside (interrupt, termination, hangup)
// remove it first.
bool tempopen(Temp t, const char* dest, std::string_view prog, int& fd);
// Flushes it to disk, closes it and renames it over the file it replaces,
// then flushes that folder.
bool tempcommit(Temp t);
// Closes and removes it; reason() stays as it was.
void tempdrop(Temp t);

// Why the last call above failed, in the system's words.
std::string_view reason();

#endif
