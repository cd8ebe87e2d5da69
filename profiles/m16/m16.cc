/*
 * Lists the register names and mnemonics of the Mitsubishi 16 bit assembler and joins them with
 * its directives in profilem16, which main passes to programmain. The register rows hold names
 * alone, in keeping with the Names listing. The static_asserts check the tables during
 * compilation, so nothing is computed at run time.
 */
#include "profiles/m16/m16.h"

#include <cstddef>
#include <span>
#include <string_view>

#include "core/directives.h"
#include "core/tables.h"

namespace {

// Registers, in the assembler's own order (not sorted).
constexpr Register REG[] = {{"A"}, {"X"}, {"Y"}, {"B"}};

// Instructions.
constexpr Mnemonic table[] = {
    {"adc"},    {"adcl"}, {"and"},    {"andl"},
    {"asl"},   {"bbc"},   {"bbr"},   {"bbs"},
    {"bcc"},    {"bcs"},    {"beq"},    {"bge"},
    {"blt"},    {"bmi"},    {"bne"},    {"bpl"},
    {"bra"},    {"bral"},  {"brk"},    {"bvc"},
    {"bvs"},    {"clb"},   {"clc"},    {"cli"},
    {"clm"},    {"clp"},   {"clv"},    {"cmp"},
    {"cmpl"}, {"cpx"},    {"cpy"},    {"dec"},
    {"dex"},    {"dey"},    {"div"},  {"divl"},
    {"eor"},    {"eorl"}, {"inc"},   {"inx"},
    {"iny"},    {"jmp"},   {"jmpl"}, {"jsr"},
    {"jsrl"}, {"lda"},    {"ldal"}, {"ldb"},
    {"ldbl"}, {"ldm"},   {"ldt"},   {"ldx"},
    {"ldy"},   {"lsr"},   {"mpy"},  {"mpyl"},
    {"mvn"},   {"mvp"},   {"nop"},    {"ora"},
    {"oral"}, {"orb"},   {"orbl"}, {"pea"},
    {"pei"},   {"per"},   {"pha"},    {"phb"},
    {"phd"},    {"phg"},    {"php"},    {"pht"},
    {"phx"},    {"phy"},    {"pla"},    {"plb"},
    {"pld"},    {"plp"},    {"plt"},    {"plx"},
    {"ply"},    {"psh"},  {"pul"},  {"rla"},
    {"rol"},   {"ror"},   {"rti"},    {"rtl"},
    {"rts"},    {"sbc"},    {"sbcl"}, {"seb"},
    {"sec"},    {"sei"},    {"sem"},    {"sep"},
    {"sta"},   {"stal"}, {"stb"},   {"stbl"},
    {"stp"},    {"stx"},   {"sty"},   {"tad"},
    {"tas"},    {"tax"},    {"tay"},    {"tbd"},
    {"tbs"},    {"tbx"},    {"tby"},    {"tda"},
    {"tdb"},    {"tsa"},    {"tsb"},    {"tsx"},
    {"txa"},    {"txb"},    {"txs"},    {"txy"},
    {"tya"},    {"tyb"},    {"tyx"},    {"wit"},
    {"xab"},
};

// The length follows from the rows, so this count is what notices one that was dropped.
static_assert(std::size(table) == 125);
// REG is not checked for order, because "B" stands after "Y" there and a sort check would fail.
static_assert(sorted(table));
static_assert(std::size(REG) == 4);

}  // namespace

// No pairs are given, so that member keeps its default. The extern declaration in m16.h makes this
// const object visible to main.cc.
const ProcessorProfile profilem16 = {
    .name = TINTLIST_PROGRAM,  // the program's name, given by the build
    .processor = "Mitsubishi 16 bit",
    .suffix = "77",
    .instructions = table,
    .directives = m16directives,
    .listing = RegisterListing::Names,
    .registers = REG,
};
