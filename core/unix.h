// What a Unix system gives posix.cc beyond POSIX, one file per system:
// linux.cc. A port to another Unix writes these few functions for it.
#ifndef TINTLIST_CORE_UNIX_H
#define TINTLIST_CORE_UNIX_H

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

#include "core/filesystem.h"

// Opens folder `path` relative to folder `at`: to read, so that it can be
// flushed and listed, or else, where this user may not read it, to find
// names in it only. -1 with errno set on a failure.
int openfolder(int at, const char* path);

// Fills `p` with `n` random bytes.
void randombytes(unsigned char* p, std::size_t n);

// The times of `st` into `s`: its last write and its last change.
void filetimes(const struct stat& st, FileState& s);

// A digest of the extended attributes of file `fd` (their names and
// values, access lists among them); false with errno set when they cannot
// be read. A file system without them gives the digest of none.
bool attributedigest(int fd, std::uint64_t& digest);

// What copyattributes could not do, the attribute it was at, and errno.
struct AttributeFault {
  enum Step { List, Keep, ListNew, Remove } step;
  const char* name;
  int error;
};
// Gives file `to` every extended attribute of `from`, and takes from it
// those `from` lacks (an access list it took from its folder's default);
// `digest` is that of what was given, as attributedigest makes it.
bool copyattributes(int from, int to, std::uint64_t& digest, AttributeFault& fault);

// Whether file `fd` is one that no one may change or replace
// (immutable), or only append to.
bool fixedfile(int fd);

// Copies up to `n` bytes of `from` at `off` to `to` at its offset, where
// the system can do so without bringing them into the program: the number
// copied (0 at the end of `from`), or -1 with errno set; ENOSYS, EXDEV,
// EINVAL or EOPNOTSUPP when it cannot here.
long systemcopy(int from, std::uint64_t off, int to, std::uint64_t n);

// Renames `from` in folder `fromdir` to `to` in folder `todir` only while
// nothing has that name: 0, or -1 with errno set (EEXIST when something
// has it).
int renamefresh(int fromdir, const char* from, int todir, const char* to);

// Lets pipe `fd` hold at least `bytes`, where the system lets a program
// size a pipe and allows that much; a pipe that holds as much already is
// left as it is. Nothing is told when it cannot be done: the pipe works as
// it is, only with more system calls on each side.
void widenpipe(int fd, std::size_t bytes);

#endif
