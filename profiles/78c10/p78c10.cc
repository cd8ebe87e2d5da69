/*
 * Describes the 78C10 to the rest of the program through three constant tables, for registers with
 * flag bits, for addressing forms and for mnemonics, which the profile at the end ties together
 * with the directive list. The two helper functions serve only the static_asserts, which check the
 * tables while compiling and leave no work for run time. A register's class decides how it is
 * counted, whereas the addressing forms and instructions matter by name alone. An edit to a table
 * therefore has to keep its rows in order and its asserted totals in step.
 */
#include "profiles/78c10/p78c10.h"

#include <cstddef>
#include <span>

#include "core/directives.h"
#include "core/tables.h"

namespace {

// Registers and flag bits: name, value, class. The value is not read and is
// left 0; by the class, (class & 0xE0) == 0x60 is a flag bit and anything
// else a register.
constexpr regdef genregs[] = {
    {"a", 0, 0x8B},     {"an4", 0, 0x62},   {"an5", 0, 0x62},   {"an6", 0, 0x62},
    {"an7", 0, 0x62},   {"anm", 0, 0xC7},   {"b", 0, 0x8E},     {"bc", 0, 0xBE},
    {"c", 0, 0x8E},     {"cr0", 0, 0xC2},   {"cr1", 0, 0xC2},   {"cr2", 0, 0xC2},
    {"cr3", 0, 0xC2},   {"cy", 0, 0x61},    {"d", 0, 0x86},     {"de", 0, 0xBE},
    {"e", 0, 0x86},     {"ea", 0, 0xAD},    {"eah", 0, 0x84},   {"eal", 0, 0x84},
    {"ecnt", 0, 0xD0},  {"ecpt", 0, 0xD0},  {"eom", 0, 0xC7},   {"er", 0, 0x62},
    {"etm0", 0, 0xC8},  {"etm1", 0, 0xC8},  {"etmm", 0, 0xC1},  {"f1", 0, 0x62},
    {"f2", 0, 0x62},    {"fad", 0, 0x62},   {"fe0", 0, 0x62},   {"fe1", 0, 0x62},
    {"fein", 0, 0x62},  {"fsr", 0, 0x62},   {"fst", 0, 0x62},   {"ft0", 0, 0x62},
    {"ft1", 0, 0x62},   {"h", 0, 0x86},     {"hc", 0, 0x61},    {"hl", 0, 0xBE},
    {"l", 0, 0x86},     {"ma", 0, 0xC1},    {"mb", 0, 0xC1},    {"mc", 0, 0xC1},
    {"mcc", 0, 0xC1},   {"mf", 0, 0xC1},    {"mkh", 0, 0xC7},   {"mkl", 0, 0xC7},
    {"mm", 0, 0xC1},    {"nmi", 0, 0x62},   {"ov", 0, 0x62},    {"pa", 0, 0xC7},
    {"pb", 0, 0xC7},    {"pc", 0, 0xC7},    {"pd", 0, 0xC7},    {"pf", 0, 0xC7},
    {"rxb", 0, 0xC2},   {"sb", 0, 0x62},    {"smh", 0, 0xC7},   {"sml", 0, 0xC1},
    {"sp", 0, 0xAA},    {"tm0", 0, 0xC1},   {"tm1", 0, 0xC1},   {"tmm", 0, 0xC7},
    {"txb", 0, 0xC1},   {"v", 0, 0x82},     {"va", 0, 0xA4},    {"z", 0, 0x61},
    {"zcm", 0, 0xC1},
};

// Register-pair addressing forms, all listed alike: the name is all that is read.
constexpr regdef rparegs[] = {
    {"b"},      {"bc"},     {"d"},      {"d+"},     {"d++"},    {"d+~"},
    {"d-"},     {"de"},     {"de+"},    {"de++"},   {"de+~"},   {"de-"},
    {"h"},      {"h+"},     {"h++"},    {"h+a"},    {"h+b"},    {"h+ea"},
    {"h+~"},    {"h-"},     {"hl"},     {"hl+"},    {"hl++"},   {"hl+a"},
    {"hl+b"},   {"hl+ea"},  {"hl+~"},   {"hl-"},
};

// Instructions: mnemonic, class, opcode, cycles. Only the mnemonic is read,
// so the other fields are left 0. "~~~~" sorts after every letter.
constexpr oper table[] = {
    {"aci", 0, 0, 0},     {"adc", 0, 0, 0},     {"adcw", 0, 0, 0},    {"adcx", 0, 0, 0},
    {"add", 0, 0, 0},     {"addnc", 0, 0, 0},   {"addncw", 0, 0, 0},  {"addncx", 0, 0, 0},
    {"addw", 0, 0, 0},    {"addx", 0, 0, 0},    {"adi", 0, 0, 0},     {"adinc", 0, 0, 0},
    {"ana", 0, 0, 0},     {"anaw", 0, 0, 0},    {"anax", 0, 0, 0},    {"ani", 0, 0, 0},
    {"aniw", 0, 0, 0},    {"bit", 0, 0, 0},     {"block", 0, 0, 0},   {"calb", 0, 0, 0},
    {"calf", 0, 0, 0},    {"call", 0, 0, 0},    {"calt", 0, 0, 0},    {"clc", 0, 0, 0},
    {"daa", 0, 0, 0},     {"dadc", 0, 0, 0},    {"dadd", 0, 0, 0},    {"daddnc", 0, 0, 0},
    {"dan", 0, 0, 0},     {"dcr", 0, 0, 0},     {"dcrw", 0, 0, 0},    {"dcx", 0, 0, 0},
    {"deq", 0, 0, 0},     {"dgt", 0, 0, 0},     {"di", 0, 0, 0},      {"div", 0, 0, 0},
    {"dlt", 0, 0, 0},     {"dmov", 0, 0, 0},    {"dne", 0, 0, 0},     {"doff", 0, 0, 0},
    {"don", 0, 0, 0},     {"dor", 0, 0, 0},     {"drll", 0, 0, 0},    {"drlr", 0, 0, 0},
    {"dsbb", 0, 0, 0},    {"dsll", 0, 0, 0},    {"dslr", 0, 0, 0},    {"dsub", 0, 0, 0},
    {"dsubnb", 0, 0, 0},  {"dxr", 0, 0, 0},     {"eadd", 0, 0, 0},    {"ei", 0, 0, 0},
    {"eqa", 0, 0, 0},     {"eqaw", 0, 0, 0},    {"eqax", 0, 0, 0},    {"eqi", 0, 0, 0},
    {"eqiw", 0, 0, 0},    {"esub", 0, 0, 0},    {"exa", 0, 0, 0},     {"exh", 0, 0, 0},
    {"exx", 0, 0, 0},     {"gjmp", 0, 0, 0},    {"gta", 0, 0, 0},     {"gtaw", 0, 0, 0},
    {"gtax", 0, 0, 0},    {"gti", 0, 0, 0},     {"gtiw", 0, 0, 0},    {"hlt", 0, 0, 0},
    {"inr", 0, 0, 0},     {"inrw", 0, 0, 0},    {"inx", 0, 0, 0},     {"jb", 0, 0, 0},
    {"jea", 0, 0, 0},     {"jmp", 0, 0, 0},     {"jr", 0, 0, 0},      {"jre", 0, 0, 0},
    {"lbcd", 0, 0, 0},    {"ldaw", 0, 0, 0},    {"ldax", 0, 0, 0},    {"ldeax", 0, 0, 0},
    {"lded", 0, 0, 0},    {"lhld", 0, 0, 0},    {"lspd", 0, 0, 0},    {"lta", 0, 0, 0},
    {"ltaw", 0, 0, 0},    {"ltax", 0, 0, 0},    {"lti", 0, 0, 0},     {"ltiw", 0, 0, 0},
    {"lxi", 0, 0, 0},     {"mov", 0, 0, 0},     {"mul", 0, 0, 0},     {"mvi", 0, 0, 0},
    {"mviw", 0, 0, 0},    {"mvix", 0, 0, 0},    {"nea", 0, 0, 0},     {"neaw", 0, 0, 0},
    {"neax", 0, 0, 0},    {"nega", 0, 0, 0},    {"nei", 0, 0, 0},     {"neiw", 0, 0, 0},
    {"nop", 0, 0, 0},     {"offa", 0, 0, 0},    {"offaw", 0, 0, 0},   {"offax", 0, 0, 0},
    {"offi", 0, 0, 0},    {"offiw", 0, 0, 0},   {"ona", 0, 0, 0},     {"onaw", 0, 0, 0},
    {"onax", 0, 0, 0},    {"oni", 0, 0, 0},     {"oniw", 0, 0, 0},    {"ora", 0, 0, 0},
    {"oraw", 0, 0, 0},    {"orax", 0, 0, 0},    {"ori", 0, 0, 0},     {"oriw", 0, 0, 0},
    {"pop", 0, 0, 0},     {"push", 0, 0, 0},    {"ret", 0, 0, 0},     {"reti", 0, 0, 0},
    {"rets", 0, 0, 0},    {"rld", 0, 0, 0},     {"rll", 0, 0, 0},     {"rlr", 0, 0, 0},
    {"rrd", 0, 0, 0},     {"sbb", 0, 0, 0},     {"sbbw", 0, 0, 0},    {"sbbx", 0, 0, 0},
    {"sbcd", 0, 0, 0},    {"sbi", 0, 0, 0},     {"sded", 0, 0, 0},    {"shld", 0, 0, 0},
    {"sk", 0, 0, 0},      {"skit", 0, 0, 0},    {"skn", 0, 0, 0},     {"sknit", 0, 0, 0},
    {"sll", 0, 0, 0},     {"sllc", 0, 0, 0},    {"slr", 0, 0, 0},     {"slrc", 0, 0, 0},
    {"softi", 0, 0, 0},   {"sspd", 0, 0, 0},    {"staw", 0, 0, 0},    {"stax", 0, 0, 0},
    {"stc", 0, 0, 0},     {"steax", 0, 0, 0},   {"stop", 0, 0, 0},    {"sub", 0, 0, 0},
    {"subnb", 0, 0, 0},   {"subnbw", 0, 0, 0},  {"subnbx", 0, 0, 0},  {"subw", 0, 0, 0},
    {"subx", 0, 0, 0},    {"sui", 0, 0, 0},     {"suinb", 0, 0, 0},   {"table", 0, 0, 0},
    {"xra", 0, 0, 0},     {"xraw", 0, 0, 0},    {"xrax", 0, 0, 0},    {"xri", 0, 0, 0},
    {"~~~~", 0, 0, 0},
};

// Counts the flag bits; what remains of the table is registers. The function is constexpr because
// a static_assert calls it, and it must be defined above that assert to be usable there.
constexpr std::size_t bitrows(std::span<const regdef> rows) {
  std::size_t n = 0;
  // The test looks at the top three bits alone: "cy" with 0x61 and "er" with 0x62 both mask to
  // 0x60 and count, while "sp" with 0xAA masks to 0xA0 and "pa" with 0xC7 to 0xC0, so neither
  // does.
  for (const regdef& r : rows)
    if ((r.class_ & 0xE0) == 0x60) n++;
  return n;
}

// Stops at the first row with class 0. Without this check a forgotten class would be taken for a
// register, since 0 masked with 0xE0 is not 0x60. A table with no rows passes.
constexpr bool allclassed(std::span<const regdef> rows) {
  for (const regdef& r : rows)
    if (r.class_ == 0) return false;
  return true;
}

// The compiler takes each array's length from its initialiser, so a row lost in an edit would go
// unnoticed by the order checks below. Update the matching number whenever a row is added or
// removed.
static_assert(std::size(genregs) == 69);
static_assert(std::size(rparegs) == 28);
// The total includes the closing "~~~~" row, so there are 160 real mnemonics.
static_assert(std::size(table) == 161);
static_assert(sorted(genregs));
// Punctuation follows ASCII order: '+' (0x2B) comes before '-' (0x2D), and both come before the
// letters. That is why "d+~" stands ahead of "d-", and "d-" ahead of "de".
static_assert(sorted(rparegs));
// A new mnemonic goes before "~~~~", since '~' (0x7E) lies above 'z' (0x7A).
static_assert(sorted(table));
// Only genregs is tested, because the rparegs rows leave the class at 0 and would fail.
static_assert(allclassed(genregs));
// Pins both sides of the split, 21 + 48 = 69. A class mistyped across the flag boundary leaves the
// row count and the order intact, so this is the check that notices it.
static_assert(bitrows(genregs) == 21 && std::size(genregs) - bitrows(genregs) == 48);

}  // namespace

// Designated initialisers must follow the order in which the struct declares its members, so these
// lines cannot be rearranged freely. The arrays named here have static storage and last as long as
// the program.
const ProcessorProfile profile78c10 = {
    .name = "tintlist-78c10",
    .cpuv = "78C10",
    .cpu = "10",
    .table = table,
    .pseudo = d78c10directives,
    .listing = RegisterListing::ByClass,
    .registers = genregs,
    .pairs = rparegs,
};
