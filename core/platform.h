// What the core needs of the system it runs on. Each system has its own
// file: posix.cc and windows.cc; the build takes the one that fits.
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
bool fileat(int fd, std::uint64_t& offset, std::uint64_t& size);

// The standard streams.

// Makes standard input and output carry bytes unchanged: line ends and
// Ctrl-Z are the core's to handle.
void stdbinary();
// Whether descriptor `fd` is an interactive terminal (a console on Windows).
bool terminal(int fd);
// Whether descriptors `a` and `b` are one regular file, or one pipe.
bool samefile(int a, int b);
// Writes `s`, message lines, on standard error, all of it if the system
// lets it; on Windows, at a console, as the wide text of its UTF-8, and
// otherwise as UTF-8 with CR LF line ends.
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
  // Read in pieces: the last piece read, and how much was read in all.
  const char* last;
  std::size_t lastn;
  std::uint64_t total;
  std::uint64_t resume;  // fdagain: where the first reading left it
};
Source fdsource(FdIn& f, int fd, std::string_view cutshort);
// After the run, whose input was mapped or not, and looked at up to input
// offset `looked`: leaves the file's offset behind what the core looked
// at, as if it had been read, and lets go of the mapping. Returns false
// when a regular file is now shorter than it was when the run began: it
// was cut short while it was read, wherever the cut is.
bool fdrelease(FdIn& f, bool mapped, std::uint64_t looked);
// After the run and fdrelease: takes a regular file back to where its input
// began, so that it can be read once more; false for anything else (a
// pipe, a terminal), which cannot. After that reading, fdresume leaves it
// where the first one left it.
bool fdagain(FdIn& f);
void fdresume(const FdIn& f);
// A sink whose context is a pointer to an int descriptor; it writes
// pieces at once (fdwritev) where the system can, and fdwritev is null
// where it cannot.
long fdwrite(void* ctx, const char* buf, std::size_t n);
extern long (*const fdwritev)(void* ctx, const Piece* pieces, int n);
// Reads up to `n` bytes; 0 at the end, -1 with the reason in reason().
long fdread(int fd, char* buf, std::size_t n);
// Reads as fdread does what is there now; -2 when it would have to wait.
long fdreadnow(int fd, char* buf, std::size_t n);

// Signals: a write past the file-size limit fails (with EFBIG) instead of
// ending the program, so that it is reported as any failed write is.
void startsignals();

// Reads up to `n` bytes at offset `off` of file `fd` without moving its
// offset; 0 at the end, -1 with the reason in reason().
long readat(int fd, char* buf, std::size_t n, std::uint64_t off);

// Files updated in place. A new file is written beside the one it replaces
// and then renamed over it, so that the name holds the old content or the
// new, never anything between. The calls that fail return false and leave
// the system's words for why in reason().

// Opens `name` to read it, a regular file, and locks it against the other
// programs that update it so, waiting for a lock another holds. A symbolic
// link is followed: the file it leads to is the one to be replaced, and is
// worked on relative to its folder, whatever the length of the folder's
// path. A lock won on a file that another program has meanwhile replaced
// is let go, and the name opened again. `size` is its size.
bool openfile(const char* name, int& fd, std::uint64_t& size);
bool fdrewind(int fd);
// Lets go of the lock and closes the file.
void closefile(int fd);

// Removes the temporary files of this program (named as tempopen names
// them) that a run stopped by force left beside the opened file or its
// backup, calling `told` with the name of each.
void leftovers(std::string_view prog, void (*told)(void* ctx, std::string_view name), void* ctx);
// How many names (hard links) the opened file has.
unsigned long filelinks();

// The temporary files of a run: the new content of the opened file, and
// the backup of its old content, which becomes the file's name with ".bak"
// behind it, in the folder of the name given to openfile.
enum class Temp { New, Backup };

// The folder of the file that temporary file `t` replaces, as messages name it.
std::string_view tempfolder(Temp t);

// Creates the temporary file `t`, exclusively and readable by its owner
// only, in the folder of the file it will replace. Its name is that file's
// with ".`prog`-" and a random part and ".tmp" behind it. From now until
// tempcommit or tempdrop, the signals that end a program from outside
// (interrupt, quit, termination, hangup) remove it first.
bool tempopen(Temp t, std::string_view prog, int& fd);
// Makes the backup a second name of the opened file itself, which keeps all
// it has and costs no copy. Returns 1 when done, 0 when the file system
// cannot (the backup is then a copy made with tempopen), -1 on a failure.
int backuplink(std::string_view prog);
// Gives temporary file `t`, after its last write, what the opened file has:
// owner and group, every extended attribute (access lists included), and
// its mode, set-user-ID and set-group-ID bits too. Fails, with reason()
// naming what could not be kept, when any of it cannot be given.
bool tempkeep(Temp t);
// Flushes it to disk and closes it.
bool tempflush(Temp t);
// Whether the opened file is still what was read: the same file under its
// name, of the same size, modification and change time.
bool unchanged();
// Renames it over the file it replaces, then flushes that folder.
bool tempcommit(Temp t);
// Closes and removes it; reason() stays as it was.
void tempdrop(Temp t);

// Why the last call above failed, in the system's words.
std::string_view reason();

#endif
