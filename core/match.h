// What the copier looks for: the line that begins a section or a part of
// the file.
#ifndef TINTLIST_CORE_MATCH_H
#define TINTLIST_CORE_MATCH_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The header of the section that names the assembler of each file type.
inline constexpr std::string_view extensionsheader = "[EXTENSIONS]";

// What follows an assembler's name in the headers of its sections: in its
// keyword section's, "]"; in its colour section's, "CONFIG]".
inline constexpr std::string_view keywordsend = "]", coloursend = "CONFIG]";

// What may follow the pattern in the line sought.
enum class Follows {
  Anything,
  SectionEnd,  // keywordsend or coloursend: a section of an assembler
};

// The line the copier looks for: one that begins with `pattern`, followed as `follows` says.
struct HeaderPattern {
  std::string_view pattern;
  Follows follows;
};

// A header begins with this byte.
inline constexpr char headerbyte = '[';

inline bool isheader(std::string_view head) { return !head.empty() && head[0] == headerbyte; }

// Whether `line` begins with `text`, compared byte by byte: the texts are
// short, and most lines differ in their first bytes.
inline bool begins(std::string_view line, std::string_view text) {
  if (line.size() < text.size()) return false;
  for (std::size_t i = 0; i < text.size(); i++)
    if (line[i] != text[i]) return false;
  return true;
}

// Whether `rest`, what follows the pattern in a line, is what `follows` asks for.
inline bool followsright(std::string_view rest, Follows follows) {
  return follows == Follows::Anything || begins(rest, keywordsend) || begins(rest, coloursend);
}

inline bool matches(std::string_view line, std::string_view pattern, Follows follows) {
  return begins(line, pattern) && followsright(line.substr(pattern.size()), follows);
}

// Eight bytes or fewer as one word, to compare with the eight bytes at a
// place of a line at once: their bytes, and a mask of them.
struct Word {
  std::uint64_t bytes, mask;
};
inline Word wordof(std::string_view text) {
  Word w{0, 0};
  unsigned char bytes[8] = {}, mask[8] = {};
  for (std::size_t i = 0; i < text.size() && i < 8; i++) {
    bytes[i] = static_cast<unsigned char>(text[i]);
    mask[i] = 0xff;
  }
  std::memcpy(&w.bytes, bytes, 8);
  std::memcpy(&w.mask, mask, 8);
  return w;
}

// The eight bytes at p as a word, all of them compared.
inline Word fullword(const char* p) {
  Word w{0, ~std::uint64_t(0)};
  std::memcpy(&w.bytes, p, 8);
  return w;
}

// Whether the eight bytes at p begin with those of `w`.
inline bool wordat(const char* p, Word w) {
  std::uint64_t at;
  std::memcpy(&at, p, 8);
  return ((at ^ w.bytes) & w.mask) == 0;
}

// A pattern of eight bytes or fewer as one word, and the headers that
// begin with it as words: the keyword section's, the pattern and "]",
// as the word at its start (with its ninth byte apart where the pattern
// is eight bytes long); the colour section's, the pattern and "CONFIG]",
// eight to fifteen bytes, as the word at its start and the word that
// ends it (the last byte of the pattern and "CONFIG]").
struct PatternWord {
  Word pattern, keywords;
  Word colourshead, colourstail;
};
static_assert(coloursend.size() == 7 && keywordsend.size() == 1);
inline PatternWord patternword(std::string_view pattern) {
  PatternWord w{wordof(pattern), {}, {}, {}};
  const std::size_t n = pattern.size();
  if (n == 0 || n > 8) return w;
  // The headers made from the pattern's word, which holds its bytes and
  // nothing behind them: so no byte is copied one at a time.
  char header[16] = {}, mask[8] = {};
  std::memcpy(header, &w.pattern.bytes, 8);
  std::memcpy(mask, &w.pattern.mask, 8);
  if (n < 8) {
    header[n] = keywordsend[0];
    mask[n] = char(0xff);
  }
  w.keywords = fullword(header);
  std::memcpy(&w.keywords.mask, mask, 8);
  std::memcpy(header + n, coloursend.data(), coloursend.size());
  w.colourshead = fullword(header);
  w.colourstail = fullword(header + n - 1);
  return w;
}

// matches(line, pattern, follows) a word at a time, with `w` made from
// the pattern, where the pattern is eight bytes or fewer and the line
// holds eight bytes behind it; with `below8`, the pattern is known to be
// shorter than eight bytes where this is compiled. Most lines differ in
// their first word: one compare tells those, and the header of a keyword
// section.
template <bool below8 = false>
inline bool matchesfit(std::string_view line, std::string_view pattern, Follows follows,
                       PatternWord w) {
  const char* p = line.data();
  if (follows == Follows::Anything) return wordat(p, w.pattern);
  if (wordat(p, w.keywords) && (below8 || pattern.size() < 8 || p[8] == keywordsend[0]))
    return true;
  return wordat(p, w.colourshead) && wordat(p + pattern.size() - 1, w.colourstail);
}

// matches(line, pattern, follows), with `w` made from the pattern: as
// matchesfit where it can, else byte by byte.
inline bool matchesword(std::string_view line, std::string_view pattern, Follows follows,
                        PatternWord w) {
  if (pattern.size() > 8 || line.size() < pattern.size() + 8) return matches(line, pattern, follows);
  return matchesfit(line, pattern, follows, w);
}

// The byte-order mark that Windows editors often write at the start of a
// text file.
inline constexpr std::string_view byteordermark = "\xEF\xBB\xBF";

// The first line of the input without the byte-order mark in front of it,
// if any: it is not part of what the line begins with.
inline std::string_view behindmark(std::string_view head) {
  return begins(head, byteordermark) ? head.substr(byteordermark.size()) : head;
}

// Whether the line `head` is the one the copier looks for; `first` when it
// is the first line of the input.
inline bool sought(std::string_view head, const HeaderPattern& s, bool first) {
  // No pattern begins like a byte-order mark: a line with one is looked at
  // again behind it.
  if (matches(head, s.pattern, s.follows)) return true;
  return first && begins(head, byteordermark) && matches(behindmark(head), s.pattern, s.follows);
}

// Where the byte further on is that the scanner checks in a line that
// may be the one sought: the last of the pattern's first eight bytes,
// which that line has there too.
inline std::size_t furtherat(std::string_view pattern) {
  return (pattern.size() < 8 ? pattern.size() : 8) - 1;
}

#endif
