/*
 * Holds the 78C10's names as compile-time tables and gathers them into profile78c10, the object
 * that main passes to programmain. The static_asserts run over the tables during compilation, so a
 * wrong count, order or class stops the build before a program exists. In genregs the class byte
 * carries the split between flag bits and registers, and the profile asks for the ByClass listing.
 * To add a name, put it at its sorted place and raise the asserted count; for a genregs row, also
 * adjust the flag or register total.
 */
#include "profiles/78c10/78c10.h"

#include <cstddef>
#include <span>

#include "core/directives.h"
#include "core/tables.h"

namespace {

// Registers and flag bits: name, value, class. The value is not read and is
// left 0; by the class, (class & 0xE0) == 0x60 is a flag bit and anything
// else a register.
constexpr Register genregs[] = {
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
constexpr Register rparegs[] = {
    {"b"},      {"bc"},     {"d"},      {"d+"},     {"d++"},    {"d+~"},
    {"d-"},     {"de"},     {"de+"},    {"de++"},   {"de+~"},   {"de-"},
    {"h"},      {"h+"},     {"h++"},    {"h+a"},    {"h+b"},    {"h+ea"},
    {"h+~"},    {"h-"},     {"hl"},     {"hl+"},    {"hl++"},   {"hl+a"},
    {"hl+b"},   {"hl+ea"},  {"hl+~"},   {"hl-"},
};

// Instructions. Only the mnemonic is read,
// so the other fields are left 0. "~~~~" sorts after every letter.
constexpr Mnemonic table[] = {
    {"aci"},     {"adc"},     {"adcw"},    {"adcx"},
    {"add"},     {"addnc"},   {"addncw"},  {"addncx"},
    {"addw"},    {"addx"},    {"adi"},     {"adinc"},
    {"ana"},     {"anaw"},    {"anax"},    {"ani"},
    {"aniw"},    {"bit"},     {"block"},   {"calb"},
    {"calf"},    {"call"},    {"calt"},    {"clc"},
    {"daa"},     {"dadc"},    {"dadd"},    {"daddnc"},
    {"dan"},     {"dcr"},     {"dcrw"},    {"dcx"},
    {"deq"},     {"dgt"},     {"di"},      {"div"},
    {"dlt"},     {"dmov"},    {"dne"},     {"doff"},
    {"don"},     {"dor"},     {"drll"},    {"drlr"},
    {"dsbb"},    {"dsll"},    {"dslr"},    {"dsub"},
    {"dsubnb"},  {"dxr"},     {"eadd"},    {"ei"},
    {"eqa"},     {"eqaw"},    {"eqax"},    {"eqi"},
    {"eqiw"},    {"esub"},    {"exa"},     {"exh"},
    {"exx"},     {"gjmp"},    {"gta"},     {"gtaw"},
    {"gtax"},    {"gti"},     {"gtiw"},    {"hlt"},
    {"inr"},     {"inrw"},    {"inx"},     {"jb"},
    {"jea"},     {"jmp"},     {"jr"},      {"jre"},
    {"lbcd"},    {"ldaw"},    {"ldax"},    {"ldeax"},
    {"lded"},    {"lhld"},    {"lspd"},    {"lta"},
    {"ltaw"},    {"ltax"},    {"lti"},     {"ltiw"},
    {"lxi"},     {"mov"},     {"mul"},     {"mvi"},
    {"mviw"},    {"mvix"},    {"nea"},     {"neaw"},
    {"neax"},    {"nega"},    {"nei"},     {"neiw"},
    {"nop"},     {"offa"},    {"offaw"},   {"offax"},
    {"offi"},    {"offiw"},   {"ona"},     {"onaw"},
    {"onax"},    {"oni"},     {"oniw"},    {"ora"},
    {"oraw"},    {"orax"},    {"ori"},     {"oriw"},
    {"pop"},     {"push"},    {"ret"},     {"reti"},
    {"rets"},    {"rld"},     {"rll"},     {"rlr"},
    {"rrd"},     {"sbb"},     {"sbbw"},    {"sbbx"},
    {"sbcd"},    {"sbi"},     {"sded"},    {"shld"},
    {"sk"},      {"skit"},    {"skn"},     {"sknit"},
    {"sll"},     {"sllc"},    {"slr"},     {"slrc"},
    {"softi"},   {"sspd"},    {"staw"},    {"stax"},
    {"stc"},     {"steax"},   {"stop"},    {"sub"},
    {"subnb"},   {"subnbw"},  {"subnbx"},  {"subw"},
    {"subx"},    {"sui"},     {"suinb"},   {"table"},
    {"xra"},     {"xraw"},    {"xrax"},    {"xri"},
    {"~~~~"},
};

// Masking with 0xE0 keeps the top three bits of the class, so the low five do not affect the
// choice. For example, "an4" has 0x62, which masks to 0x60 and counts as a flag bit, while "a" has
// 0x8B, which masks to 0x80 and does not. An empty span gives 0.
constexpr std::size_t bitrows(std::span<const Register> rows) {
  std::size_t n = 0;
  for (const Register& r : rows)
    if ((r.class_ & 0xE0) == 0x60) n++;
  return n;
}

// Guards against a row whose class was left out. Such a row gets class 0, which masks to 0 and
// would pass as a register in bitrows without notice. An empty span gives true.
constexpr bool allclassed(std::span<const Register> rows) {
  for (const Register& r : rows)
    if (r.class_ == 0) return false;
  return true;
}

// The array lengths come from the rows themselves, so dropping a row would still compile and leave
// the rest in order. These counts catch that.
static_assert(std::size(genregs) == 69);
static_assert(std::size(rparegs) == 28);
// 160 mnemonics plus the "~~~~" row, which stays last.
static_assert(std::size(table) == 161);
// Digits come before letters, so "an7" stands ahead of "anm", and a shorter name comes before a
// longer one that starts with it, as in "e", "ea", "eah".
static_assert(sorted(genregs));
static_assert(sorted(rparegs));
static_assert(sorted(table));
// rparegs is left out on purpose of this check, because its rows give a name alone and their class
// is 0.
static_assert(allclassed(genregs));
// The split must be 21 flag bits and 48 registers, 69 in all. Changing the class of "z" from 0x61
// to 0x81 would keep the size at 69 but give 20 and 49, which fails here.
static_assert(bitrows(genregs) == 21 && std::size(genregs) - bitrows(genregs) == 48);

}  // namespace

// A const object at namespace scope is private to its source file unless declared extern first.
// The declaration in 78c10.h, included above, is what lets main.cc link to it.
const ProcessorProfile profile78c10 = {
    .name = TINTLIST_PROGRAM,  // the program's name, given by the build
    .processor = "78C10",
    .suffix = "10",
    .instructions = table,
    .directives = d78c10directives,
    .listing = RegisterListing::ByClass,
    .registers = genregs,
    .pairs = rparegs,
};
