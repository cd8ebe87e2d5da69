// floor: the least work any of the filters must do, as a yardstick for them.
//
//   floor [--count]
//
// Copies standard input to standard output, looking at every byte once on
// the way: it counts the line feeds, sixteen bytes at a time. A regular file
// is mapped a window of 1 MiB at a time, as the programs map their input,
// and each window is written out as it stands, in one piece; anything else
// (a pipe, a terminal, an empty file) is read and written through a buffer
// of 64 KiB, as the programs read a pipe. With --count the number of line
// feeds goes to standard error.
//
// `cat` into a file copies with copy_file_range and never brings the bytes
// into its own memory; a filter cannot do that, so this program is what the
// filters are measured against beside it.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t windowsize = 1 << 20;
constexpr std::size_t buffersize = 64 << 10;

// The line feeds in p[0, n).
std::uint64_t linefeeds(const char* p, std::size_t n) {
  std::uint64_t count = 0;
  std::size_t i = 0;
#ifdef __SSE2__
  // Each block's matches (0xff, that is -1, in a byte) are taken from one
  // counter per byte; the counters are summed before they can overflow.
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  while (n - i >= 16) {
    std::size_t blocks = std::min<std::size_t>((n - i) / 16, 255);
    __m128i counters = zero;
    for (std::size_t b = 0; b < blocks; b++, i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(v, lf));
    }
    __m128i sums = _mm_sad_epu8(counters, zero);
    count += std::uint64_t(_mm_cvtsi128_si32(sums)) +
             std::uint64_t(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  for (; i < n; i++) count += p[i] == '\n';
  return count;
}

bool writeall(const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(1, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= std::size_t(w);
  }
  return true;
}

void fail(const char* what) { std::fprintf(stderr, "floor: %s: %s\n", what, std::strerror(errno)); }

// Maps standard input, a regular file of `size` bytes, from offset `start`.
bool copymapped(std::uint64_t start, std::uint64_t size, std::uint64_t* count) {
  std::uint64_t page = std::uint64_t(sysconf(_SC_PAGESIZE));
  for (std::uint64_t pos = start; pos < size; pos += windowsize) {
    std::size_t n = std::size_t(std::min<std::uint64_t>(windowsize, size - pos));
    std::size_t lead = std::size_t(pos % page);
    void* map = mmap(nullptr, lead + n, PROT_READ, MAP_PRIVATE, 0, off_t(pos - lead));
    if (map == MAP_FAILED) {
      fail("mmap");
      return false;
    }
    madvise(map, lead + n, MADV_SEQUENTIAL);
    const char* window = static_cast<const char*>(map) + lead;
    *count += linefeeds(window, n);
    bool written = writeall(window, n);
    munmap(map, lead + n);
    if (!written) {
      fail("write");
      return false;
    }
  }
  return true;
}

bool copyread(std::uint64_t* count) {
  static char buffer[buffersize];
  for (;;) {
    ssize_t r = read(0, buffer, sizeof buffer);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      fail("read");
      return false;
    }
    if (r == 0) return true;
    *count += linefeeds(buffer, std::size_t(r));
    if (!writeall(buffer, std::size_t(r))) {
      fail("write");
      return false;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool report = argc == 2 && std::strcmp(argv[1], "--count") == 0;
  if (argc > 2 || (argc == 2 && !report)) {
    std::fputs("Usage: floor [--count]\n", stderr);
    return 1;
  }
  std::uint64_t count = 0;
  struct stat st;
  off_t start = lseek(0, 0, SEEK_CUR);
  bool mapped = fstat(0, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && start >= 0;
  bool ok = mapped ? copymapped(std::uint64_t(start), std::uint64_t(st.st_size), &count)
                   : copyread(&count);
  // Printed only when asked, but the flag is known only at run time: the
  // count must be made in every run.
  if (report) std::fprintf(stderr, "%llu\n", static_cast<unsigned long long>(count));
  return ok ? 0 : 2;
}
