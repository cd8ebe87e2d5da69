#include "core/inplace.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/compare.h"
#include "core/ctrlz.h"
#include "core/line.h"
#include "core/merge.h"
#include "core/message.h"
#include "core/platform.h"
#include "core/report.h"

namespace {

// The new file, made when the merged text first differs from the file's.
int newfd = -1;
std::string_view progname;

bool opennew(void*, Sink& to) {
  if (!tempopen(Temp::New, progname, newfd)) return false;
  to = Sink{fdwrite, &newfd};
  return true;
}

char buf[1 << 16];

// Copies the first `size` bytes of file `from` into `to`; the reason when
// that fails.
const char* copyall(int from, std::uint64_t size, int to) {
  for (std::uint64_t off = 0; off < size;) {
    long n = readat(from, buf, sizeof buf, off);
    if (n < 0) return reason().data();
    if (n == 0) return "the file was cut short while it was read";
    off += std::uint64_t(n);
    for (const char* p = buf; n > 0;) {
      long w = fdwrite(&to, p, std::size_t(n));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return std::strerror(w < 0 ? errno : EIO);
      p += w;
      n -= w;
    }
  }
  return nullptr;
}

struct Told {
  std::string_view prog;
  std::string_view file;
};

void toldleftover(void* ctx, std::string_view name) {
  const Told& t = *static_cast<const Told*>(ctx);
  complain(t.prog, {t.file, ": removed ", name, ", a temporary file left by a run that was stopped"});
}

}  // namespace

int inplace(const ProcessorProfile& p, const Command& c, const char* name, Io& io) {
  const std::string_view file = name;
  auto fail = [&](std::string_view what, std::string_view why) {
    complain(p.name, {file, ": ", what, why});
    return exitfault;
  };
  auto infolder = [&](Temp t, std::string_view what, std::string_view why) {
    complain(p.name, {file, ": ", what, " in folder ", tempfolder(t), ": ", why});
    return exitfault;
  };
  int in;
  std::uint64_t size;
  // Locked from here until the new file is in place, so that other runs of
  // these programs wait, and then merge into what this one wrote.
  if (!openfile(name, in, size)) return fail({}, reason());
  Told told{p.name, file};
  leftovers(p.name, toldleftover, &told);
  auto drop = [&](auto report) {
    tempdrop(Temp::New);
    tempdrop(Temp::Backup);
    closefile(in);
    return report();
  };

  progname = p.name;
  Compare cmp;
  // With --check the output is only compared: no new file is ever made.
  compareinit(cmp, in, size, c.check ? nullptr : opennew, nullptr);
  constexpr std::string_view cutshort = "the file was cut short while it was read";
  char cutshortline[msgsize];
  std::string_view cutshortsaid = {cutshortline, message(cutshortline, p.name, {file, ": ", cutshort})};
  FdIn fin;
  Source src = fdsource(fin, in, cutshortsaid);
  src.terminal = false;
  ioinit(io, src, Sink{comparewrite, &cmp});
  Outcome o = run(p, c.assembler, io);
  if (!fdrelease(fin, io.in.src.map != nullptr, readlooked(io.in)) && o.fault == Fault::None)
    o.fault = Fault::CutShort;
  if (o.fault == Fault::CutShort) return drop([&] { return fail({}, cutshort); });
  if (o.fault == Fault::Read) return drop([&] { return fail({}, std::strerror(o.error)); });
  // Nothing to merge into, whatever else went wrong in writing what would
  // have been instructions; the line most likely meant is read again.
  if (!o.merged) {
    NearMiss m = nearmissagain(io, fin, c.assembler.suffix, false, cutshortsaid);
    return drop([&] {
      constexpr std::string_view why =
          "no [EXTENSIONS] line (it must begin the line, in capitals); the file was left as it was";
      if (m.line == 0) return fail({}, why);
      tellnearmiss(p.name, file, m, "is ", why);
      return exitfault;
    });
  }
  if (o.fault == Fault::None) {
    // The old end-of-file mark ends what is read; whatever follows it
    // would be lost with the file's old content.
    int stray = strayafterctrlz(fin, io.in);
    if (stray > 0) {
      char at[64];
      std::snprintf(at, sizeof at, "%llu", static_cast<unsigned long long>(io.in.ctrlz));
      return drop([&] {
        complain(p.name, {file, ": the Ctrl-Z at offset ", at,
                          " ends its text, and more follows it; the file was left as it was"});
        return exitfault;
      });
    }
    if (stray < 0) return drop([&] { return fail({}, reason()); });
  }
  if (o.fault == Fault::None) compareend(cmp);
  switch (cmp.fault) {
    case CompareFault::Open:
      return drop([&] { return infolder(Temp::New, "cannot create the new file", reason()); });
    case CompareFault::Read:
      return drop([&] { return fail({}, std::strerror(cmp.error)); });
    case CompareFault::Write:
      return drop([&] { return fail("cannot write the new file: ", std::strerror(cmp.error)); });
    case CompareFault::None:
      break;
  }
  if (o.fault == Fault::Write)
    return drop([&] { return fail("cannot write the new file: ", std::strerror(o.error)); });
  // A section of this assembler in front of [EXTENSIONS], read again.
  if (NearMiss m = nearmissagain(io, fin, c.assembler.suffix, true, cutshortsaid); m.line > 0)
    tellnearmiss(p.name, file, m, infront);
  // The same text again: the file stays as it is, untouched.
  if (!cmp.differs || c.check)
    return drop([&] {
      if (c.verbose)
        tellrun(p.name, file, !cmp.differs ? Done::UpToDate : Done::WouldUpdate, o);
      return cmp.differs ? exitchange : exitok;
    });

  unsigned long links = filelinks();
  if (!tempkeep(Temp::New)) return drop([&] { return fail({}, reason()); });
  if (!tempflush(Temp::New))
    return drop([&] { return fail("cannot write the new file: ", reason()); });
  if (c.backup) {
    // The old content under a temporary name until the file is replaced:
    // a failure before that leaves the previous backup as it was.
    int linked = backuplink(p.name);
    if (linked < 0)
      return drop([&] { return infolder(Temp::Backup, "cannot make the backup file", reason()); });
    int b;
    if (linked == 0) {
      if (!tempopen(Temp::Backup, p.name, b))
        return drop([&] { return infolder(Temp::Backup, "cannot create the backup file", reason()); });
      if (const char* why = copyall(in, size, b))
        return drop([&] { return fail("cannot write the backup file: ", why); });
      if (!tempkeep(Temp::Backup)) return drop([&] { return fail({}, reason()); });
      if (!tempflush(Temp::Backup))
        return drop([&] { return fail("cannot write the backup file: ", reason()); });
    }
  }
  // The last look before the rename. A program that writes the file without
  // taking the lock between this look and the rename still loses its
  // write: no system call replaces a file only if it is unchanged.
  if (!unchanged())
    return drop([&] {
      complain(p.name, {file, " changed while it was being updated; "
                              "it was left as the other program wrote it"});
      return exitfault;
    });
  if (!tempcommit(Temp::New))
    return drop([&] { return infolder(Temp::New, "cannot put the new file in place", reason()); });
  if (links == 2) {
    complain(p.name, {file, ": updated; its other name (a hard link) keeps the old text"});
  } else if (links > 2) {
    char n[32];
    std::snprintf(n, sizeof n, "%lu", links - 1);
    complain(p.name, {file, ": updated; its ", n, " other names (hard links) keep the old text"});
  }
  if (c.backup && !tempcommit(Temp::Backup))
    return drop([&] {
      return infolder(Temp::Backup, "updated, but its old content could not become the backup", reason());
    });
  closefile(in);
  if (c.verbose) tellrun(p.name, file, Done::Updated, o);
  return exitok;
}
