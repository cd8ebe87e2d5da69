#include "core/inplace.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/compare.h"
#include "core/diff.h"
#include "core/journal.h"
#include "core/merge.h"
#include "core/message.h"
#include "core/removal.h"
#include "core/report.h"
#include "core/texts.h"
#include "core/unmerge.h"

namespace {


// One update: the file, and what its messages and names are made of.
struct Job {
  const ProcessorProfile& p;
  const Command& c;
  std::string_view file;  // the name given
  Updated& u;
  char bak[4096 + 8];     // the name given with ".bak" behind it, as messages name it
  Writer* shown = nullptr;  // where --diff shows the change

  int fail(std::initializer_list<std::string_view> parts) const {
    complain(p.name, parts);
    return exitfault;
  }
  // "FILE: what: the system's reason"
  int failed(std::string_view what) const {
    if (what.empty()) return fail({file, ": ", failreason()});
    return fail({file, ": ", what, ": ", failreason()});
  }
  // "FILE: what in folder F: the system's reason"
  int infolder(std::string_view what, const Place& at) const {
    return fail({file, ": ", what, msg::inthefolder, at.shown, ": ", failreason()});
  }
};

// A name in the folder of `at`, as messages name it.
std::string shownpath(const Place& at, std::string_view name) {
  std::string_view folder = at.shown;
  if (folder == ".") return std::string(name);
  // A folder named with backslashes alone (a final path on Windows) gets one.
  bool back = folder.find('\\') != std::string_view::npos && folder.find('/') == std::string_view::npos;
  std::string s(folder);
  if (!s.ends_with('/') && !s.ends_with('\\')) s += back ? '\\' : '/';
  return s += name;
}

// Opens and locks the file, until its name under the lock still leads to
// the file locked: a program that held the lock before may have renamed a
// new file over it. --check shares the lock with other checks. Returns
// exitok, or the status of the failure it reported.
// With `missing`, a name with no file behind it is no failure: u.missing
// is set, and nothing is locked.
int openlocked(const Job& j, const char* name, bool missing = false) {
  Updated& u = j.u;
  bool told = false;
  for (int tries = 0; tries < 1000; tries++) {
    int opened = missing ? openoutput(u, name) : openfile(u, name);
    if (opened < 0) return j.failed({});
    if (opened == 0) continue;  // a link again, since it was followed
    if (u.missing) return exitok;
    int locked = lockfile(u, j.c.check, 1000);
    if (locked == 0 && !told) {
      complain(j.p.name, {msg::waitingforlock, j.file});
      told = true;
    }
    if (locked == 0) locked = lockfile(u, j.c.check, -1);
    if (locked < 0) return j.failed(msg::cannotlock);
    FileState now;
    if (namedstate(u, now) && samefile(now, u.start)) {
      if (!readstate(u, u.start)) return j.failed({});
      return exitok;
    }
    // The name leads elsewhere now, or the attributes cannot be read: the
    // open file tells which.
    if (!readstate(u, now)) return j.failed({});
    closefile(u);
  }
  return j.fail({j.file, msg::replacedagain});
}

// The names of the journal files of one role in a folder, for FILE and
// this program; the folder's other names are passed over as they are
// listed, so that a folder of many files costs no copy of each name.
struct Names {
  std::string_view file, prog;
  Role role;
  std::vector<std::string> all;
};

void collect(void* ctx, const char* name) {
  Names& n = *static_cast<Names*>(ctx);
  char random[randomlength + 1];
  if (isjournal(name, n.file, n.prog, n.role, random)) n.all.push_back(name);
}

// The journal of a run that was stopped, read under the lock. Its new
// text goes; its old text goes too while the file is still what it was
// (the new text not yet in place), and else becomes FILE.bak: that run had
// replaced the file, and this finishes its work. With --check nothing is
// changed, and what was found is told. Returns exitok, or the status of
// the failure it reported.
int readjournal(const Job& j) {
  const Updated& u = j.u;
  std::string_view prog = j.p.name;
  int status = exitok;
  auto found = [&](const std::string& name, bool tobackup) {
    if (tobackup)
      complain(prog, {j.file, msg::foundleft, name, msg::foundoldtext, j.bak});
    else
      complain(prog, {j.file, msg::foundleft, name, msg::foundtemporary});
  };
  auto removed = [&](Role role, const std::string& name) {
    if (journalremove(u, role, name.c_str()))
      complain(prog, {j.file, msg::removedleft,
                      shownpath(role == Role::New ? u.file : u.given, name), msg::removedtemporary});
  };
  Names olds{u.given.name, prog, Role::Old, {}}, news{u.file.name, prog, Role::New, {}};
  listjournal(u, Role::Old, collect, &olds);
  listjournal(u, Role::New, collect, &news);
  char random[randomlength + 1];
  for (const std::string& name : olds.all) {
    FileState s, partner;
    if (!journalstate(u, Role::Old, name.c_str(), s) || !s.regular) continue;
    // Its random part, which names the new text of the same run.
    isjournal(name, u.given.name, prog, Role::Old, random);
    char fresh[nameroom];
    journalname(fresh, u.file.name, prog, random, Role::New);
    bool replaced = !(journalstate(u, Role::New, fresh, partner) && partner.regular) &&
                    !samefile(s, u.start);
    std::string shown = shownpath(u.given, name);
    if (j.c.check) {
      found(shown, replaced);
    } else if (!replaced) {
      removed(Role::Old, name);
    } else if (journalbackup(u, Role::Old, name.c_str())) {
      complain(prog, {j.file, msg::stoppedhadupdated, shown,
                      msg::became, j.bak});
    } else {
      status = j.fail({j.file, msg::cannotmakeold, shown, msg::oldtextofstopped,
                       j.bak, ": ", failreason()});
    }
  }
  for (const std::string& name : news.all) {
    FileState s;
    if (!journalstate(u, Role::New, name.c_str(), s) || !s.regular) continue;
    if (j.c.check)
      found(shownpath(u.file, name), false);
    else
      removed(Role::New, name);
  }
  return status;
}

// The new file, made when the merged text first differs from the file's:
// the two journal files of the run get their names, with one random part.
// It is written as standard output is, by a thread behind the run once
// its beginning has gone out, through `out`.
struct Opener {
  Updated& u;
  std::string_view prog;
  FdOut& out;
};

bool opennew(void* ctx, Sink& to, int& tofd) {
  Opener& o = *static_cast<Opener*>(ctx);
  Updated& u = o.u;
  for (int tries = 0; tries < 100; tries++) {
    char random[randomlength + 1];
    randomname(random, randomlength);
    random[randomlength] = 0;
    journalname(u.fresh.name, u.file.name, o.prog, random, Role::New);
    journalname(u.old.name, u.given.name, o.prog, random, Role::Old);
    if (tempopen(u, Role::New)) {
      to = fdsink(o.out, u.fresh.fd);
      tofd = u.fresh.fd;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Whether the file is still what was read at the start: the same file,
// size, times of its last write and change, owner, group, mode and
// extended attributes.
bool unchanged(const FileState& a, const FileState& b) {
  return samefile(a, b) && a.size == b.size && a.modified[0] == b.modified[0] &&
         a.modified[1] == b.modified[1] && a.changed[0] == b.changed[0] &&
         a.changed[1] == b.changed[1] && a.owner == b.owner && a.group == b.group &&
         a.mode == b.mode && a.attributes == b.attributes;
}

// The old text under its journal name, for the backup: a second name of
// the file where the system can make one, else a copy. Returns exitok or
// the status of the failure it reported.
int keepold(const Job& j) {
  Updated& u = j.u;
  // What can be known before the file is replaced is known now: a backup
  // that fails only after it would keep the old text in the journal alone.
  if (!backupplace(u))
    return j.fail({j.file, msg::cannotmakebackupfile, j.bak, ": ", failreason()});
  char bak[nameroom + 4];
  bakname(u, bak);
  if (FileState b; journalstate(u, Role::Old, bak, b) && samefile(b, u.start))
    return j.fail({j.file, msg::cannotmakebackupfile, j.bak, ": ", msg::backupisfile});
  // The new name changes the file's change time, and with it the trace of
  // a change made meanwhile: whether the file is still as it was is known
  // now, just before.
  FileState before;
  const bool same = readstate(u, before) && unchanged(before, u.start);
  int linked = templink(u);
  if (linked < 0) return j.infolder(msg::cannotmakebackup, u.given);
  if (linked > 0) {
    // The change time after the new name is taken as the one read at the
    // start only when the file was unchanged just before, and all else is
    // as it was then, so that a change made meanwhile is still seen.
    if (FileState now; same && readstate(u, now)) {
      FileState was = now;
      was.changed[0] = u.start.changed[0];
      was.changed[1] = u.start.changed[1];
      if (unchanged(was, u.start)) {
        u.start.changed[0] = now.changed[0];
        u.start.changed[1] = now.changed[1];
      }
    }
    return exitok;
  }
  if (!tempopen(u, Role::Old)) return j.infolder(msg::cannotcreatebackup, u.given);
  if (!copyfrom(u.fd, 0, u.old.fd, u.start.size)) {
    return j.fail({j.file, msg::cannotwritebackupfile,
                   errno == EIO ? msg::cutshort : failreason()});
  }
  std::uint64_t digest;
  if (!tempattributes(u, Role::Old, digest)) return j.failed({});
  if (!tempflush(u, Role::Old)) return j.failed(msg::cannotwritebackup);
  return exitok;
}

// The comparison with the file failed: the new file could not be made or
// written, or the file read. Returns the status of the failure told.
int comparefailed(const Job& j, const Compare& cmp) {
  switch (cmp.fault) {
    case CompareFault::Open:
      return j.infolder(msg::cannotcreatenew, j.u.file);
    case CompareFault::Read:
      return j.fail({j.file, ": ", cmp.error == EIO ? msg::cutshort : std::strerror(cmp.error)});
    case CompareFault::Write:
    case CompareFault::None:
      break;
  }
  return j.fail({j.file, msg::cannotwritenewfile, std::strerror(cmp.error)});
}

// The new text is written and the same as nothing: it replaces the file,
// and with -b the old text becomes FILE.bak. Returns the exit status.
int replace(const Job& j) {
  Updated& u = j.u;
  std::uint64_t digest;
  if (!tempattributes(u, Role::New, digest)) return j.failed({});
  if (!tempflush(u, Role::New)) return j.failed(msg::cannotwritenew);
  if (j.c.backup)
    if (int status = keepold(j); status != exitok) return status;
  // The last look before the rename. A program that writes the file without
  // taking the lock between this look and the rename still loses its
  // write: no system call replaces a file only if it is unchanged.
  FileState now;
  if (!namedstate(u, now) || !unchanged(now, u.start) || digest != u.start.attributes) {
    // Attributes that cannot be read are no other program's change.
    if (!readstate(u, now)) return j.failed({});
    return j.fail({j.file, msg::changedwhileupdated});
  }
  if (!tempcommit(u, Role::New)) return j.infolder(msg::cannotputnew, u.file);
  int status = exitok;
  if (j.c.backup && !tempcommit(u, Role::Old)) {
    std::string kept = shownpath(u.given, u.old.name);
    status = j.fail({j.file, msg::updatedbutold, j.bak,
                     msg::keptas, kept, ": ", failreason()});
  }
  if (u.start.links == 2) {
    complain(j.p.name, {j.file, msg::updatedonelink});
  } else if (u.start.links > 2) {
    char n[24];
    complain(j.p.name, {j.file, msg::updatedlinks, decimal(n, u.start.links - 1),
                        msg::otherlinkskeep});
  }
  return status;
}

// Reads the file again at an offset, for a removal's look ahead.
long readagain(void* ctx, char* buf, std::size_t n, std::uint64_t off) {
  return readat(*static_cast<const int*>(ctx), buf, n, off);
}

// The run on the open file, and what follows from it. Returns the exit
// status.
int update(const Job& j, Io& io) {
  Updated& u = j.u;
  FdOut out{};
  Opener opener{u, j.p.name, out};
  Compare cmp;
  Diff diff;
  // With --check the output is only compared: no new file is ever made.
  compareinit(cmp, u.fd, u.start.size, &io.in, j.c.check ? nullptr : opennew, &opener);
  if (j.c.diff) diffinit(diff, u.fd, 0, u.start.size, &io.in, j.shown, j.file);
  FdIn fin;
  Source src = fdsource(fin, u.fd);
  src.terminal = false;
  ioinit(io, src, j.c.diff ? diffsink(diff) : comparesink(cmp));
  const Ahead ahead{readagain, &u.fd};
  Removal removal;
  Outcome o = j.c.remove ? unmerge(j.c.assembler, io, &ahead, removal) : run(j.p, j.c.assembler, io);
  AfterRun after = afterrun(io, fin, o);
  if (o.fault == Fault::CutShort) return j.fail({j.file, ": ", msg::cutshort});
  if (o.fault == Fault::Read) return j.fail({j.file, ": ", std::strerror(o.error)});
  char at[24];
  // Nothing to merge into, whatever else went wrong in writing what would
  // have been instructions; the line most likely meant is named, and the
  // Ctrl-Z whose text behind it may hold the [EXTENSIONS] line.
  if (!o.merged) {
    constexpr std::string_view why =
        msg::noextensionsleft;
    if (after.stray > 0)
      return j.fail({j.file, msg::noextensionsbeforectrlz,
                     decimal(at, after.ctrlz),
                     msg::whichendstext});
    if (o.infront.meant.line == 0) return j.fail({j.file, ": ", why});
    tellline(j.p.name, j.file, o.infront.meant, msg::thenis, why);
    return exitfault;
  }
  // The old end-of-file mark ends what is read; whatever follows it would
  // be lost with the file's old content.
  if (after.stray > 0)
    return j.fail({j.file, msg::ctrlzinfile, decimal(at, after.ctrlz),
                   msg::endstextmore});
  if (after.stray < 0) return j.failed({});
  // A removal changes the file only where it takes something out.
  const bool removes = !j.c.remove || removal.any();
  if (o.fault == Fault::None && j.c.diff && !diffend(diff, removes))
    return j.fail({j.file, ": ", diff.fault == DiffFault::Read ? "" : msg::cannotholddiff,
                   diff.fault == DiffFault::Read && diff.error == EIO ? msg::cutshort : std::strerror(diff.error)});
  if (o.fault == Fault::None && !j.c.diff) compareend(cmp);
  if (cmp.fault != CompareFault::None) return comparefailed(j, cmp);
  // The new file's writes behind the run, told by the settle at the
  // flush; each failure of the comparing sink itself has its fault, told
  // above.
  if (o.fault == Fault::Write)
    return j.fail({j.file, msg::cannotwritenewfile, std::strerror(o.error)});
  tellinfront(j.p.name, j.file, o.infront);
  if (j.c.remove) tellunowned(j.p.name, j.file, removal);
  auto tell = [&](RunResult done) {
    if (!j.c.verbose) return;
    if (j.c.remove)
      tellremoval(j.p.name, j.file, done, removal);
    else
      sayresult(j.p.name, j.file, done, o);
  };
  // The same text again: the file stays as it is, untouched.
  const bool differs = j.c.remove ? removes : j.c.diff ? diff.differs : cmp.differs;
  if (!differs || j.c.check) {
    tell(!differs ? RunResult::UpToDate : RunResult::WouldUpdate);
    return differs ? exitchange : exitok;
  }
  int status = replace(j);
  if (status == exitok) tell(RunResult::Updated);
  return status;
}

// The steps of an update that -o's file takes: no backup, nothing told.
const Command plain{};

bool outputnew(void* ctx, Sink& to, int& tofd) {
  Output& out = *static_cast<Output*>(ctx);
  Opener opener{out.u, out.p->name, out.fdout};
  return opennew(&opener, to, tofd);
}

}  // namespace

int outputopen(const ProcessorProfile& p, const char* name, Output& out, Sink& to) {
  out.p = &p;
  out.name = name;
  Updated& u = out.u;
  Job j{p, plain, name, u, {}};
  if (j.file.empty()) return j.fail({msg::filenameempty});
  bool isinput = false;
  if (const char* what = whatisit(name, isinput))
    return j.fail({j.file, msg::itis, what, msg::onlyregularoutput});
  closefile(u);
  u.missing = false;
  int status = openlocked(j, name, true);
  if (status != exitok) return status;
  if (u.missing) {
    // A new file, made at once: there is nothing to compare with.
    Opener opener{u, p.name, out.fdout};
    int fd;
    if (!opennew(&opener, to, fd)) return j.infolder(msg::cannotcreatenew, u.file);
    return exitok;
  }
  if (samefile(0, u.fd))
    return j.fail({j.file, msg::outputisstdin});
  if ((status = readjournal(j)) != exitok) return status;
  if (!readstate(u, u.start)) return j.failed({});
  // Left untouched when the output is its very text.
  compareinit(out.cmp, u.fd, u.start.size, nullptr, outputnew, &out);
  to = comparesink(out.cmp);
  return exitok;
}

bool outputis(const Output& out, const char* file) {
  return !out.u.missing && out.u.fd >= 0 && samefile(file, out.u.fd);
}

int outputclose(Output& out, bool keep) {
  Updated& u = out.u;
  Job j{*out.p, plain, out.name, u, {}};
  int status = exitok;
  if (!keep) {
    // FILE stays as it was.
  } else if (u.missing) {
    if (!tempflush(u, Role::New))
      status = j.failed(msg::cannotwritenew);
    else if (!tempcommit(u, Role::New))
      status = errno == EEXIST ? j.fail({j.file, msg::outputmade})
                               : j.infolder(msg::cannotputnew, u.file);
  } else {
    compareend(out.cmp);
    if (out.cmp.fault != CompareFault::None)
      status = comparefailed(j, out.cmp);
    else if (out.cmp.differs)
      status = replace(j);
  }
  closefile(u);
  return status;
}

int inplace(const ProcessorProfile& p, const Command& c, const char* name, Io& io, Updated& u,
            Writer* shown) {
  Job j{p, c, name, u, {}, shown};
  if (j.file.empty()) return j.fail({msg::filenameempty});
  bool isinput = false;
  if (const char* what = whatisit(name, isinput))
    return j.fail({j.file, msg::itis, what, msg::onlyregularfile,
                   isinput ? msg::isstandardinput : ""});
  std::snprintf(j.bak, sizeof j.bak, "%.4096s%s", name, baksuffix);
  closefile(u);
  int status = openlocked(j, name);
  if (status == exitok) status = readjournal(j);
  // A journal file removed may have been a name of the file itself.
  if (status == exitok && !readstate(u, u.start)) status = j.failed({});
  if (status == exitok) status = update(j, io);
  closefile(u);
  return status;
}
