#include "core/settle.h"

#include "core/letters.h"

std::span<const regdef> regsfor(const ProcessorProfile& p, std::int16_t Cpu) {
  for (const CpuRegisters& r : p.cpuregs)
    if (r.Cpu == Cpu) return r.registers;
  return p.registers;
}

bool settle(const ProcessorProfile& p, int argc, const char* const* argv, Settled& s) {
  if (p.variants.empty()) {
    if (argc > 1) return false;
    s = {p.cpuv, p.cpu, p.mask, p.registers};
    return true;
  }
  std::string_view cand = argc == 2 ? std::string_view(argv[1]) : p.cpuv;
  for (const ProcessorVariant& v : p.variants) {
    if (sameletters(cand, v.argument)) {
      s = {cand, v.cpu, v.mask, regsfor(p, v.Cpu)};
      return true;
    }
  }
  return false;
}

void usage(Io& io, const ProcessorProfile& p, int argc, const char* const* argv) {
  std::string_view arg0 = argc > 0 && argv[0] ? std::string_view(argv[0]) : p.name;
  put(io, "Usage: ");
  put(io, arg0);
  if (!p.variants.empty()) {
    put(io, " [");
    put(io, p.varlist);
    put(io, "]");
  }
  putline(io, " [<VELDRIMA.INI] [>file]");
}
