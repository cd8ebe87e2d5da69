// The entries of the "[EXTENSIONS]" section, and what a merge does with
// each line of it. Most lines of a large section are looked at by these
// tests, so they are inline and compare byte by byte.
#ifndef TINTLIST_CORE_ENTRY_H
#define TINTLIST_CORE_ENTRY_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/match.h"
#include "core/scan.h"

// Four bytes as one word, as they stand in memory.
inline std::uint32_t fourbytes(const char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Whether the line whose first four bytes are `head` (the fourth is not
// looked at) begins with "ASM" or "ASI", in any letter case: an entry of
// an assembler, which is commented out unless it names this one. One
// compare: caseless() on the first three bytes (it makes a letter small
// and no other byte a letter), and the bit cleared in which "m" and "i"
// differ, leave "asi" there, and nothing else does.
inline bool isasmorasiword(std::uint32_t head) {
  static_assert(('m' & ~0x04) == 'i');
  return ((head | fourbytes("\x20\x20\x20\x00")) & fourbytes("\xff\xff\xfb\x00")) ==
         fourbytes("asi\x00");
}

// The same of a line as it stands, however short.
inline bool isasmorasi(std::string_view line) {
  if (line.size() < 3) return false;
  std::uint32_t head = 0;
  std::memcpy(&head, line.data(), 3);
  return isasmorasiword(head);
}

// Whether `c` may stand in a name.
inline bool namechar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether an entry names assembler `name`: ";For name", or "ASM=name" and
// "ASI=name" in any letter case, commented out or not, the name whole.
// The name stands behind five bytes in a line that begins with ";", else
// behind four; it is looked at first, as it is what most lines differ in.
inline bool namesthis(std::string_view line, std::string_view name) {
  std::size_t semi = !line.empty() && line[0] == ';';
  std::size_t at = 4 + semi;  // where the name stands
  if (line.size() < at + name.size()) return false;
  for (std::size_t i = name.size(); i-- > 0;)
    if (line[at + i] != name[i]) return false;
  if (at + name.size() < line.size() && namechar(line[at + name.size()])) return false;
  std::string_view entry = line.substr(semi, 4);
  if (semi && entry == "For ") return true;
  return entry[3] == '=' && isasmorasi(entry);
}

// What is done with a line, as the rules decide it: of the
// "[EXTENSIONS]" section (entryverdict), of the rest of a merge (a section
// that goes), and in a fast way (pass.cc).
enum class Verdict {
  Keep,     // it stays as it is
  Comment,  // it stays behind a ";": another assembler's entry
  Drop,     // it goes: an old entry of this assembler; the empty lines in front wait
  Empty,    // an empty line: written in front of the next line that stays
  Header,   // the next section begins: the section ends in front of it
  Section,  // it and its section go, to the next header, with the empty lines in front
  Stop,     // a fast way ends in front of it, and leaves it to be read on its own
  Note,     // it stays, and is noted with its number
  Head,     // its first bytes do not tell: its head does
};

// The verdict on a line of the "[EXTENSIONS]" section, `head` its content,
// for assembler `name`: Keep, Comment, Drop, Empty or Header.
inline Verdict entryverdict(std::string_view head, std::string_view name) {
  if (head.empty()) return Verdict::Empty;
  if (namesthis(head, name)) return Verdict::Drop;
  if (isheader(head)) return Verdict::Header;
  return isasmorasi(head) ? Verdict::Comment : Verdict::Keep;
}

// The bytes from a line's start that entryverdict() compares a word at a
// time read: the name stands at most five bytes in, and its first eight
// bytes and the byte behind them are read as they stand.
inline constexpr std::size_t entrywordview = 5 + 8 + 1;

// entryverdict(head, name), with `w` made from the name (wordof): a
// line of entrywordview bytes or more compared a word at a time, as most
// lines of a large section are, by what it begins with. A line that
// begins with ASM or ASI goes where "=" and the name, whole, stand behind
// them, and is commented out otherwise. One that begins with ";" goes
// where the name stands whole behind ";For ", ";ASM=" or ";ASI=", and is
// kept otherwise. Of the rest, a line that begins with "[" is a header,
// and every other is kept. Behind the first bytes, the name's first
// eight bytes are looked at before the rest, as they are what most lines
// differ in; where a longer name's are there, its line is looked at byte
// by byte.
inline Verdict entryverdict(std::string_view head, std::string_view name, Word w) {
  if (head.size() < entrywordview) return entryverdict(head, name);
  const char* p = head.data();
  if (isasmorasiword(fourbytes(p))) {
    if (!wordat(p + 4, w) || p[3] != '=') return Verdict::Comment;
    if (name.size() > 8) return entryverdict(head, name);
    return namechar(p[4 + name.size()]) ? Verdict::Comment : Verdict::Drop;
  }
  if (p[0] == ';') {
    if (!wordat(p + 5, w)) return Verdict::Keep;
    if (name.size() > 8) return entryverdict(head, name);
    const std::uint32_t entry = fourbytes(p + 1);
    return !namechar(p[5 + name.size()]) &&
                   (entry == fourbytes("For ") || (p[4] == '=' && isasmorasiword(entry)))
               ? Verdict::Drop
               : Verdict::Keep;
  }
  return isheader(head) ? Verdict::Header : Verdict::Keep;
}

// The bytes that the lines the verdict does not keep begin with: a
// header's, the comment mark of ";For" and of commented-out entries, and
// the first letter of "ASM" and "ASI" in both letter cases. A line that
// begins with any other byte is kept.
inline constexpr char entryfirsts[4] = {headerbyte, ';', 'A', 'a'};

// The byte further on that a line beginning with `first` has, when the
// verdict on it for assembler `name` is anything but to keep it: behind
// ";" the last byte of the name, which stands behind five bytes; behind the
// "A" of "ASM" and "ASI", their "S" in either letter case. A header has
// none: every header matters.
constexpr ByteAt entryfurther(char first, std::string_view name) {
  if (first == ';') return {4 + name.size(), name.back(), false};
  if (first == 'A' || first == 'a') return {1, 's', true};
  return {0, 0, false};
}

// The first bytes as the fast way's look compares them: the "A" and the
// "a" as one small letter in either letter case (bit i of
// entrylookanycase: first byte i), which is one compare fewer a byte.
inline constexpr char entrylookfirsts[3] = {headerbyte, ';', 'a'};
inline constexpr unsigned entrylookanycase = 1u << 2;

// Whether the look's first bytes find the lines that begin with each of
// entryfirsts and with no other byte.
constexpr bool lookfindsentryfirsts() {
  for (int b = 0; b < 256; b++) {
    bool entry = false, look = false;
    for (char f : entryfirsts) entry = entry || char(b) == f;
    for (std::size_t i = 0; i < std::size(entrylookfirsts); i++)
      look = look || (entrylookanycase >> i & 1 ? caseless(char(b)) : char(b)) == entrylookfirsts[i];
    if (entry != look) return false;
  }
  return true;
}
static_assert(lookfindsentryfirsts());

// The marks of the lines of the section from `start` on that a merge for
// assembler `name` may not keep as they stand; with `barelf`, the bare
// line feeds too.
inline Marks entrymarks(const char* start, std::string_view name, bool barelf) {
  Marks m = linesbeginning(start, {entrylookfirsts, std::size(entrylookfirsts)}, barelf);
  m.anycasefirst = entrylookanycase;
  for (std::size_t i = 0; i < std::size(entrylookfirsts); i++)
    m.further[i] = entryfurther(entrylookfirsts[i], name);
  return m;
}

#endif
