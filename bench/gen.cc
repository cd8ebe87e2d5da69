// gen: writes a synthetic editor colour file of a chosen size.
//
//   gen [--shape NAME] [--size N[K|M|G]] [--seed N] [--crlf] [--stats] [--events]
//       [--plain ASSEMBLER] [-o FILE]
//   gen --shapes
//
// The file goes to standard output unless -o names one; --stats tells on
// standard error what it holds. --shape chooses the shape of the file
// (default: realistic); --shapes lists the shapes, one a line: its name,
// the kinds of events it is made of or isolates (events.h; "all" for
// every kind), and what it is.
//
// --events counts the events of the file for the assembler of each
// program of the list and prints them on standard error, a table of one
// line for each kind: the kind's name, then the count for each assembler,
// under a heading line that names them ("event AS74 AS77 AS10 ASPIC").
// --plain writes the file with the events of the shape's kinds made plain
// for the assembler named (one of those), and --events then adds a last
// column, "plain": how many of them were made plain.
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

static void tocounter(void* ctx, const char* p, std::size_t n) {
  static_cast<EventCounter*>(ctx)->feed(p, n);
}

static int usage() {
  std::fputs("Usage: gen [--shape NAME] [--size N[K|M|G]] [--seed N] [--crlf] [--stats] [--events]\n"
             "           [--plain ASSEMBLER] [-o FILE]\n"
             "       gen --shapes\n",
             stderr);
  return 1;
}

static void printevents(const EventCounter& c, int plainfor) {
  std::fprintf(stderr, "%-10s", "event");
  for (int a = 0; a < nassemblers; a++) std::fprintf(stderr, " %10s", eventassembler(a).c_str());
  if (plainfor >= 0) std::fprintf(stderr, " %10s", "plain");
  std::fputc('\n', stderr);
  for (int e = 0; e < nevents; e++) {
    std::fprintf(stderr, "%-10s", eventnames[e]);
    for (int a = 0; a < nassemblers; a++) std::fprintf(stderr, " %10" PRIu64, c.counts(a).n[e]);
    if (plainfor >= 0) std::fprintf(stderr, " %10" PRIu64, c.madeplain().n[e]);
    std::fputc('\n', stderr);
  }
}

int main(int argc, char** argv) {
  GenOptions opt;
  bool stats = false, events = false;
  int plainfor = -1;
  const char* path = nullptr;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (std::strcmp(a, "--crlf") == 0) {
      opt.crlf = true;
    } else if (std::strcmp(a, "--shapes") == 0) {
      for (const ShapeName& s : shapes)
        std::printf("%-12s %-19s %s\n", s.name, eventsname(s.events).c_str(), s.what);
      return 0;
    } else if (std::strcmp(a, "--shape") == 0 && i + 1 < argc) {
      if (!shapenamed(argv[++i], &opt.shape)) {
        std::fprintf(stderr, "gen: no shape named %s; gen --shapes lists them\n", argv[i]);
        return 1;
      }
    } else if (std::strcmp(a, "--stats") == 0) {
      stats = true;
    } else if (std::strcmp(a, "--events") == 0) {
      events = true;
    } else if (std::strcmp(a, "--plain") == 0 && i + 1 < argc) {
      const char* name = argv[++i];
      plainfor = 0;
      while (plainfor < nassemblers && eventassembler(plainfor) != name) plainfor++;
      if (plainfor == nassemblers) {
        std::fprintf(stderr, "gen: --plain %s: not the assembler of a program\n", name);
        return 1;
      }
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
  unsigned plain = 0;
  for (const ShapeName& n : shapes)
    if (n.shape == opt.shape) plain = n.events;
  // The events are counted, and made plain, only when asked for: the
  // large files of the benchmark go straight out.
  EventCounter counter(tofile, f, plainfor, plain);
  bool counted = events || plainfor >= 0;
  GenStats s = counted ? generate(opt, tocounter, &counter) : generate(opt, tofile, f);
  counter.finish();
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
  if (events) printevents(counter, plainfor);
  return 0;
}
