/*
 * Gives the program its Mitsubishi 8 bit vocabulary: a short register list and a sorted mnemonic
 * table, checked while compiling and bundled with the directives into profilem8 for main to pass
 * on.
 */
#include "profiles/m8/m8.h"

#include "core/directives.h"
#include "core/tables.h"

namespace {

// Registers, in the assembler's own order (not sorted).
constexpr Register REG[] = {{"A"}, {"X"}, {"Y"}};

// Instructions.
constexpr Mnemonic table[] = {
    {"adc"},  {"and"},  {"asl"}, {"bbc"},
    {"bbr"}, {"bbs"}, {"bcc"},  {"bcs"},
    {"beq"},  {"bge"},  {"bit"},  {"blt"},
    {"bmi"},  {"bne"},  {"bpl"},  {"bra"},
    {"brk"},  {"bvc"},  {"bvs"},  {"clb"},
    {"clc"},  {"cld"},  {"cli"},  {"clt"},
    {"clv"},  {"cmp"},  {"com"},  {"cpx"},
    {"cpy"},  {"dec"}, {"dex"},  {"dey"},
    {"div"}, {"eor"}, {"fst"},  {"inc"},
    {"inx"},  {"iny"},  {"jmp"}, {"jsr"},
    {"lda"},  {"ldm"}, {"ldx"}, {"ldy"},
    {"lsr"}, {"mul"}, {"nop"}, {"ora"},
    {"pha"},  {"php"},  {"pla"},  {"plp"},
    {"rol"}, {"ror"}, {"rrf"},  {"rti"},
    {"rts"},  {"sbc"},  {"seb"}, {"sec"},
    {"sed"},  {"sei"},  {"set"},  {"slw"},
    {"sta"}, {"stp"},  {"stx"}, {"sty"},
    {"tax"},  {"tay"},  {"tst"}, {"tsx"},
    {"txa"},  {"txs"},  {"tya"},  {"wit"},
};
// Raise this number when adding a mnemonic; a lost row would keep the table sorted and show up
// only here.
static_assert(std::size(table) == 76);
static_assert(sorted(table));
static_assert(std::size(REG) == 3);

}  // namespace

const ProcessorProfile profilem8 = {
    .name = TINTLIST_PROGRAM,  // the program's name, given by the build
    .processor = "Mitsubishi 8 bit",
    .suffix = "74",
    .instructions = table,
    .directives = m8directives,
    .listing = RegisterListing::Names,
    .registers = REG,
};
