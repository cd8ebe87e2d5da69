// Messages: one line on standard error, "program: what: why".
#ifndef TINTLIST_CORE_MESSAGE_H
#define TINTLIST_CORE_MESSAGE_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

// The longest message line.
inline constexpr std::size_t msgsize = 1024;

// Forms in `line` the program's name, ": " and the parts, and a line end;
// returns its length. A control character becomes '?', so that the
// message stays one line whatever a name holds. When it does not fit, the
// longest of the parts in front of the last is cut short (between the
// characters of a UTF-8 text), marked "...",
// and the text around it stays: the reason at the end is always there,
// behind its ": ".
std::size_t message(char (&line)[msgsize], std::string_view name,
                    std::span<const std::string_view> parts);
inline std::size_t message(char (&line)[msgsize], std::string_view name,
                           std::initializer_list<std::string_view> parts) {
  return message(line, name, std::span<const std::string_view>(parts.begin(), parts.size()));
}

// `n` in decimal digits, in `buf`.
std::string_view decimal(char (&buf)[24], std::uint64_t n);

// Writes such a line on standard error.
void complain(std::string_view name, std::span<const std::string_view> parts);
inline void complain(std::string_view name, std::initializer_list<std::string_view> parts) {
  complain(name, std::span<const std::string_view>(parts.begin(), parts.size()));
}

#endif
