#include "profiles/pic/pic.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "core/directives.h"
#include "core/tables.h"

namespace {

// A register table word written in hex; words
// of 0x8000 and above become the negative int16_t of the same 16 bits.
constexpr std::int16_t w(unsigned v) {
  return static_cast<std::int16_t>(v >= 0x8000 ? static_cast<int>(v) - 0x10000 : static_cast<int>(v));
}

// Register tables: name, value. A value below 0x100 is a register address,
// otherwise register address * 256 + bit number.
constexpr Register regs5X[] = {
    {"c", 0x0300},       {"cy", 0x0300},      {"dc", 0x0301},      {"fsr", 0x0004},
    {"ind", 0x0000},     {"pa0", 0x0305},     {"pa1", 0x0306},     {"pa2", 0x0307},
    {"pc", 0x0002},      {"pcl", 0x0002},     {"pd", 0x0303},      {"porta", 0x0005},
    {"portb", 0x0006},   {"portc", 0x0007},   {"rtcc", 0x0001},    {"status", 0x0003},
    {"to", 0x0304},      {"z", 0x0302},
};

constexpr Register regs71[] = {
    {"adcon0", 0x0088},    {"adcon1", 0x0048},    {"adcs0", w(0x8806)},  {"adcs1", w(0x8807)},
    {"adie", 0x0b06},      {"adif", w(0x8801)},   {"adon", w(0x8800)},   {"adres", 0x0009},
    {"c", 0x0300},         {"chs0", w(0x8803)},   {"chs1", w(0x8804)},   {"cy", 0x0300},
    {"dc", 0x0301},        {"fsr", 0x0004},       {"gie", 0x0b07},       {"go", w(0x8802)},
    {"ind", 0x0000},       {"intcon", 0x000b},    {"inte", 0x0b04},      {"intedg", 0x4106},
    {"intf", 0x0b01},      {"irp", 0x0307},       {"option", 0x0041},    {"pc", 0x0002},
    {"pcl", 0x0002},       {"pclath", 0x000a},    {"pd", 0x0303},        {"porta", 0x0085},
    {"portb", 0x0086},     {"psa", 0x4103},       {"rbie", 0x0b03},      {"rbif", 0x0b00},
    {"rbpu", 0x4107},      {"rp0", 0x0305},       {"rp1", 0x0306},       {"rtcc", 0x0081},
    {"rte", 0x4104},       {"rtie", 0x0b05},      {"rtif", 0x0b02},      {"rts", 0x4105},
    {"status", 0x0003},    {"to", 0x0304},        {"trisa", 0x0045},     {"trisb", 0x0046},
    {"z", 0x0302},
};

constexpr Register regs84[] = {
    {"c", 0x0300},       {"cy", 0x0300},      {"dc", 0x0301},      {"eeadr", 0x0089},
    {"eecon1", 0x0048},  {"eecon2", 0x0049},  {"eedata", 0x0088},  {"eeie", 0x0b06},
    {"eeif", 0x4805},    {"fsr", 0x0004},     {"gie", 0x0b07},     {"ind", 0x0000},
    {"intcon", 0x000b},  {"inte", 0x0b04},    {"intedg", 0x4106},  {"intf", 0x0b01},
    {"irp", 0x0307},     {"option", 0x0041},  {"pc", 0x0002},      {"pcl", 0x0002},
    {"pclath", 0x000a},  {"pd", 0x0303},      {"porta", 0x0085},   {"portb", 0x0086},
    {"psa", 0x4103},     {"rbie", 0x0b03},    {"rbif", 0x0b00},    {"rbpu", 0x4107},
    {"rd", 0x4801},      {"rp0", 0x0305},     {"rp1", 0x0306},     {"rtcc", 0x0081},
    {"rte", 0x4104},     {"rtie", 0x0b05},    {"rtif", 0x0b02},    {"rts", 0x4105},
    {"status", 0x0003},  {"to", 0x0304},      {"trisa", 0x0045},   {"trisb", 0x0046},
    {"wr", 0x4802},      {"wren", 0x4803},    {"wrerr", 0x4804},   {"z", 0x0302},
};

constexpr Register regs42[] = {
    {"alusta", 0x0004},   {"bsr", 0x000f},      {"c", 0x0400},        {"ca2h", 0x00d5},
    {"ca2l", 0x00d4},     {"cpusta", 0x0006},   {"cy", 0x0400},       {"dc", 0x0401},
    {"ddrb", 0x0011},     {"ddrc", 0x0050},     {"ddrd", 0x0052},     {"ddre", 0x0054},
    {"fs0", 0x0404},      {"fs1", 0x0405},      {"fs2", 0x0406},      {"fs3", 0x0407},
    {"fsr0", 0x0001},     {"fsr1", 0x0009},     {"glintd", 0x0604},   {"indf0", 0x0000},
    {"indf1", 0x0008},    {"intie", 0x0700},    {"intir", 0x0704},    {"intsta", 0x0007},
    {"ov", 0x0403},       {"pcl", 0x0002},      {"pclath", 0x0003},   {"pd", 0x0602},
    {"peie", 0x0703},     {"pie", 0x0057},      {"pier", 0x0707},     {"pir", 0x0056},
    {"porta", 0x0010},    {"portb", 0x0012},    {"portc", 0x0051},    {"portd", 0x0053},
    {"porte", 0x0055},    {"pr1", 0x0094},      {"pr2", 0x0095},      {"pr3h", 0x0097},
    {"pr3l", 0x0096},     {"pw1dch", 0x00d2},   {"pw1dcl", 0x00d0},   {"pw2dch", 0x00d3},
    {"pw2dcl", 0x00d1},   {"rcreg", 0x0014},    {"rcsta", 0x0013},    {"rtcch", 0x000c},
    {"rtccl", 0x000b},    {"rtcie", 0x0701},    {"rtcir", 0x0705},    {"rtcsta", 0x0005},
    {"rtxie", 0x0702},    {"rtxir", 0x0706},    {"spreg", 0x0017},    {"stkav", 0x0605},
    {"tblptrh", 0x000e},  {"tblptrl", 0x000d},  {"tcon1", 0x00d6},    {"tcon2", 0x00d7},
    {"tmr1", 0x0090},     {"tmr2", 0x0091},     {"tmr3h", 0x0093},    {"tmr3l", 0x0092},
    {"to", 0x0603},       {"txreg", 0x0016},    {"txsta", 0x0015},    {"w", 0x000a},
    {"z", 0x0402},
};

// Instructions: mnemonic (trailing blank included), and the variants that
// have it, as their variant bits (in the variant table below).
constexpr Mnemonic table[] = {
    {"addlw", 2},    {"addlw ", 4},       {"addwf", 7},
    {"addwfc", 4},       {"andlw", 1},    {"andlw ", 2},
    {"andlw ", 4},       {"andwf", 7},        {"bbc", 3},
    {"bbc ", 4},         {"bbs", 3},      {"bbs ", 4},
    {"bc", 1},       {"bc ", 2},      {"bc ", 4},
    {"bcf", 3},      {"bcf ", 4},         {"bdc", 1},
    {"bdc ", 2},     {"bdc ", 4},         {"bnc", 1},
    {"bnc ", 2},     {"bnc ", 4},         {"bndc", 1},
    {"bndc ", 2},    {"bndc ", 4},        {"bnz", 1},
    {"bnz ", 2},     {"bnz ", 4},         {"bsf", 3},
    {"bsf ", 4},         {"btfsc", 3},    {"btfsc ", 4},
    {"btfss", 3},    {"btfss ", 4},       {"btg", 4},
    {"bz", 1},       {"bz ", 2},      {"bz ", 4},
    {"call", 1},     {"call ", 2},    {"call ", 4},
    {"clrc", 1},     {"clrc ", 2},    {"clrc ", 4},
    {"clrdc", 1},    {"clrdc ", 2},   {"clrdc ", 4},
    {"clrf", 3},     {"clrf ", 4},        {"clrw", 3},
    {"clrw ", 4},        {"clrwdt", 1},   {"clrwdt ", 2},
    {"clrwdt ", 4},      {"clrz", 1},     {"clrz ", 2},
    {"clrz ", 4},        {"comf", 7},         {"cpfseq", 4},
    {"cpfsgt", 4},       {"cpfslt", 4},       {"daw", 4},
    {"dcfsnz", 4},       {"decf", 7},         {"decfsz", 7},
    {"goto", 1},     {"goto ", 2},    {"goto ", 4},
    {"incf", 7},         {"incfsz", 7},       {"infsnz", 4},
    {"iorlw", 1},    {"iorlw ", 2},   {"iorlw ", 4},
    {"iorwf", 7},        {"lcall", 4},        {"movf", 3},
    {"movfp", 4},        {"movfw", 3},    {"movfw ", 4},
    {"movlb", 4},        {"movlw", 3},    {"movlw ", 4},
    {"movpf", 4},        {"movwf", 7},        {"negw", 4},
    {"nop", 7},          {"option", 1},   {"option ", 2},
    {"retfie", 2},   {"retfie ", 4},      {"retlw", 1},
    {"retlw ", 2},   {"retlw ", 4},       {"return", 2},
    {"return ", 4},      {"rlcf", 7},         {"rlf", 7},
    {"rlncf", 4},        {"rrcf", 7},         {"rrf", 7},
    {"rrncf", 4},        {"setc", 1},     {"setc ", 2},
    {"setc ", 4},        {"setdc", 1},    {"setdc ", 2},
    {"setdc ", 4},       {"setf", 4},         {"setz", 1},
    {"setz ", 2},    {"setz ", 4},        {"skpc", 1},
    {"skpc ", 2},    {"skpc ", 4},        {"skpdc", 1},
    {"skpdc ", 2},   {"skpdc ", 4},       {"skpnc", 1},
    {"skpnc ", 2},   {"skpnc ", 4},       {"skpndc", 1},
    {"skpndc ", 2},  {"skpndc ", 4},      {"skpnz", 1},
    {"skpnz ", 2},   {"skpnz ", 4},       {"skpz", 1},
    {"skpz ", 2},    {"skpz ", 4},        {"sleep", 1},
    {"sleep ", 2},   {"sleep ", 4},       {"sublw", 2},
    {"sublw ", 4},       {"subwf", 7},        {"subwfb", 4},
    {"swapf", 7},        {"tablrd", 4},       {"tablwr", 4},
    {"tlrd", 4},         {"tlwt", 4},         {"tris", 1},
    {"tris ", 2},        {"tstf", 3},         {"tstfsz", 4},
    {"xorlw", 1},    {"xorlw ", 2},   {"xorlw ", 4},
    {"xorwf", 7},
};

// Processor variants, in the order the argument is tried; the first is the default.
constexpr ProcessorVariant variants[] = {
    {"16C5X", "PIC", 1, regs5X},
    {"16c71", "PIC7X", 2, regs71},
    {"16c84", "PIC8X", 2, regs84},
    {"17c42", "PIC42", 4, regs42},
};

// Compile-time checks of the tables: a wrong row does not build.

static_assert(std::size(regs5X) == 18);
static_assert(std::size(regs71) == 45);
static_assert(std::size(regs84) == 44);
static_assert(std::size(regs42) == 69);
static_assert(std::size(table) == 151);
static_assert(std::size(variants) == 4);

static_assert(sorted(regs5X));
static_assert(sorted(regs71));
static_assert(sorted(regs84));
static_assert(sorted(regs42));
static_assert(sorted(table, false));

// Register names: lower-case ASCII letters and digits.
constexpr bool regnames(std::span<const Register> rows) {
  for (const Register& r : rows)
    for (char c : r.name)
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}
static_assert(regnames(regs5X) && regnames(regs71) && regnames(regs84) && regnames(regs42));

// BIT rows: the value read as unsigned 16 bits is 256 or more.
constexpr std::size_t bits(std::span<const Register> rows) {
  std::size_t n = 0;
  for (const Register& r : rows)
    if (static_cast<std::uint16_t>(r.value) >= 256) n++;
  return n;
}
static_assert(std::size(regs5X) - bits(regs5X) == 9 && bits(regs5X) == 9);
static_assert(std::size(regs71) - bits(regs71) == 16 && bits(regs71) == 29);
static_assert(std::size(regs84) - bits(regs84) == 17 && bits(regs84) == 27);
static_assert(std::size(regs42) - bits(regs42) == 48 && bits(regs42) == 21);

// Seven bit rows of regs71 are negative as signed words.
constexpr std::size_t negatives(std::span<const Register> rows) {
  std::size_t n = 0;
  for (const Register& r : rows)
    if (r.value < 0) n++;
  return n;
}
static_assert(negatives(regs71) == 7);
static_assert(negatives(regs5X) == 0 && negatives(regs84) == 0 && negatives(regs42) == 0);

constexpr bool endsblank(std::string_view s) { return !s.empty() && s.back() == ' '; }
constexpr std::string_view bare(std::string_view s) {
  return endsblank(s) ? s.substr(0, s.size() - 1) : s;
}

// Mnemonics: 2 to 6 lower-case letters, then at most one blank.
constexpr bool mnemonics() {
  for (const Mnemonic& r : table) {
    std::string_view b = bare(r.mnemonic);
    if (b.size() < 2 || b.size() > 6) return false;
    for (char c : b)
      if (c < 'a' || c > 'z') return false;
  }
  return true;
}
static_assert(mnemonics());

// Each variant has a bit of its own: exactly one bit set.
constexpr bool onebiteach() {
  for (const ProcessorVariant& v : variants)
    if (!std::has_single_bit(v.variantbit)) return false;
  return true;
}

// Each instruction belongs to a variant, and only to variants of the table.
constexpr bool rowsofvariants() {
  unsigned bits = 0;
  for (const ProcessorVariant& v : variants) bits |= v.variantbit;
  for (const Mnemonic& r : table)
    if (r.variants == 0 || (r.variants & ~bits) != 0) return false;
  return true;
}
static_assert(onebiteach());
static_assert(rowsofvariants());

constexpr std::size_t blankrows() {
  std::size_t n = 0;
  for (const Mnemonic& r : table)
    if (endsblank(r.mnemonic)) n++;
  return n;
}
static_assert(blankrows() == 68);

// The groups of adjacent rows with one bare name, by form: the rows of the
// group in order, each with its variant bits and whether its name ends in a
// blank, coded as the digits of a number in base 512.
struct Row {
  unsigned bits;
  bool blank;
};
constexpr std::uint64_t form(std::initializer_list<Row> rows) {
  std::uint64_t code = 0;
  for (Row r : rows) code = code * 512 + r.bits + (r.blank ? 256 : 0);
  return code;
}
// The seven forms:
constexpr std::uint64_t forms[] = {
    form({{1, false}, {2, true}, {4, true}}),  // bare [1], blank [2], blank [4]
    form({{3, false}, {4, true}}),             // bare [3], blank [4]
    form({{2, false}, {4, true}}),             // bare [2], blank [4]
    form({{1, false}, {2, true}}),             // bare [1], blank [2]
    form({{7, false}}),                        // bare [7]
    form({{3, false}}),                        // bare [3]
    form({{4, false}}),                        // bare [4]
};
constexpr std::size_t nforms = std::size(forms);
constexpr std::size_t formgroups[nforms] = {26, 10, 4, 2, 17, 2, 22};

// Number of groups of the form forms[f] (or all groups when f is nforms),
// or std::size_t(-1) when a group has a form not in the list.
constexpr std::size_t groups(std::size_t f) {
  std::size_t count[nforms + 1] = {};
  std::size_t i = 0;
  while (i < std::size(table)) {
    std::string_view b = bare(table[i].mnemonic);
    std::uint64_t code = 0;
    for (; i < std::size(table) && bare(table[i].mnemonic) == b; i++)
      code = code * 512 + table[i].variants + (endsblank(table[i].mnemonic) ? 256 : 0);
    std::size_t k = 0;
    while (k < nforms && forms[k] != code) k++;
    if (k == nforms) return static_cast<std::size_t>(-1);
    count[k]++;
    count[nforms]++;
  }
  return count[f];
}
static_assert(groups(nforms) == 83);
constexpr bool groupforms() {
  for (std::size_t k = 0; k < nforms; k++)
    if (groups(k) != formgroups[k]) return false;
  return true;
}
static_assert(groupforms());

}  // namespace

const ProcessorProfile profilepic = {
    .name = TINTLIST_PROGRAM,  // the program's name, given by the build
    .instructions = table,
    .directives = picdirectives,
    .listing = RegisterListing::ByValue,
    .variants = variants,
    .variantlabel = "PIC variant",
};
