// Taking an assembler out of a colour file again, the opposite of a
// merge: its entries leave "[EXTENSIONS]", its colour and keyword sections
// leave the file wherever they stand, and the file types ASM and ASI go
// back to the one other assembler that the merge took them from. Every
// other byte stays as it stands: lines are copied as they are, line ends
// and a last line without one included.
#ifndef TINTLIST_CORE_UNMERGE_H
#define TINTLIST_CORE_UNMERGE_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/profile.h"
#include "core/line.h"
#include "core/merge.h"

// The input read again ahead of the run, where it can be (a regular file,
// bytes in memory): up to `n` bytes at input offset `off`, 0 at its end,
// -1 on a failure.
struct Ahead {
  long (*read)(void* ctx, char* buf, std::size_t n, std::uint64_t off);
  void* ctx;
};

// A commented-out entry of "[EXTENSIONS]", ";ASM=name" or ";ASI=name", that
// may give a file type back.
struct Candidate {
  std::uint64_t line = 0;  // its number, from 1
  std::uint64_t offset = 0;
  char text[48];           // its beginning
  std::size_t textlen = 0;
  char name[32];           // the assembler it names
  std::size_t namelen = 0;
  bool holds = false;      // the file holds that assembler's keyword section
  bool known = true;       // whether it does was found out
  std::string_view shown() const { return {text, textlen}; }
  std::string_view assembler() const { return {name, namelen}; }
};

// What became of one file type, ASM or ASI.
struct Owner {
  // This assembler's entry for it was dropped and no other is active:
  // it is given back, or belongs to no assembler now.
  bool freed = false;
  bool given = false;    // the candidate `chosen` was made active again
  Candidate candidates[4];  // the assemblers that its commented-out entries name, the first line of each
  int count = 0;            // how many of them are held there
  bool more = false;        // more than those name yet other assemblers
  // All of "[EXTENSIONS]" was looked at: input that cannot be read again
  // may hold more of it than the window shows.
  bool seen = true;
  int chosen = -1;
  std::string_view assembler() const { return given ? candidates[chosen].assembler() : std::string_view(); }
};

// What a removal did.
struct Removal {
  std::uint64_t entries = 0;   // this assembler's entries dropped
  std::uint64_t sections = 0;  // its sections dropped
  Owner owners[2];             // ASM, ASI
  // Whether it changed anything: a file with nothing of this assembler
  // is left as it is.
  bool any() const { return entries + sections > 0; }
};

// The file types, as the warnings name them.
inline constexpr std::string_view filetypes[2] = {"ASM", "ASI"};

// Runs the removal of assembler `a` on `io`, with the input read again
// through `ahead` where it can be (null: it cannot): the file is copied as
// it stands, without this assembler's sections (each from its header to
// the next, with the empty lines in front of it) and without its entries
// in "[EXTENSIONS]"; and for each of ASM and ASI whose entry of this
// assembler goes, with none other active, the one other assembler whose
// commented-out entries name it and whose keyword section the file holds
// gets its first such entry back, its ";" taken off. Where that cannot be
// known (input that cannot be read again, and more of it than the window
// holds), none is. The outcome's `merged` tells that the input held an
// "[EXTENSIONS]" line.
Outcome unmerge(const Assembler& a, Io& io, const Ahead* ahead, Removal& r);

#endif
