#include "core/inplace.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/merge.h"
#include "core/message.h"
#include "core/platform.h"

namespace {

// The new file, and how much has been written to it.
struct Counted {
  int fd;
  std::uint64_t n;
};

long countedwrite(void* ctx, const char* buf, std::size_t n) {
  Counted& c = *static_cast<Counted*>(ctx);
  long w = fdwrite(&c.fd, buf, n);
  if (w > 0) c.n += std::uint64_t(w);
  return w;
}

// The buffers of the comparison and of the backup copy.
char bufa[1 << 16], bufb[1 << 16];

// Reads `n` bytes, or fewer at the end of the file; -1 on a failure.
long readfull(int fd, char* buf, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    long r = fdread(fd, buf + got, n - got);
    if (r < 0) return -1;
    if (r == 0) break;
    got += std::size_t(r);
  }
  return long(got);
}

// Whether files `a` and `b`, both of `size` bytes, hold the same bytes;
// false with `failed` set when one cannot be read.
bool samebytes(int a, int b, bool& failed) {
  failed = !fdrewind(a) || !fdrewind(b);
  while (!failed) {
    long x = readfull(a, bufa, sizeof bufa);
    long y = readfull(b, bufb, sizeof bufb);
    if (x < 0 || y < 0) {
      failed = true;
      break;
    }
    if (x != y || std::memcmp(bufa, bufb, std::size_t(x)) != 0) return false;
    if (x == 0) return true;
  }
  return false;
}

// Copies file `from` into `to`, all of it; the reason when that fails.
const char* copyall(int from, int to) {
  if (!fdrewind(from)) return reason().data();
  for (;;) {
    long n = readfull(from, bufa, sizeof bufa);
    if (n < 0) return reason().data();
    if (n == 0) return nullptr;
    for (const char* p = bufa; n > 0;) {
      long w = fdwrite(&to, p, std::size_t(n));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return std::strerror(w < 0 ? errno : EIO);
      p += w;
      n -= w;
    }
  }
}

}  // namespace

int inplace(const ProcessorProfile& p, const Command& c, Io& io) {
  const std::string_view file = c.file;
  auto fail = [&](std::string_view what, std::string_view why) {
    complain(p.name, {file, ": ", what, why});
    return exitfault;
  };
  int in;
  std::uint64_t size;
  if (!openfile(c.file, in, size)) return fail({}, reason());
  Counted out{-1, 0};
  if (!tempopen(Temp::New, nullptr, p.name, out.fd)) {
    closefile(in);
    return fail("cannot create the new file beside it: ", reason());
  }
  auto drop = [&](std::string_view what, std::string_view why) {
    tempdrop(Temp::New);
    closefile(in);
    return fail(what, why);
  };

  constexpr std::string_view cutshort = "the file was cut short while it was read";
  char cutshortline[msgsize];
  FdIn fin;
  Source src = fdsource(fin, in, {cutshortline, message(cutshortline, p.name, {file, ": ", cutshort})});
  src.terminal = false;
  ioinit(io, src, Sink{countedwrite, &out});
  Outcome o = run(p, c.assembler, io);
  if (!fdrelease(fin, io.in.src.map != nullptr, readlooked(io.in)) && o.fault == Fault::None)
    o.fault = Fault::CutShort;
  if (o.fault == Fault::CutShort) return drop({}, cutshort);
  if (o.fault == Fault::Read) return drop({}, std::strerror(o.error));
  if (o.fault == Fault::Write) return drop("cannot write the new file: ", std::strerror(o.error));
  if (!o.merged)
    return drop({}, "no [EXTENSIONS] line (it must begin the line, in capitals); "
                    "the file was left as it was");

  // The same text again: the file stays as it is, untouched.
  bool failed = false;
  if (out.n == size && samebytes(in, out.fd, failed)) {
    tempdrop(Temp::New);
    closefile(in);
    return exitok;
  }
  if (failed) return drop({}, reason());

  if (c.backup) {
    char bak[4096 + 8];
    if (file.size() + 4 >= sizeof bak) return drop({}, "the name is too long for its backup");
    std::memcpy(bak, file.data(), file.size());
    std::memcpy(bak + file.size(), ".bak", 5);
    int b;
    if (!tempopen(Temp::Backup, bak, p.name, b))
      return drop("cannot create the backup file: ", reason());
    if (const char* why = copyall(in, b)) {
      tempdrop(Temp::Backup);
      return drop("cannot write the backup file: ", why);
    }
    if (!tempcommit(Temp::Backup)) return drop("cannot put the backup file in place: ", reason());
  }
  closefile(in);
  if (!tempcommit(Temp::New)) return fail("cannot put the new file in place: ", reason());
  return exitok;
}
