// What the system gives an update in place: a thin layer of calls, each
// handed the file being updated (an Updated), which keeps no state of its
// own. The steps of the update, written once above it, are inplace.cc's.
//
// The calls that fail return false (or -1) and leave the system's words
// for why in failreason().
#ifndef TINTLIST_CORE_FILESYSTEM_H
#define TINTLIST_CORE_FILESYSTEM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "core/platform.h"

// The longest name in a folder, in the system's units (namelength), and
// the room that such a name takes in UTF-8.
#ifdef _WIN32
inline constexpr std::size_t namemax = 255;      // UTF-16 units
inline constexpr std::size_t nameroom = 3 * 255 + 1;
#else
inline constexpr std::size_t namemax = 255;      // bytes
inline constexpr std::size_t nameroom = 255 + 1;
#endif
// The length of name `s` (UTF-8) in the system's units.
std::size_t namelength(std::string_view s);

// A folder, as the system works in it: an open descriptor on Unix, so
// that the length of its path does not matter; its path on Windows.
struct SystemFolder {
#ifdef _WIN32
  wchar_t path[32768];
#else
  int fd = -1;
#endif
};

// A name in a folder: its last part (UTF-8), and the folder as messages
// name it.
struct Place {
  SystemFolder folder;
  char name[nameroom];
  char shown[4096];
};

// What tells a file and its state apart: who it is, its size, the times of
// its last write and of its last change, and what it is given (owner,
// group, mode or attributes, and a digest of its extended attributes).
struct FileState {
  std::uint64_t device;
  std::uint64_t id[2];
  std::uint64_t size;
  std::int64_t modified[2];  // seconds and nanoseconds, or the system's units
  std::int64_t changed[2];
  std::uint64_t links;
  std::uint32_t owner, group, mode;
  std::uint64_t attributes;  // the digest
  bool regular;              // a regular file
};

inline bool samefile(const FileState& a, const FileState& b) {
  return a.device == b.device && a.id[0] == b.id[0] && a.id[1] == b.id[1];
}

// The two files of an update's journal: the new text, beside the file
// replaced, and the old text kept for the backup, beside the name given.
enum class Role { New, Old };

// One of them: its name, and while it is written its descriptor. `live`
// is set while it is this run's to remove (on a failure, or a signal that
// ends the program).
struct JournalFile {
  char name[nameroom];
  int fd = -1;
  bool live = false;
};

// The file being updated.
struct Updated {
  Place file;          // where links lead: the file that is replaced
  Place given;         // the name given: FILE.bak goes beside it
  int fd = -1;         // the file, open to read, and locked
  FileState start;     // its state and attributes when it was locked
  JournalFile fresh;   // Role::New
  JournalFile old;     // Role::Old
  // There is no file of the name: the new one is made as a new file of
  // this user is, and put in place only while none is there.
  bool missing = false;
};

// What the name of FILE's backup has behind FILE's.
inline constexpr char baksuffix[] = ".bak";

// The last part of the name given, with baksuffix behind it: the name of
// the backup in the folder of the name given.
inline void bakname(const Updated& u, char (&bak)[nameroom + 4]) {
  std::snprintf(bak, sizeof bak, "%s%s", u.given.name, baksuffix);
}

// What a name given to -i leads to, when it is neither a regular file nor
// a folder: a word such as "a pipe", with `isinput` set when it is
// standard input; null when it is either, or is not there (openfile
// tells).
const char* whatisit(const char* name, bool& isinput);

// Opens `name` to read it, a regular file: its folder and last part in
// u.given, where its symbolic links lead in u.file (worked on relative to
// its folder, whatever the length of the folder's path), its state in
// u.start (without the attributes: see readstate). 1 when opened; 0 when
// the name became a link again meanwhile, to be opened again; -1 on a
// failure.
int openfile(Updated& u, const char* name);
// As openfile, for a file that is to be written and need not be there
// (-o): where the name, its links followed, leads to no file, u.file is
// where the new one goes, u.missing is set and 1 returned, with no file
// open.
int openoutput(Updated& u, const char* name);
// Locks the open file, exclusively or `shared`: 1 when locked, 0 when
// another program still holds it after `ms` milliseconds (-1: waits as long
// as it takes), -1 on a failure.
int lockfile(Updated& u, bool shared, int ms);
// Closes the file (which lets go of the lock) and the folders, and removes
// the journal files that are still this run's.
void closefile(Updated& u);

// The state of the open file, its attributes too.
bool readstate(const Updated& u, FileState& s);
// The state of what u.file's name leads to now, without following a link
// (the attributes those of the open file); false when it is not there.
bool namedstate(const Updated& u, FileState& s);

// Calls `each` with every name in the folder of the journal files of
// `role`; false when the folder cannot be listed.
bool listjournal(const Updated& u, Role role, void (*each)(void* ctx, const char* name), void* ctx);
// The state of `name` in that folder, without following a link.
bool journalstate(const Updated& u, Role role, const char* name, FileState& s);
// Removes `name` from that folder.
bool journalremove(const Updated& u, Role role, const char* name);
// Renames `name` in that folder to the name given with ".bak" behind it.
bool journalbackup(const Updated& u, Role role, const char* name);

// Random letters and digits for the names of the journal files.
void randomname(char* out, std::size_t n);

// Creates the journal file of `role`, named as u.fresh or u.old names it,
// exclusively and readable by its owner only (for a file that is missing,
// with the mode a new file of this user gets). From now until tempcommit
// or tempdrop the signals that end a program from outside (interrupt,
// quit, termination, hangup) remove it first.
bool tempopen(Updated& u, Role role);
// Makes the old text a second name of the open file itself, as u.old
// names it, which keeps all the file has and costs no copy: 1 when done,
// 0 when the file system cannot (the copy is then made with tempopen), -1
// on a failure.
int templink(Updated& u);
// Gives the journal file of `role`, after its last write, what the file
// had when it was locked: owner and group (u.start), every extended
// attribute (access lists included: as the file holds them, whose digest
// is put in `digest`), and its mode, set-user-ID and set-group-ID bits
// too. Fails, with failreason() naming what could not be kept, when any of it
// cannot be given.
bool tempattributes(Updated& u, Role role, std::uint64_t& digest);
// Flushes it to disk and closes it.
bool tempflush(Updated& u, Role role);
// Renames it over the file it replaces (Role::New; for a file that is
// missing, to its name only while none is there, else failing with errno
// EEXIST) or to the name given with ".bak" behind it (Role::Old), then
// flushes that folder. Once the
// new text is in place, the old text is the only copy of what the file
// held: neither a failure nor a signal removes it any more.
bool tempcommit(Updated& u, Role role);
// Closes and removes it, unless it is no longer this run's; failreason()
// stays as it was.
void tempdrop(Updated& u, Role role);

// Why the name given with ".bak" behind it cannot take the old text, as
// far as can be known before the file is replaced (too long a name, a
// folder in the way, a file there that this user may not replace, one
// that cannot be changed): false, with the reason in failreason(), or true.
bool backupplace(const Updated& u);

#endif
