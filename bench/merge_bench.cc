// Benchmarks of the core on an input held in memory, in bytes per second of
// input, from the whole merge down to its parts: reading from the source,
// scanning for line ends, and writing to the sink (which discards).
//
// The input is a generated colour file; TINTLIST_BENCH_SIZE sets its size
// (default 32M; K, M and G suffixes as for gen).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/genini.h"
#include "core/line.h"
#include "core/merge.h"
#include "programlist.h"
#include "support/memio.h"

namespace {

std::uint64_t inputsize() {
  const char* s = std::getenv("TINTLIST_BENCH_SIZE");
  if (!s || !*s) return 32u << 20;
  char* e;
  std::uint64_t n = std::strtoull(s, &e, 10);
  if (*e == 'K' || *e == 'k') n <<= 10;
  if (*e == 'M' || *e == 'm') n <<= 20;
  if (*e == 'G' || *e == 'g') n <<= 30;
  return n;
}

const std::string& input(bool crlf) {
  static std::string lf, dos;
  std::string& s = crlf ? dos : lf;
  if (s.empty()) {
    GenOptions opt;
    opt.size = inputsize();
    opt.crlf = crlf;
    s = generated(opt);
  }
  return s;
}

// Where each line of the LF input starts: linestart[i] to linestart[i+1]
// is line i with its line feed.
const std::vector<std::size_t>& linestarts() {
  static std::vector<std::size_t> v;
  if (v.empty()) {
    const std::string& s = input(false);
    v.push_back(0);
    for (std::size_t i = 0; i < s.size(); i++)
      if (s[i] == '\n') v.push_back(i + 1);
    if (v.back() != s.size()) v.push_back(s.size());
  }
  return v;
}

Io io;  // its buffers are too large for the stack

void counters(benchmark::State& state, const std::string& data) {
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
  std::size_t lines = 0;
  for (char c : data) lines += c == '\n';
  state.counters["bytes/line"] = double(data.size()) / double(lines ? lines : 1);
}

// The whole run of a program in merge mode, on LF or CR LF input, read
// into the core's buffer or looked at where it is (as a mapped file is).
void merge(benchmark::State& state, const ProcessorProfile* p) {
  const std::string& data = input(state.range(0) != 0);
  bool mapped = state.range(1) != 0;
  // The assembler of a run without arguments: for a profile with variants, the default one.
  const char* argv[] = {"prog", nullptr};
  Command c;
  readcommand(*p, 1, argv, c);
  const Assembler a = c.assembler;
  std::size_t written = 0;
  for (auto _ : state) {
    MemIn in{data};
    MemOut out;
    ioinit(io, memsource(in, false, mapped), memsink(out));
    if (run(*p, a, io).status != exitok) state.SkipWithError("the merge failed");
    written = out.written;
  }
  counters(state, data);
  state.counters["out/in"] = double(written) / double(data.size());
}

// Reading and line scanning: every line read and dropped. As for the
// merge, the input is read into the buffer or looked at where it is.
void scan(benchmark::State& state) {
  const std::string& data = input(false);
  for (auto _ : state) {
    MemIn in{data};
    MemOut out;
    ioinit(io, memsource(in, false, state.range(0) != 0), memsink(out));
    while (linenext(io)) linedrop(io);
  }
  counters(state, data);
}
BENCHMARK(scan)->ArgName("mapped")->Arg(0)->Arg(1);

// Reading, line scanning and writing: every line read and copied, the
// merge without its tests and sections.
void copy(benchmark::State& state) {
  const std::string& data = input(false);
  for (auto _ : state) {
    MemIn in{data};
    MemOut out;
    ioinit(io, memsource(in, false, state.range(0) != 0), memsink(out));
    while (linenext(io)) linecopy(io);
    ioflush(io);
  }
  counters(state, data);
}
BENCHMARK(copy)->ArgName("mapped")->Arg(0)->Arg(1);

// Writing alone: the lines of the input put with their line ends, as
// linecopy puts them, from a line index made beforehand.
void writelines(benchmark::State& state) {
  const std::string& data = input(false);
  const std::vector<std::size_t>& ls = linestarts();
  for (auto _ : state) {
    MemIn in{data};
    MemOut out;
    ioinit(io, memsource(in), memsink(out));
    for (std::size_t i = 0; i + 1 < ls.size(); i++) {
      std::size_t b = ls[i], e = ls[i + 1];
      bool lf = data[e - 1] == '\n';
      put(io.out, {data.data() + b, e - b - lf});
      if (lf) puteol(io.out);
    }
    ioflush(io);
  }
  counters(state, data);
}
BENCHMARK(writelines);

// Writing in whole buffers: the copy into lineout and nothing else.
void writeblocks(benchmark::State& state) {
  const std::string& data = input(false);
  for (auto _ : state) {
    MemIn in{data};
    MemOut out;
    ioinit(io, memsource(in), memsink(out));
    for (std::size_t i = 0; i < data.size(); i += bufsize / 2)
      put(io.out, std::string_view(data).substr(i, bufsize / 2));
    ioflush(io);
  }
  counters(state, data);
}
BENCHMARK(writeblocks);

// The floors the parts are measured against.

// The source's reads into linein: one copy of the input.
void sourceread(benchmark::State& state) {
  const std::string& data = input(false);
  for (auto _ : state) {
    MemIn in{data};
    Source src = memsource(in);
    while (src.read(src.ctx, io.in.linein, bufsize) > 0) benchmark::DoNotOptimize(io.in.linein[0]);
  }
  counters(state, data);
}
BENCHMARK(sourceread);

// One memchr pass for the line feeds, one call per line.
void memchrlines(benchmark::State& state) {
  const std::string& data = input(false);
  for (auto _ : state) {
    const char* p = data.data();
    const char* e = p + data.size();
    std::size_t n = 0;
    while (const void* q = std::memchr(p, '\n', std::size_t(e - p))) {
      p = static_cast<const char*>(q) + 1;
      n++;
    }
    benchmark::DoNotOptimize(n);
  }
  counters(state, data);
}
BENCHMARK(memchrlines);

// One memchr pass that finds nothing: what a search of every window for a
// Ctrl-Z of its own would cost, which the scanner's one look spares.
void memchrnone(benchmark::State& state) {
  const std::string& data = input(false);
  for (auto _ : state) {
    for (std::size_t i = 0; i < data.size(); i += bufsize) {
      std::size_t n = data.size() - i < bufsize ? data.size() - i : bufsize;
      benchmark::DoNotOptimize(std::memchr(data.data() + i, '\x1a', n));
    }
  }
  counters(state, data);
}
BENCHMARK(memchrnone);

}  // namespace

// The merge of each program of the list ("merge/m8"), registered first.
int main(int argc, char** argv) {
  for (const ListedProgram& l : programlist)
    benchmark::RegisterBenchmark(("merge/" + std::string(l.folder)).c_str(), merge, &l.profile)
        ->ArgNames({"crlf", "mapped"})
        ->ArgsProduct({{0, 1}, {0, 1}});
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
