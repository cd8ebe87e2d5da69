#include "profiles/m16/m16.h"

#include <cstddef>
#include <span>
#include <string_view>

#include "core/directives.h"
#include "core/tables.h"

namespace {

// Registers, in the assembler's own order (not sorted).
constexpr regdef REG[] = {{"A"}, {"X"}, {"Y"}, {"B"}};

// Instructions: mnemonic, class, opcode, cycles.
constexpr oper table[] = {
    {"adc", 5, 0x61, 0},    {"adcl", 133, 0x61, 0}, {"and", 5, 0x21, 0},    {"andl", 133, 0x21, 0},
    {"asl", 10, 0x0A, 0},   {"bbc", 20, 0x34, 0},   {"bbr", 21, 0x17, 0},   {"bbs", 20, 0x24, 0},
    {"bcc", 3, 0x90, 2},    {"bcs", 3, 0xB0, 2},    {"beq", 3, 0xF0, 2},    {"bge", 3, 0xB0, 2},
    {"blt", 3, 0x90, 2},    {"bmi", 3, 0x30, 2},    {"bne", 3, 0xD0, 2},    {"bpl", 3, 0x10, 2},
    {"bra", 3, 0x80, 3},    {"bral", 44, 0x82, 4},  {"brk", 6, 0x00, 7},    {"bvc", 3, 0x50, 2},
    {"bvs", 3, 0x70, 2},    {"clb", 22, 0x14, 0},   {"clc", 6, 0x18, 2},    {"cli", 6, 0x58, 2},
    {"clm", 6, 0xD8, 2},    {"clp", 24, 0xC2, 4},   {"clv", 6, 0xB8, 2},    {"cmp", 5, 0xC1, 0},
    {"cmpl", 133, 0xC1, 0}, {"cpx", 8, 0xE0, 0},    {"cpy", 8, 0xC0, 0},    {"dec", 10, 0x1A, 0},
    {"dex", 6, 0xCA, 2},    {"dey", 6, 0x88, 2},    {"div", 29, 0x21, 26},  {"divl", 157, 0x21, 26},
    {"eor", 5, 0x41, 0},    {"eorl", 133, 0x41, 0}, {"inc", 10, 0x3A, 0},   {"inx", 6, 0xE8, 2},
    {"iny", 6, 0xC8, 2},    {"jmp", 11, 0x4C, 0},   {"jmpl", 139, 0x4C, 0}, {"jsr", 12, 0x20, 0},
    {"jsrl", 140, 0x20, 0}, {"lda", 5, 0xA1, 0},    {"ldal", 133, 0xA1, 0}, {"ldb", 69, 0xA1, 0},
    {"ldbl", 197, 0xA1, 0}, {"ldm", 13, 0x64, 0},   {"ldt", 25, 0xC2, 5},   {"ldx", 14, 0xA2, 0},
    {"ldy", 15, 0xA0, 0},   {"lsr", 10, 0x4A, 0},   {"mpy", 29, 0x01, 16},  {"mpyl", 157, 0x01, 16},
    {"mvn", 26, 0x54, 7},   {"mvp", 26, 0x44, 7},   {"nop", 6, 0xEA, 2},    {"ora", 5, 0x01, 0},
    {"oral", 133, 0x01, 0}, {"orb", 69, 0x01, 0},   {"orbl", 197, 0x01, 0}, {"pea", 27, 0xF4, 5},
    {"pei", 28, 0xD4, 6},   {"per", 27, 0x62, 5},   {"pha", 6, 0x48, 4},    {"phb", 6, 0x48, 4},
    {"phd", 6, 0x0B, 4},    {"phg", 6, 0x4B, 3},    {"php", 6, 0x08, 3},    {"pht", 6, 0x8B, 3},
    {"phx", 6, 0xDA, 4},    {"phy", 6, 0x5A, 4},    {"pla", 6, 0x68, 5},    {"plb", 6, 0x68, 5},
    {"pld", 6, 0x2B, 5},    {"plp", 6, 0x28, 6},    {"plt", 6, 0xAB, 6},    {"plx", 6, 0xFA, 5},
    {"ply", 6, 0x7A, 5},    {"psh", 30, 0xEB, 12},  {"pul", 30, 0xFB, 14},  {"rla", 31, 0x49, 6},
    {"rol", 10, 0x2A, 0},   {"ror", 10, 0x6A, 0},   {"rti", 6, 0x40, 8},    {"rtl", 6, 0x6B, 6},
    {"rts", 6, 0x60, 5},    {"sbc", 5, 0xE1, 0},    {"sbcl", 133, 0xE1, 0}, {"seb", 22, 0x04, 0},
    {"sec", 6, 0x38, 2},    {"sei", 6, 0x78, 2},    {"sem", 6, 0xF8, 2},    {"sep", 24, 0xE2, 3},
    {"sta", 16, 0x81, 0},   {"stal", 144, 0x81, 0}, {"stb", 80, 0x81, 0},   {"stbl", 208, 0x81, 0},
    {"stp", 6, 0xDB, 3},    {"stx", 17, 0x86, 0},   {"sty", 18, 0x84, 0},   {"tad", 6, 0x5B, 2},
    {"tas", 6, 0x1B, 2},    {"tax", 6, 0xAA, 2},    {"tay", 6, 0xA8, 2},    {"tbd", 6, 0x5B, 2},
    {"tbs", 6, 0x1B, 2},    {"tbx", 6, 0xAA, 2},    {"tby", 6, 0xA8, 2},    {"tda", 6, 0x7B, 2},
    {"tdb", 6, 0x7B, 2},    {"tsa", 6, 0x3B, 2},    {"tsb", 6, 0x3B, 2},    {"tsx", 6, 0xBA, 2},
    {"txa", 6, 0x8A, 2},    {"txb", 6, 0x8A, 2},    {"txs", 6, 0x9A, 2},    {"txy", 6, 0x9B, 2},
    {"tya", 6, 0x98, 2},    {"tyb", 6, 0x98, 2},    {"tyx", 6, 0xBB, 2},    {"wit", 6, 0xCB, 3},
    {"xab", 6, 0x28, 4},
};

// The four-letter names are the long forms, a three-letter name with a final
// "l". Each stands directly after its short form and carries that form's
// opcode and cycles, with 128 added to its class; "bral" has values of its own.
constexpr bool longforms(std::span<const oper> rows) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < rows.size(); i++) {
    std::string_view m = rows[i].mnemonic;
    if (m.size() == 3) continue;
    if (m.size() != 4 || m[3] != 'l' || i == 0) return false;
    const oper& s = rows[i - 1];
    if (s.mnemonic != m.substr(0, 3)) return false;
    const oper& l = rows[i];
    bool carried = l.class_ == s.class_ + 128 && l.opcode == s.opcode && l.cycles == s.cycles;
    if (!carried && m != "bral") return false;
    n++;
  }
  return n == 16;
}

// The B accumulator forms share the opcode of their A forms, with 64 added to the class.
constexpr bool bforms(std::span<const oper> rows) {
  constexpr std::string_view pairs[][2] = {{"ldb", "lda"}, {"ldbl", "ldal"}, {"orb", "ora"},
                                           {"orbl", "oral"}, {"stb", "sta"}, {"stbl", "stal"}};
  for (const auto& [b, a] : pairs) {
    const oper *rb = nullptr, *ra = nullptr;
    for (const oper& r : rows) {
      if (r.mnemonic == b) rb = &r;
      if (r.mnemonic == a) ra = &r;
    }
    if (!rb || !ra || rb->opcode != ra->opcode || rb->class_ != ra->class_ + 64) return false;
  }
  return true;
}

static_assert(std::size(table) == 125);
static_assert(sorted(table));
static_assert(longforms(table));
static_assert(bforms(table));
static_assert(std::size(REG) == 4);

}  // namespace

const ProcessorProfile profilem16 = {
    .name = "tintlist-m16",
    .cpuv = "Mitsubishi 16 bit",
    .cpu = "77",
    .table = table,
    .pseudo = m16directives,
    .listing = RegisterListing::Names,
    .registers = REG,
};
