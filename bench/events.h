// The events of a merge in a colour file, counted line by line for the
// assembler of each program of the list, and the same file with the
// events of chosen kinds made plain, for the benchmarks.
//
// A merge passes most of a file on as it stands. What costs a program
// more than the bytes do are these events:
//
//   commented   a line of the "[EXTENSIONS]" section written behind a ";":
//               another assembler's ASM= or ASI= entry
//   barelf      a line ending in a line feed without a carriage return in
//               front of it, in a file whose line ends are CR LF: written
//               with CR LF
//   dropped     an old section of this assembler, removed
//   headers     a header behind the one that ends the "[EXTENSIONS]"
//               section that is passed on: it neither begins nor ends a
//               section removed
//   firstbytes  a line of the "[EXTENSIONS]" section that stays as it is
//               though it begins as the lines that do not stay do, with
//               ";", "A" or "a"
//
// The header that ends the "[EXTENSIONS]" section is no header passed; an
// old section it begins is counted as dropped. A bare line feed counts
// only at the end of a plain line: one of two bytes or more that begins
// with none of "[", ";", "A" and "a", where its last byte decides
// nothing. Lines are decided as the programs decide them (entry.h and
// match.h of the core); a Ctrl-Z and a byte-order mark are bytes like any
// other here, as bench/gen writes neither.
//
// Made plain, a line keeps its length and line end and is passed on as it
// stands: its first byte becomes "Z", or for a bare line feed, the byte in
// front of it a carriage return. A program timed on a file and on the
// same file with its events made plain shows in the difference what the
// events cost. The header that ends the "[EXTENSIONS]" section is never
// made plain, so that both files have the same sections.
#ifndef TINTLIST_BENCH_EVENTS_H
#define TINTLIST_BENCH_EVENTS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "programlist.h"
#include "support/served.h"

enum class Event { commented, barelf, dropped, headers, firstbytes };

inline constexpr int nevents = 5;
inline constexpr const char* eventnames[nevents] = {"commented", "barelf", "dropped", "headers",
                                                    "firstbytes"};

// Kinds of events as bits, for a set of them.
constexpr unsigned eventbit(Event e) { return 1u << unsigned(e); }
inline constexpr unsigned allevents = (1u << nevents) - 1;

// The kinds named in `names`, separated by commas ("all" for every kind,
// "-" for none); false when one is no kind.
bool eventsnamed(std::string_view names, unsigned* kinds);

// The kinds in `kinds` as eventsnamed takes them.
std::string eventsname(unsigned kinds);

// The assemblers whose events are counted: those of the programs of the
// build's list, each run without an argument, in the order of the list.
inline constexpr int nassemblers = int(std::size(programlist));
inline const std::string& eventassembler(int a) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const ListedProgram& l : programlist) v.push_back(served(l.profile).front().assembler);
    return v;
  }();
  return names[std::size_t(a)];
}

struct EventCounts {
  std::uint64_t n[nevents] = {};
  std::uint64_t operator[](Event e) const { return n[int(e)]; }
};

// Receives the text in pieces.
using EventSink = void (*)(void* ctx, const char* p, std::size_t n);

class EventCounter {
 public:
  // Passes the text fed to it on to `sink` (when there is one), with the
  // events of the kinds in `plain` of the assembler eventassembler(plainfor)
  // made plain (none when plainfor is -1).
  explicit EventCounter(EventSink sink = nullptr, void* ctx = nullptr, int plainfor = -1,
                        unsigned plain = 0);

  void feed(const char* p, std::size_t n);
  // The end of the text: a last line without a line end.
  void finish();

  // The events of the text for eventassembler(assembler).
  const EventCounts& counts(int assembler) const { return counts_[assembler]; }
  // Those made plain.
  const EventCounts& madeplain() const { return madeplain_; }

 private:
  enum class Part { before, extensions, after };  // where the line stands: the "[EXTENSIONS]" section is the second

  void take();
  void event(int assembler, Event e, unsigned* plainkinds);
  void put(const char* p, std::size_t n);

  EventSink sink_;
  void* ctx_;
  int plainfor_;
  unsigned plain_;
  std::string line_;  // the line in hand, with its line end
  std::string out_;   // what goes on to the sink next
  bool settled_ = false;  // the first line has told the line ends
  bool crlf_ = false;
  Part part_ = Part::before;
  bool dropping_[nassemblers] = {};  // in an old section of the assembler
  std::string patterns_[nassemblers];  // "[" and the assembler's name
  EventCounts counts_[nassemblers];
  EventCounts madeplain_;
};

#endif
