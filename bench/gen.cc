// gen: writes a synthetic editor colour file of a chosen size.
//
//   gen [--shape NAME] [--size N[K|M|G]] [--seed N] [--crlf] [--stats] [-o FILE]
//   gen --shapes
//
// The file goes to standard output unless -o names one; --stats tells on
// standard error what it holds. --shape chooses the shape of the file
// (default: realistic); --shapes lists the shapes, one a line, its name
// first.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/genini.h"

static bool number(const char* s, std::uint64_t& v) {
  char* e;
  errno = 0;
  unsigned long long n = std::strtoull(s, &e, 10);
  if (errno != 0 || e == s) return false;
  std::uint64_t unit = 1;
  if (*e == 'K' || *e == 'k') unit = 1ull << 10;
  else if (*e == 'M' || *e == 'm') unit = 1ull << 20;
  else if (*e == 'G' || *e == 'g') unit = 1ull << 30;
  if (unit != 1) e++;
  if (*e != '\0') return false;
  v = std::uint64_t(n) * unit;
  return true;
}

static void tofile(void* ctx, const char* p, std::size_t n) {
  std::FILE* f = static_cast<std::FILE*>(ctx);
  if (std::fwrite(p, 1, n, f) != n) {
    std::fprintf(stderr, "gen: write: %s\n", std::strerror(errno));
    std::exit(2);
  }
}

static int usage() {
  std::fputs("Usage: gen [--shape NAME] [--size N[K|M|G]] [--seed N] [--crlf] [--stats] [-o FILE]\n"
             "       gen --shapes\n",
             stderr);
  return 1;
}

int main(int argc, char** argv) {
  GenOptions opt;
  bool stats = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (std::strcmp(a, "--crlf") == 0) {
      opt.crlf = true;
    } else if (std::strcmp(a, "--shapes") == 0) {
      for (const ShapeName& s : shapes) std::printf("%-12s %s\n", s.name, s.what);
      return 0;
    } else if (std::strcmp(a, "--shape") == 0 && i + 1 < argc) {
      if (!shapenamed(argv[++i], &opt.shape)) {
        std::fprintf(stderr, "gen: no shape named %s; gen --shapes lists them\n", argv[i]);
        return 1;
      }
    } else if (std::strcmp(a, "--stats") == 0) {
      stats = true;
    } else if (std::strcmp(a, "--size") == 0 && i + 1 < argc) {
      if (!number(argv[++i], opt.size)) return usage();
    } else if (std::strcmp(a, "--seed") == 0 && i + 1 < argc) {
      if (!number(argv[++i], opt.seed)) return usage();
    } else if (std::strcmp(a, "-o") == 0 && i + 1 < argc) {
      path = argv[++i];
    } else {
      return usage();
    }
  }
  std::FILE* f = stdout;
  if (path) {
    f = std::fopen(path, "wb");
    if (!f) {
      std::fprintf(stderr, "gen: %s: %s\n", path, std::strerror(errno));
      return 2;
    }
  }
  GenStats s = generate(opt, tofile, f);
  if (std::fflush(f) != 0 || (path && std::fclose(f) != 0)) {
    std::fprintf(stderr, "gen: write: %s\n", std::strerror(errno));
    return 2;
  }
  if (stats) {
    std::fprintf(stderr,
                 "gen: %" PRIu64 " bytes, %" PRIu64 " lines (mean %.1f bytes, %" PRIu64
                 " empty, %" PRIu64 " of 256 bytes or more, longest %" PRIu64 "), %" PRIu64
                 " sections, %" PRIu64 " of them old assembler sections (%.1f%% of the bytes)\n",
                 s.bytes, s.lines, s.lines ? double(s.bytes) / double(s.lines) : 0.0,
                 s.emptylines, s.longlines, s.longest, s.sections, s.oldsections,
                 s.bytes ? 100.0 * double(s.oldbytes) / double(s.bytes) : 0.0);
  }
  return 0;
}
