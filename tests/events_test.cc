// The events of a merge that the benchmarks count in a file, for each of
// the programs' assemblers, and the same file with the events of
// chosen kinds made plain: counted as the programs themselves count what
// they did (-v), on small files of each case and on every shape the
// generator makes, the events of the file made plain gone from the twin.
#include "bench/events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "bench/genini.h"
#include "process.h"
#include "programs.h"

namespace {

// The index of `name` among the assemblers of the events.
int assemblerindex(std::string_view name) {
  for (int a = 0; a < nassemblers; a++)
    if (eventassembler(a) == name) return a;
  ADD_FAILURE() << name << " is no assembler of the events";
  return 0;
}

struct Counted {
  EventCounts counts[nassemblers];
  EventCounts madeplain;
  std::string twin;
};

void tostring(void* ctx, const char* p, std::size_t n) { static_cast<std::string*>(ctx)->append(p, n); }

// The events of `text` fed in pieces of `piece` bytes, and the text with
// the events of `kinds` made plain for `plainfor`.
Counted count(const std::string& text, std::string_view plainfor = "AS74", unsigned kinds = allevents,
              std::size_t piece = 1 << 16) {
  Counted c;
  EventCounter counter(tostring, &c.twin, assemblerindex(plainfor), kinds);
  for (std::size_t i = 0; i < text.size(); i += piece)
    counter.feed(text.data() + i, std::min(piece, text.size() - i));
  counter.finish();
  for (int a = 0; a < nassemblers; a++) c.counts[a] = counter.counts(a);
  c.madeplain = counter.madeplain();
  return c;
}

// Counts in the order of Event: commented, barelf, dropped, headers, firstbytes.
using Five = std::vector<std::uint64_t>;

Five five(const EventCounts& c) { return Five(c.n, c.n + nevents); }

// The assemblers whose counts the cases give.
constexpr const char* wantfor[] = {"AS74", "AS77", "AS10", "ASPIC"};

struct Case {
  const char* what;
  std::string text;
  Five want[std::size(wantfor)];
  std::string twin;  // with every kind made plain for AS74
};

TEST(Events, CountedAsAMergeMeetsThem) {
  const Case cases[] = {
      {"the [EXTENSIONS] section: entries of others commented out, this one's dropped, and lines "
       "that begin as entries do but stay",
       "[EXTENSIONS]\nASM=AS10\nasi=as10\nASM=AS74\n;ASM=AS74\n;For AS74 (x)\nASMX=1\nB=1\n;note\n"
       "Abc=1\nax\nDOC=TEXT\n\nASI=ASPIC7X\n",
       {{4, 0, 0, 0, 3}, {5, 0, 0, 0, 5}, {4, 0, 0, 0, 5}, {5, 0, 0, 0, 5}},
       "[EXTENSIONS]\nZSM=AS10\nZsi=as10\nASM=AS74\n;ASM=AS74\n;For AS74 (x)\nZSMX=1\nB=1\nZnote\n"
       "Zbc=1\nZx\nDOC=TEXT\n\nZSI=ASPIC7X\n"},
      {"old sections: the header that ends [EXTENSIONS] is none passed, a header in a section "
       "that goes ends it or is another that goes",
       "[EXTENSIONS]\n\n[AS74]\nx\n\n[Other]\n[AS74CONFIG]\ny\n[AS74]\n[AS745]\n[AS77]\nz\n"
       "[as74]\n[ASPICCONFIG]\n[ASPIC7X]\n",
       {{0, 0, 3, 4, 0}, {0, 0, 1, 6, 0}, {0, 0, 0, 8, 0}, {0, 0, 1, 6, 0}},
       "[EXTENSIONS]\n\n[AS74]\nx\n\n[Other]\nZAS74CONFIG]\ny\nZAS74]\n[AS745]\nZAS77]\nz\n"
       "Zas74]\nZASPICCONFIG]\nZASPIC7X]\n"},
      {"bare line feeds of a CR LF file at the end of plain lines, but in a section that goes",
       "S=1\r\nT=2\n[EXTENSIONS]\r\nAB=1\nC=2\r\nD=3\n;x\n\nE\n[S]\nT=1\n[AS74]\r\nU=1\n[V]\r\nW=2\n",
       {{0, 4, 1, 0, 2}, {0, 5, 0, 2, 2}, {0, 5, 0, 2, 2}, {0, 5, 0, 2, 2}},
       "S=1\r\nT=\r\n[EXTENSIONS]\r\nZB=1\nC=2\r\nD=\r\nZx\n\nE\n[S]\nT=\r\nZAS74]\r\nU=1\n[V]\r\n"
       "W=\r\n"},
      {"in a file of LF line ends a carriage return is data, and no line feed is bare",
       "[EXTENSIONS]\nC=1\r\nD=2\n[S]\nT=1\n",
       {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
       "[EXTENSIONS]\nC=1\r\nD=2\n[S]\nT=1\n"},
      {"empty lines at the start do not tell the line ends",
       "\n\n[EXTENSIONS]\r\nC=1\n",
       {{0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}},
       "\n\n[EXTENSIONS]\r\nC=\r\n"},
      {"a last line without a line end counts, and nothing before [EXTENSIONS] but bare line "
       "feeds",
       "[AS74]\nASM=AS10\n;x\n[EXTENSIONS]\nASM=AS10",
       {{1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
       "[AS74]\nASM=AS10\n;x\n[EXTENSIONS]\nZSM=AS10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // However the text comes in pieces.
    for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(1) << 16}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      Counted got = count(c.text, "AS74", allevents, piece);
      for (std::size_t w = 0; w < std::size(wantfor); w++)
        EXPECT_EQ(five(got.counts[assemblerindex(wantfor[w])]), c.want[w]) << "for " << wantfor[w];
      EXPECT_EQ(got.twin, c.twin);
      // Every event of AS74 made plain, but the old section whose header
      // ends the [EXTENSIONS] section.
      Five plain = c.want[0];
      if (c.text.find("[EXTENSIONS]\n\n[AS74]") != std::string::npos) plain[int(Event::dropped)]--;
      EXPECT_EQ(five(got.madeplain), plain);
    }
  }
}

TEST(Events, OnlyTheKindsAskedForAreMadePlain) {
  const std::string text =
      "[EXTENSIONS]\r\nASM=AS10\r\n;x\r\nC=1\n[S]\r\n[AS77]\r\nD=1\n[T]\r\nE=2\n";
  struct {
    unsigned kinds;
    const char* plainfor;
    std::string twin;
  } cases[] = {
      {eventbit(Event::commented), "AS77", "[EXTENSIONS]\r\nZSM=AS10\r\n;x\r\nC=1\n[S]\r\n[AS77]\r\nD=1\n[T]\r\nE=2\n"},
      {eventbit(Event::firstbytes), "AS77", "[EXTENSIONS]\r\nASM=AS10\r\nZx\r\nC=1\n[S]\r\n[AS77]\r\nD=1\n[T]\r\nE=2\n"},
      {eventbit(Event::barelf), "AS77", "[EXTENSIONS]\r\nASM=AS10\r\n;x\r\nC=\r\n[S]\r\n[AS77]\r\nD=1\n[T]\r\nE=\r\n"},
      {eventbit(Event::barelf), "AS10", "[EXTENSIONS]\r\nASM=AS10\r\n;x\r\nC=\r\n[S]\r\n[AS77]\r\nD=\r\n[T]\r\nE=\r\n"},
      {eventbit(Event::dropped), "AS77", "[EXTENSIONS]\r\nASM=AS10\r\n;x\r\nC=1\n[S]\r\nZAS77]\r\nD=1\n[T]\r\nE=2\n"},
      {eventbit(Event::headers), "AS77", text},  // [T] ends the section that goes
      {eventbit(Event::headers), "AS10", "[EXTENSIONS]\r\nASM=AS10\r\n;x\r\nC=1\n[S]\r\nZAS77]\r\nD=1\nZT]\r\nE=2\n"},
      {0, "AS77", text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(eventsname(c.kinds) + " for " + c.plainfor);
    EXPECT_EQ(count(text, c.plainfor, c.kinds).twin, c.twin);
  }
  // Counted only: nothing passed on.
  EventCounter counter;
  counter.feed(text.data(), text.size());
  counter.finish();
  EXPECT_EQ(counter.counts(assemblerindex("AS77"))[Event::dropped], 1u);
  EXPECT_EQ(counter.madeplain()[Event::dropped], 0u);
}

TEST(Events, KindsByName) {
  unsigned k = 0;
  EXPECT_TRUE(eventsnamed("all", &k));
  EXPECT_EQ(k, allevents);
  EXPECT_TRUE(eventsnamed("-", &k));
  EXPECT_EQ(k, 0u);
  EXPECT_TRUE(eventsnamed("headers,commented", &k));
  EXPECT_EQ(k, eventbit(Event::headers) | eventbit(Event::commented));
  EXPECT_EQ(eventsname(k), "commented,headers");
  for (int e = 0; e < nevents; e++) {
    EXPECT_TRUE(eventsnamed(eventnames[e], &k));
    EXPECT_EQ(k, eventbit(Event(e)));
    EXPECT_EQ(eventsname(k), eventnames[e]);
  }
  EXPECT_FALSE(eventsnamed("header", &k));
  EXPECT_FALSE(eventsnamed("commented,", &k));
  EXPECT_FALSE(eventsnamed("", &k));
}

// The entries commented out and old sections removed that program `p`
// tells of with -v on `input`.
struct Told {
  std::uint64_t commented = 0, removed = 0;
};

Told told(const Program& p, const std::string& input) {
  Proc r = runwith(p.name, input, {"-v"});
  EXPECT_EQ(r.status, 0) << r.err;
  static const std::regex line(R"(merged \((\d+) entr(y|ies) commented out, (\d+) old sections? removed)");
  std::smatch m;
  Told t;
  if (!std::regex_search(r.err, m, line)) {
    ADD_FAILURE() << "no counts in: " << r.err;
    return t;
  }
  t.commented = std::stoull(m[1]);
  t.removed = std::stoull(m[3]);
  return t;
}

TEST(Events, AsManyAsTheProgramsTellOfOnEveryShape) {
  for (const ShapeName& s : shapes) {
    GenOptions opt;
    opt.shape = s.shape;
    opt.size = 192 << 10;
    const std::string text = generated(opt);
    for (const Program& p : programs) {
      SCOPED_TRACE(std::string(s.name) + ", " + p.name);
      Counted file = count(text, p.assembler, s.events);
      const EventCounts& c = file.counts[assemblerindex(p.assembler)];
      Told t = told(p, text);
      EXPECT_EQ(t.commented, c[Event::commented]);
      EXPECT_EQ(t.removed, c[Event::dropped]);
      // The twin: as long, one byte changed for every event made plain, and
      // of those kinds none left but what cannot be made plain.
      ASSERT_EQ(file.twin.size(), text.size());
      std::uint64_t changed = 0, plain = 0;
      for (std::size_t i = 0; i < text.size(); i++) changed += text[i] != file.twin[i];
      for (int e = 0; e < nevents; e++) plain += file.madeplain.n[e];
      EXPECT_EQ(changed, plain);
      if (s.events != allevents) {
        for (int e = 0; e < nevents; e++)
          if (!(s.events & 1u << e)) {
            EXPECT_EQ(file.madeplain.n[e], 0u) << eventnames[e];
          }
      }
      Counted twin = count(file.twin, p.assembler, 0);
      const EventCounts& left = twin.counts[assemblerindex(p.assembler)];
      Told t2 = told(p, file.twin);
      EXPECT_EQ(t2.commented, left[Event::commented]);
      EXPECT_EQ(t2.removed, left[Event::dropped]);
      for (int e = 0; e < nevents; e++) {
        if (!(s.events & 1u << e) || Event(e) == Event::barelf || Event(e) == Event::headers)
          continue;  // a section made plain may leave a header passed, or a bare LF, in its place
        EXPECT_EQ(left.n[e], c.n[e] - file.madeplain.n[e]) << eventnames[e];
        EXPECT_LE(left.n[e], 1u) << eventnames[e];
      }
    }
  }
}

}  // namespace
