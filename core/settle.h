// Settling the profile from the command line.
#ifndef TINTLIST_CORE_SETTLE_H
#define TINTLIST_CORE_SETTLE_H

#include <cstdint>
#include <span>
#include <string_view>

#include "core/io.h"
#include "core/profile.h"

// What the run serves, fixed before anything is read.
struct Settled {
  std::string_view cpuv;  // processor text of the comment lines
  std::string_view cpu;   // assembler suffix
  std::int16_t mask;
  std::span<const regdef> registers;
};

// A profile without variants takes no argument. With variants, exactly one
// argument names the variant, compared over its whole length with a to z
// equal to A to Z, and is shown as typed; with none, or more than one, the
// default variant serves. False when the command line names nothing.
bool settle(const ProcessorProfile& p, int argc, const char* const* argv, Settled& s);

// The register table of processor code `Cpu`: the profile's own for any
// code it lists no table for.
std::span<const regdef> regsfor(const ProcessorProfile& p, std::int16_t Cpu);

// Writes the usage text, with argument zero as the program's name.
void usage(Io& io, const ProcessorProfile& p, int argc, const char* const* argv);

#endif
