#include "profiles/pic/pic.h"

#include <cstddef>
#include <cstdint>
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
constexpr regdef regs5X[] = {
    {"c", 0x0300},       {"cy", 0x0300},      {"dc", 0x0301},      {"fsr", 0x0004},
    {"ind", 0x0000},     {"pa0", 0x0305},     {"pa1", 0x0306},     {"pa2", 0x0307},
    {"pc", 0x0002},      {"pcl", 0x0002},     {"pd", 0x0303},      {"porta", 0x0005},
    {"portb", 0x0006},   {"portc", 0x0007},   {"rtcc", 0x0001},    {"status", 0x0003},
    {"to", 0x0304},      {"z", 0x0302},
};

constexpr regdef regs71[] = {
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

constexpr regdef regs84[] = {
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

constexpr regdef regs42[] = {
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

// The `cycles` byte of an instruction row: the variant bits (1: 16C5X,
// 2: 16C71 and 16C84, 4: 17C42), with bit 7 set where B7 is given. Bit 7
// makes the byte negative; no variant's mask reaches it.
constexpr bool B7 = true;
constexpr std::int8_t v(int bits, bool b7 = false) {
  return static_cast<std::int8_t>(b7 ? bits - 0x80 : bits);
}

// Instructions: mnemonic (trailing blank included), class, opcode, cycles.
constexpr oper table[] = {
    {"addlw", 0, 0, v(2, B7)},    {"addlw ", 0, 0, v(4)},       {"addwf", 0, 0, v(7)},
    {"addwfc", 0, 0, v(4)},       {"andlw", 0, 0, v(1, B7)},    {"andlw ", 0, 0, v(2, B7)},
    {"andlw ", 0, 0, v(4)},       {"andwf", 0, 0, v(7)},        {"bbc", 0, 0, v(3, B7)},
    {"bbc ", 0, 0, v(4)},         {"bbs", 0, 0, v(3, B7)},      {"bbs ", 0, 0, v(4)},
    {"bc", 0, 0, v(1, B7)},       {"bc ", 0, 0, v(2, B7)},      {"bc ", 0, 0, v(4)},
    {"bcf", 0, 0, v(3, B7)},      {"bcf ", 0, 0, v(4)},         {"bdc", 0, 0, v(1, B7)},
    {"bdc ", 0, 0, v(2, B7)},     {"bdc ", 0, 0, v(4)},         {"bnc", 0, 0, v(1, B7)},
    {"bnc ", 0, 0, v(2, B7)},     {"bnc ", 0, 0, v(4)},         {"bndc", 0, 0, v(1, B7)},
    {"bndc ", 0, 0, v(2, B7)},    {"bndc ", 0, 0, v(4)},        {"bnz", 0, 0, v(1, B7)},
    {"bnz ", 0, 0, v(2, B7)},     {"bnz ", 0, 0, v(4)},         {"bsf", 0, 0, v(3, B7)},
    {"bsf ", 0, 0, v(4)},         {"btfsc", 0, 0, v(3, B7)},    {"btfsc ", 0, 0, v(4)},
    {"btfss", 0, 0, v(3, B7)},    {"btfss ", 0, 0, v(4)},       {"btg", 0, 0, v(4)},
    {"bz", 0, 0, v(1, B7)},       {"bz ", 0, 0, v(2, B7)},      {"bz ", 0, 0, v(4)},
    {"call", 0, 0, v(1, B7)},     {"call ", 0, 0, v(2, B7)},    {"call ", 0, 0, v(4)},
    {"clrc", 0, 0, v(1, B7)},     {"clrc ", 0, 0, v(2, B7)},    {"clrc ", 0, 0, v(4)},
    {"clrdc", 0, 0, v(1, B7)},    {"clrdc ", 0, 0, v(2, B7)},   {"clrdc ", 0, 0, v(4)},
    {"clrf", 0, 0, v(3, B7)},     {"clrf ", 0, 0, v(4)},        {"clrw", 0, 0, v(3, B7)},
    {"clrw ", 0, 0, v(4)},        {"clrwdt", 0, 0, v(1, B7)},   {"clrwdt ", 0, 0, v(2, B7)},
    {"clrwdt ", 0, 0, v(4)},      {"clrz", 0, 0, v(1, B7)},     {"clrz ", 0, 0, v(2, B7)},
    {"clrz ", 0, 0, v(4)},        {"comf", 0, 0, v(7)},         {"cpfseq", 0, 0, v(4)},
    {"cpfsgt", 0, 0, v(4)},       {"cpfslt", 0, 0, v(4)},       {"daw", 0, 0, v(4)},
    {"dcfsnz", 0, 0, v(4)},       {"decf", 0, 0, v(7)},         {"decfsz", 0, 0, v(7)},
    {"goto", 0, 0, v(1, B7)},     {"goto ", 0, 0, v(2, B7)},    {"goto ", 0, 0, v(4)},
    {"incf", 0, 0, v(7)},         {"incfsz", 0, 0, v(7)},       {"infsnz", 0, 0, v(4)},
    {"iorlw", 0, 0, v(1, B7)},    {"iorlw ", 0, 0, v(2, B7)},   {"iorlw ", 0, 0, v(4)},
    {"iorwf", 0, 0, v(7)},        {"lcall", 0, 0, v(4)},        {"movf", 0, 0, v(3)},
    {"movfp", 0, 0, v(4)},        {"movfw", 0, 0, v(3, B7)},    {"movfw ", 0, 0, v(4)},
    {"movlb", 0, 0, v(4)},        {"movlw", 0, 0, v(3, B7)},    {"movlw ", 0, 0, v(4)},
    {"movpf", 0, 0, v(4)},        {"movwf", 0, 0, v(7)},        {"negw", 0, 0, v(4)},
    {"nop", 0, 0, v(7)},          {"option", 0, 0, v(1, B7)},   {"option ", 0, 0, v(2)},
    {"retfie", 0, 0, v(2, B7)},   {"retfie ", 0, 0, v(4)},      {"retlw", 0, 0, v(1, B7)},
    {"retlw ", 0, 0, v(2, B7)},   {"retlw ", 0, 0, v(4)},       {"return", 0, 0, v(2, B7)},
    {"return ", 0, 0, v(4)},      {"rlcf", 0, 0, v(7)},         {"rlf", 0, 0, v(7)},
    {"rlncf", 0, 0, v(4)},        {"rrcf", 0, 0, v(7)},         {"rrf", 0, 0, v(7)},
    {"rrncf", 0, 0, v(4)},        {"setc", 0, 0, v(1, B7)},     {"setc ", 0, 0, v(2, B7)},
    {"setc ", 0, 0, v(4)},        {"setdc", 0, 0, v(1, B7)},    {"setdc ", 0, 0, v(2, B7)},
    {"setdc ", 0, 0, v(4)},       {"setf", 0, 0, v(4)},         {"setz", 0, 0, v(1, B7)},
    {"setz ", 0, 0, v(2, B7)},    {"setz ", 0, 0, v(4)},        {"skpc", 0, 0, v(1, B7)},
    {"skpc ", 0, 0, v(2, B7)},    {"skpc ", 0, 0, v(4)},        {"skpdc", 0, 0, v(1, B7)},
    {"skpdc ", 0, 0, v(2, B7)},   {"skpdc ", 0, 0, v(4)},       {"skpnc", 0, 0, v(1, B7)},
    {"skpnc ", 0, 0, v(2, B7)},   {"skpnc ", 0, 0, v(4)},       {"skpndc", 0, 0, v(1, B7)},
    {"skpndc ", 0, 0, v(2, B7)},  {"skpndc ", 0, 0, v(4)},      {"skpnz", 0, 0, v(1, B7)},
    {"skpnz ", 0, 0, v(2, B7)},   {"skpnz ", 0, 0, v(4)},       {"skpz", 0, 0, v(1, B7)},
    {"skpz ", 0, 0, v(2, B7)},    {"skpz ", 0, 0, v(4)},        {"sleep", 0, 0, v(1, B7)},
    {"sleep ", 0, 0, v(2, B7)},   {"sleep ", 0, 0, v(4)},       {"sublw", 0, 0, v(2, B7)},
    {"sublw ", 0, 0, v(4)},       {"subwf", 0, 0, v(7)},        {"subwfb", 0, 0, v(4)},
    {"swapf", 0, 0, v(7)},        {"tablrd", 0, 0, v(4)},       {"tablwr", 0, 0, v(4)},
    {"tlrd", 0, 0, v(4)},         {"tlwt", 0, 0, v(4)},         {"tris", 0, 0, v(1, B7)},
    {"tris ", 0, 0, v(2)},        {"tstf", 0, 0, v(3)},         {"tstfsz", 0, 0, v(4)},
    {"xorlw", 0, 0, v(1, B7)},    {"xorlw ", 0, 0, v(2, B7)},   {"xorlw ", 0, 0, v(4)},
    {"xorwf", 0, 0, v(7)},
};

// Processor variants, in the order the argument is tried; the first is the default.
constexpr ProcessorVariant variants[] = {
    {"16C5X", "PIC", 7, 1},
    {"16c71", "PIC7X", 11, 2},
    {"16c84", "PIC8X", 12, 2},
    {"17c42", "PIC42", 14, 4},
};

// Register tables by processor code; any other code uses regs5X.
constexpr CpuRegisters cpuregs[] = {{11, regs71}, {12, regs84}, {14, regs42}};

// Compile-time checks of the tables: a wrong row does not build.

static_assert(std::size(regs5X) == 18);
static_assert(std::size(regs71) == 45);
static_assert(std::size(regs84) == 44);
static_assert(std::size(regs42) == 69);
static_assert(std::size(table) == 151);
static_assert(std::size(variants) == 4);
static_assert(std::size(cpuregs) == 3);

static_assert(sorted(regs5X));
static_assert(sorted(regs71));
static_assert(sorted(regs84));
static_assert(sorted(regs42));
static_assert(sorted(table, false));

// Register names: lower-case ASCII letters and digits.
constexpr bool regnames(std::span<const regdef> rows) {
  for (const regdef& r : rows)
    for (char c : r.name)
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}
static_assert(regnames(regs5X) && regnames(regs71) && regnames(regs84) && regnames(regs42));

// BIT rows: the value read as unsigned 16 bits is 256 or more.
constexpr std::size_t bits(std::span<const regdef> rows) {
  std::size_t n = 0;
  for (const regdef& r : rows)
    if (static_cast<std::uint16_t>(r.value) >= 256) n++;
  return n;
}
static_assert(std::size(regs5X) - bits(regs5X) == 9 && bits(regs5X) == 9);
static_assert(std::size(regs71) - bits(regs71) == 16 && bits(regs71) == 29);
static_assert(std::size(regs84) - bits(regs84) == 17 && bits(regs84) == 27);
static_assert(std::size(regs42) - bits(regs42) == 48 && bits(regs42) == 21);

// Seven bit rows of regs71 are negative as signed words.
constexpr std::size_t negatives(std::span<const regdef> rows) {
  std::size_t n = 0;
  for (const regdef& r : rows)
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
  for (const oper& r : table) {
    std::string_view b = bare(r.mnemonic);
    if (b.size() < 2 || b.size() > 6) return false;
    for (char c : b)
      if (c < 'a' || c > 'z') return false;
  }
  return true;
}
static_assert(mnemonics());

// Variant bits are 1, 2, 3, 4 or 7; bits 3 to 6 are clear.
constexpr bool variantbits() {
  for (const oper& r : table) {
    int b = r.cycles & 7;
    if (b != 1 && b != 2 && b != 3 && b != 4 && b != 7) return false;
    if (r.cycles & 0x78) return false;
  }
  return true;
}
static_assert(variantbits());

// Bit 7 is set exactly on the rows with variant bits 1, 2 or 3, except
// "option ", "tris ", "movf" and "tstf": 68 rows.
constexpr bool bit7rule() {
  for (const oper& r : table) {
    int b = r.cycles & 7;
    std::string_view m = r.mnemonic;
    bool want = (b == 1 || b == 2 || b == 3) && m != "option " && m != "tris " && m != "movf" &&
                m != "tstf";
    if ((r.cycles < 0) != want) return false;
  }
  return true;
}
constexpr std::size_t bit7rows() {
  std::size_t n = 0;
  for (const oper& r : table)
    if (r.cycles < 0) n++;
  return n;
}
static_assert(bit7rule() && bit7rows() == 68);

constexpr std::size_t blankrows() {
  std::size_t n = 0;
  for (const oper& r : table)
    if (endsblank(r.mnemonic)) n++;
  return n;
}
static_assert(blankrows() == 68);

// What the instruction listing writes for `mask`: the number of lines it
// writes, or with `blank`, the number of those ending in a blank.
constexpr std::size_t listed(std::int16_t mask, bool blank) {
  std::size_t n = 0;
  bool have = false;
  std::string_view mne;
  for (const oper& r : table) {
    if (have && r.mnemonic == mne) continue;
    have = true;
    mne = r.mnemonic;
    if ((mask & static_cast<std::int16_t>(r.cycles)) != 0) {
      if (!blank || endsblank(r.mnemonic)) n++;
    } else {
      mne = std::string_view("");
    }
  }
  return n;
}
static_assert(listed(1, false) == 57 && listed(1, true) == 0);
static_assert(listed(2, false) == 61 && listed(2, true) == 28);
static_assert(listed(4, false) == 79 && listed(4, true) == 40);

// The groups of adjacent rows with one bare name, by form: each row of a
// group adds one digit (variant bits, plus 8 when the name ends in a blank)
// to a base-16 code. The seven forms:
constexpr unsigned forms[] = {
    0x1AC,  // bare [1], blank [2], blank [4]
    0x3C,   // bare [3], blank [4]
    0x2C,   // bare [2], blank [4]
    0x1A,   // bare [1], blank [2]
    0x7,    // bare [7]
    0x3,    // bare [3]
    0x4,    // bare [4]
};
constexpr std::size_t formgroups[] = {26, 10, 4, 2, 17, 2, 22};

// Number of groups of the form `f` (or all groups when f is 7), or
// std::size_t(-1) when a group has a form not in the list.
constexpr std::size_t groups(std::size_t f) {
  std::size_t count[8] = {};
  std::size_t i = 0;
  while (i < std::size(table)) {
    std::string_view b = bare(table[i].mnemonic);
    unsigned code = 0;
    for (; i < std::size(table) && bare(table[i].mnemonic) == b; i++)
      code = code * 16 + static_cast<unsigned>(table[i].cycles & 7) +
             (endsblank(table[i].mnemonic) ? 8u : 0u);
    std::size_t k = 0;
    while (k < std::size(forms) && forms[k] != code) k++;
    if (k == std::size(forms)) return static_cast<std::size_t>(-1);
    count[k]++;
    count[7]++;
  }
  return count[f];
}
static_assert(groups(7) == 83);
constexpr bool groupforms() {
  for (std::size_t k = 0; k < std::size(forms); k++)
    if (groups(k) != formgroups[k]) return false;
  return true;
}
static_assert(groupforms());

}  // namespace

const ProcessorProfile profilepic = {
    .name = "tintlist-pic",
    .cpuv = "16C5X",
    .cpu = "PIC",
    .mask = 1,
    .table = table,
    .pseudo = picdirectives,
    .listing = RegisterListing::ByValue,
    .registers = regs5X,
    .variants = variants,
    .cpuregs = cpuregs,
    .varlist = "16c5X|16c71|16c84|17c42",
    .varword = "PIC variant",
};
