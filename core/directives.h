// The directive tables. All assemblers of the family share the common
// directive rows; some profiles add a few rows of their own, merged into
// the common rows in byte order when the program is built.
#ifndef TINTLIST_CORE_DIRECTIVES_H
#define TINTLIST_CORE_DIRECTIVES_H

#include <array>
#include <cstddef>

#include "core/profile.h"
#include "core/tables.h"

// Lays out the shared rows as one array in byte order, from which withcommon builds a longer array
// for each profile group that has rows of its own, all at compile time. The merge only interleaves
// its two inputs, so both must already be sorted; the static_asserts stop the build when a table
// is out of order or its row count is off.
inline constexpr Mnemonic commondirectives[] = {
    {"*"},      {"*="},      {"="},       {"blkb"},
    {"byte"},   {"case"},    {"chk"},     {"chr("},
    {"col"},    {"count"},   {"cpu"},     {"cset"},
    {"db"},     {"dbyte"},   {"do"},      {"ds"},
    {"dw"},     {"dword"},   {"echo"},    {"eject"},
    {"else"},   {"end"},     {"endif"},   {"env("},
    {"equ"},    {"error"},   {"exist("},  {"exitm"},
    {"ext"},    {"fatal"},   {"fill"},    {"global"},
    {"if"},     {"include"}, {"isdef("},  {"ixp"},
    {"line"},   {"list"},    {"lword"},   {"macro"},
    {"mxp"},    {"newer("},  {"nolist"},  {"objfil"},
    {"offset("}, {"org"},    {"page"},    {"pk32"},
    {"pk32x"},  {"pk43"},    {"pk43l"},   {"print"},
    {"res"},    {"set"},     {"setenv"},  {"shell"},
    {"skip"},   {"strcmp("}, {"switch"},  {"syntax"},
    {"text"},   {"textl"},   {"textx"},   {"textz"},
    {"title"},  {"warn"},    {"word"},    {"xtable"},
    {"zmb"},
};
static_assert(std::size(commondirectives) == 69);
static_assert(sorted(commondirectives));

// The common rows with `extra` merged in, in byte order.
template <std::size_t N>
constexpr std::array<Mnemonic, std::size(commondirectives) + N> withcommon(
    const Mnemonic (&extra)[N]) {
  std::array<Mnemonic, std::size(commondirectives) + N> out{};
  std::size_t i = 0, j = 0, k = 0;
  while (i < std::size(commondirectives) || j < N) {
    // Testing j == N first keeps extra[j] from being read past its end; once the common rows run
    // out, the else branch takes the rest of extra. With "bank", the rows "*", "*=" and "=" are
    // copied first, then "bank", as it sorts before "blkb".
    if (j == N || (i < std::size(commondirectives) &&
                   commondirectives[i].mnemonic < extra[j].mnemonic))
      out[k++] = commondirectives[i++];
    else
      out[k++] = extra[j++];
  }
  return out;
}

inline constexpr Mnemonic picdirectiveextra[] = {{"bank"}, {"bank("}};
inline constexpr Mnemonic d78c10directiveextra[] = {{"vdef"}};
inline constexpr Mnemonic m16directiveextra[] = {
    {"data"}, {"data("}, {"dp"},    {"dp("},
    {"dt"},   {"dt("},   {"index"}, {"index("},
};

inline constexpr auto picdirectives = withcommon(picdirectiveextra);
inline constexpr auto d78c10directives = withcommon(d78c10directiveextra);
inline constexpr auto m16directives = withcommon(m16directiveextra);
// With no rows to add, this is a view of the common array itself, not a copy.
inline constexpr std::span<const Mnemonic> m8directives = commondirectives;

// Each size is the 69 common rows plus the extra ones, here 69 + 2 = 71, so a new common row
// changes all of these counts.
static_assert(picdirectives.size() == 71 && sorted(picdirectives));
static_assert(d78c10directives.size() == 70 && sorted(d78c10directives));
static_assert(m16directives.size() == 77 && sorted(m16directives));

#endif
