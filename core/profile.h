// The processor profile: constant data that tells the core everything it
// needs to know about one assembler of the family. A program is the core
// plus exactly one profile, bound at build time.
#ifndef TINTLIST_CORE_PROFILE_H
#define TINTLIST_CORE_PROFILE_H

#include <cstdint>
#include <span>
#include <string_view>

// One row of an instruction table or a directive table.
struct Mnemonic {
  std::string_view mnemonic;  // as the assembler spells it, trailing blank or "(" included
  std::uint8_t variants = 0;  // instruction rows of a profile with variants: the variant bits
};

// One row of a register table. The two-field layout (name, value) serves the
// ByValue listing; the three-field layout adds the register class read by the
// ByClass listing. Names lists (Names listing) use the name alone.
struct Register {
  std::string_view name;
  std::int16_t value = 0;   // ByValue: address below 256 is a register, else a bit
  std::int16_t class_ = 0;  // ByClass: (class_ & 0xE0) == 0x60 is a bit
};

// How the register lines of the keyword section are written.
enum class RegisterListing { ByValue, ByClass, Names };

// A processor that the command-line argument of a profile with variants can
// select.
struct ProcessorVariant {
  std::string_view argument;          // compared ignoring the case of a to z
  std::string_view suffix;            // assembler suffix
  std::uint8_t variantbit;            // its bit, tested against Mnemonic::variants
  std::span<const Register> registers;
};

struct ProcessorProfile {
  std::string_view name;  // the program's name, in its usage, help and messages
  // Profiles without variants, whose assembler is assemblerprefix + suffix (a
  // variant holds its own suffix, bit and registers, and its argument is
  // the processor text; the first variant serves without one):
  std::string_view processor = {};  // processor text of the comment lines
  std::string_view suffix = {};
  std::uint8_t variantbit = 0;  // 0: every instruction row is listed
  std::span<const Mnemonic> instructions;
  std::span<const Mnemonic> directives;
  RegisterListing listing;
  std::span<const Register> registers = {};  // without variants
  std::span<const Register> pairs = {};  // ByClass only: register-pair forms
  // Profiles with variants only:
  std::span<const ProcessorVariant> variants = {};  // tried in order; the first is the default
  std::string_view variantlabel = {};  // what the argument names, as in "PIC variant"
};

// The assembler a run serves, as the command line picks it from the
// profile (or one of its variants) before anything is read.
struct Assembler {
  std::string_view processor;  // processor text of the comment lines
  std::string_view suffix;     // assembler suffix
  std::uint8_t variantbit;     // the variant's bit; 0: every instruction row
  std::span<const Register> registers;
};

// An assembler's name is this and its suffix.
inline constexpr std::string_view assemblerprefix = "AS";

// Longest assembler suffix the core's fixed name buffers take.
inline constexpr std::size_t maxsuffix = 24;

#endif
