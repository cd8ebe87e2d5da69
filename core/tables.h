// Compile-time checks of the constant tables, for use in static_assert:
// a table that breaks its invariants does not build.
#ifndef TINTLIST_CORE_TABLES_H
#define TINTLIST_CORE_TABLES_H

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "core/profile.h"

constexpr std::string_view name(const Mnemonic& r) { return r.mnemonic; }
constexpr std::string_view name(const Register& r) { return r.name; }

// No name is empty, and the names stand in ascending byte order
// (char_traits<char> compares as unsigned bytes, so a name ending in a blank
// sorts right after its bare form). With `strict`, no two rows hold the same
// name; without it, equal names may stand only in adjacent rows, which
// ascending order already ensures.
template <class Row>
constexpr bool sorted(std::span<const Row> rows, bool strict = true) {
  for (std::size_t i = 0; i < rows.size(); i++) {
    if (name(rows[i]).empty()) return false;
    if (i == 0) continue;
    std::string_view a = name(rows[i - 1]), b = name(rows[i]);
    if (strict ? !(a < b) : (b < a)) return false;
  }
  return true;
}

template <class Row, std::size_t N>
constexpr bool sorted(const Row (&rows)[N], bool strict = true) {
  return sorted(std::span<const Row>(rows), strict);
}
template <class Row, std::size_t N>
constexpr bool sorted(const std::array<Row, N>& rows, bool strict = true) {
  return sorted(std::span<const Row>(rows), strict);
}

#endif
