#include "profiles/m8/m8.h"

#include "core/directives.h"
#include "core/tables.h"

namespace {

// Registers, in the assembler's own order (not sorted).
constexpr regdef REG[] = {{"A"}, {"X"}, {"Y"}};

// Instructions: mnemonic, class, opcode, cycles.
constexpr oper table[] = {
    {"adc", 5, 0x61, 3},  {"and", 5, 0x21, 3},  {"asl", 10, 0x0A, 2}, {"bbc", 20, 0x13, 5},
    {"bbr", 21, 0x17, 4}, {"bbs", 20, 0x03, 5}, {"bcc", 3, 0x90, 2},  {"bcs", 3, 0xB0, 2},
    {"beq", 3, 0xF0, 2},  {"bge", 3, 0xB0, 2},  {"bit", 4, 0x24, 3},  {"blt", 3, 0x90, 2},
    {"bmi", 3, 0x30, 2},  {"bne", 3, 0xD0, 2},  {"bpl", 3, 0x10, 2},  {"bra", 3, 0x80, 3},
    {"brk", 6, 0x00, 7},  {"bvc", 3, 0x50, 2},  {"bvs", 3, 0x70, 2},  {"clb", 22, 0x1F, 5},
    {"clc", 6, 0x18, 2},  {"cld", 6, 0xD8, 2},  {"cli", 6, 0x58, 2},  {"clt", 6, 0x12, 2},
    {"clv", 6, 0xB8, 2},  {"cmp", 5, 0xC1, 3},  {"com", 7, 0x44, 5},  {"cpx", 8, 0xE0, 2},
    {"cpy", 8, 0xC0, 2},  {"dec", 10, 0x1A, 2}, {"dex", 6, 0xCA, 2},  {"dey", 6, 0x88, 2},
    {"div", 23, 0xE2, 16}, {"eor", 5, 0x41, 3}, {"fst", 6, 0xE2, 2},  {"inc", 10, 0x3A, 2},
    {"inx", 6, 0xE8, 2},  {"iny", 6, 0xC8, 2},  {"jmp", 11, 0x4C, 3}, {"jsr", 12, 0x20, 6},
    {"lda", 5, 0xA1, 3},  {"ldm", 13, 0x3C, 4}, {"ldx", 14, 0xA2, 2}, {"ldy", 15, 0xA0, 2},
    {"lsr", 10, 0x4A, 2}, {"mul", 23, 0x62, 15}, {"nop", 6, 0xEA, 2}, {"ora", 5, 0x01, 3},
    {"pha", 6, 0x48, 3},  {"php", 6, 0x08, 3},  {"pla", 6, 0x68, 4},  {"plp", 6, 0x28, 4},
    {"rol", 10, 0x2A, 2}, {"ror", 10, 0x6A, 2}, {"rrf", 7, 0x82, 8},  {"rti", 6, 0x40, 6},
    {"rts", 6, 0x60, 6},  {"sbc", 5, 0xE1, 3},  {"seb", 22, 0x0F, 5}, {"sec", 6, 0x38, 2},
    {"sed", 6, 0xF8, 2},  {"sei", 6, 0x78, 2},  {"set", 6, 0x32, 2},  {"slw", 6, 0xC2, 2},
    {"sta", 16, 0x81, 4}, {"stp", 6, 0x42, 2},  {"stx", 17, 0x86, 4}, {"sty", 18, 0x84, 4},
    {"tax", 6, 0xAA, 2},  {"tay", 6, 0xA8, 2},  {"tst", 19, 0x64, 3}, {"tsx", 6, 0xBA, 2},
    {"txa", 6, 0x8A, 2},  {"txs", 6, 0x9A, 2},  {"tya", 6, 0x98, 2},  {"wit", 6, 0xC2, 2},
};
static_assert(std::size(table) == 76);
static_assert(sorted(table));
static_assert(std::size(REG) == 3);

}  // namespace

const ProcessorProfile profilem8 = {
    .name = "tintlist-m8",
    .cpuv = "Mitsubishi 8 bit",
    .cpu = "74",
    .table = table,
    .pseudo = m8directives,
    .listing = RegisterListing::Names,
    .registers = REG,
};
