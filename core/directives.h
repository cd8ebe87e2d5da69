// The directive tables. All assemblers of the family share the common
// directive rows; some profiles add a few rows of their own, merged into
// the common rows in byte order when the program is built.
#ifndef TINTLIST_CORE_DIRECTIVES_H
#define TINTLIST_CORE_DIRECTIVES_H

#include <array>
#include <cstddef>

#include "profile.h"
#include "tables.h"

inline constexpr oper commondirectives[] = {
    {"*", 0, 0, 0},      {"*=", 0, 0, 0},      {"=", 0, 0, 0},       {"blkb", 0, 0, 0},
    {"byte", 0, 0, 0},   {"case", 0, 0, 0},    {"chk", 0, 0, 0},     {"chr(", 0, 0, 0},
    {"col", 0, 0, 0},    {"count", 0, 0, 0},   {"cpu", 0, 0, 0},     {"cset", 0, 0, 0},
    {"db", 0, 0, 0},     {"dbyte", 0, 0, 0},   {"do", 0, 0, 0},      {"ds", 0, 0, 0},
    {"dw", 0, 0, 0},     {"dword", 0, 0, 0},   {"echo", 0, 0, 0},    {"eject", 0, 0, 0},
    {"else", 0, 0, 0},   {"end", 0, 0, 0},     {"endif", 0, 0, 0},   {"env(", 0, 0, 0},
    {"equ", 0, 0, 0},    {"error", 0, 0, 0},   {"exist(", 0, 0, 0},  {"exitm", 0, 0, 0},
    {"ext", 0, 0, 0},    {"fatal", 0, 0, 0},   {"fill", 0, 0, 0},    {"global", 0, 0, 0},
    {"if", 0, 0, 0},     {"include", 0, 0, 0}, {"isdef(", 0, 0, 0},  {"ixp", 0, 0, 0},
    {"line", 0, 0, 0},   {"list", 0, 0, 0},    {"lword", 0, 0, 0},   {"macro", 0, 0, 0},
    {"mxp", 0, 0, 0},    {"newer(", 0, 0, 0},  {"nolist", 0, 0, 0},  {"objfil", 0, 0, 0},
    {"offset(", 0, 0, 0}, {"org", 0, 0, 0},    {"page", 0, 0, 0},    {"pk32", 0, 0, 0},
    {"pk32x", 0, 0, 0},  {"pk43", 0, 0, 0},    {"pk43l", 0, 0, 0},   {"print", 0, 0, 0},
    {"res", 0, 0, 0},    {"set", 0, 0, 0},     {"setenv", 0, 0, 0},  {"shell", 0, 0, 0},
    {"skip", 0, 0, 0},   {"strcmp(", 0, 0, 0}, {"switch", 0, 0, 0},  {"syntax", 0, 0, 0},
    {"text", 0, 0, 0},   {"textl", 0, 0, 0},   {"textx", 0, 0, 0},   {"textz", 0, 0, 0},
    {"title", 0, 0, 0},  {"warn", 0, 0, 0},    {"word", 0, 0, 0},    {"xtable", 0, 0, 0},
    {"zmb", 0, 0, 0},
};
static_assert(std::size(commondirectives) == 69);
static_assert(sorted(commondirectives));

// The common rows with `extra` merged in, in byte order.
template <std::size_t N>
constexpr std::array<oper, std::size(commondirectives) + N> withcommon(const oper (&extra)[N]) {
  std::array<oper, std::size(commondirectives) + N> out{};
  std::size_t i = 0, j = 0, k = 0;
  while (i < std::size(commondirectives) || j < N) {
    if (j == N || (i < std::size(commondirectives) &&
                   commondirectives[i].mnemonic < extra[j].mnemonic))
      out[k++] = commondirectives[i++];
    else
      out[k++] = extra[j++];
  }
  return out;
}

inline constexpr oper picdirectiveextra[] = {{"bank", 0, 0, 0}, {"bank(", 0, 0, 0}};
inline constexpr oper d78c10directiveextra[] = {{"vdef", 0, 0, 0}};
inline constexpr oper m16directiveextra[] = {
    {"data", 0, 0, 0}, {"data(", 0, 0, 0}, {"dp", 0, 0, 0},    {"dp(", 0, 0, 0},
    {"dt", 0, 0, 0},   {"dt(", 0, 0, 0},   {"index", 0, 0, 0}, {"index(", 0, 0, 0},
};

inline constexpr auto picdirectives = withcommon(picdirectiveextra);
inline constexpr auto d78c10directives = withcommon(d78c10directiveextra);
inline constexpr auto m16directives = withcommon(m16directiveextra);
inline constexpr std::span<const oper> m8directives = commondirectives;

static_assert(picdirectives.size() == 71 && sorted(picdirectives));
static_assert(d78c10directives.size() == 70 && sorted(d78c10directives));
static_assert(m16directives.size() == 77 && sorted(m16directives));

#endif
