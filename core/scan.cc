#include "core/scan.h"

bool hassimd(Simd s) {
  switch (s) {
    case Simd::None:
      return true;
#if defined(TINTLIST_SCAN_X86)
    case Simd::Sse2:
      return true;
    case Simd::Avx2:
      // Run before any constructor has, the processor's features must be
      // read first.
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#elif defined(TINTLIST_SCAN_NEON)
    case Simd::Neon:
      return true;
#endif
    default:
      return false;
  }
}

const Simd widestsimd = [] {
  Simd widest = Simd::None;
  for (Simd s : builtsimd)
    if (hassimd(s)) widest = s;
  return widest;
}();
