// The layers of the core: every file of core/ stands in one layer of the
// table in core/README.md, and includes no file of a layer above its own;
// within a layer, no two files (a name.h and its name.cc count as one)
// include each other, directly or round about. The table is read from
// core/README.md itself, so that the drawing and the code cannot drift.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The layers, from the top: each the names of its files, as the table
// gives them ("read" for read.h and read.cc, "scan.h" for that file).
using Layers = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The table of `readme`: the rows of the Markdown table whose header is
// "| layer | files |", each its layer and the names in backticks of its
// second column.
Layers layertable(const std::string& readme) {
  Layers layers;
  std::istringstream in(readme);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("| layer | files |")) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    if (!line.starts_with("|")) break;
    if (line.starts_with("|---")) continue;
    std::vector<std::string> cells;
    std::stringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
    if (cells.size() < 2) continue;
    std::string name = cells[0];
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    std::vector<std::string> files;
    const std::string& f = cells[1];
    for (std::size_t at = f.find('`'); at != std::string::npos; at = f.find('`', at)) {
      std::size_t end = f.find('`', at + 1);
      if (end == std::string::npos) break;
      files.push_back(f.substr(at + 1, end - at - 1));
      at = end + 1;
    }
    layers.emplace_back(name, files);
  }
  return layers;
}

// A file of the core and the files of the core it includes.
struct Source {
  std::string name;                   // such as "read.h"
  std::vector<std::string> includes;  // such as "scan.h"
};

// The files of the core that `text` includes: #include "core/NAME" or
// "NAME".
std::vector<std::string> includesof(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("#include \"")) continue;
    std::string name = line.substr(10, line.find('"', 10) - 10);
    if (name.starts_with("core/")) name = name.substr(5);
    if (name.find('/') == std::string::npos) out.push_back(name);
  }
  return out;
}

// What `file` is named by in the table: its own name, or its stem.
std::string unitof(const std::string& file) { return file.substr(0, file.rfind('.')); }

// Everything in `sources` that breaks `layers`: a file placed nowhere or
// twice, a name that places no file, an include of a higher layer, files
// of one layer that include each other.
std::vector<std::string> broken(const Layers& layers, const std::vector<Source>& sources) {
  std::vector<std::string> out;
  std::set<std::string> files;
  for (const Source& s : sources) files.insert(s.name);
  std::map<std::string, std::size_t> layerof;  // file -> layer, 0 the top
  for (std::size_t i = 0; i < layers.size(); i++) {
    for (const std::string& name : layers[i].second) {
      std::vector<std::string> placed;
      if (name.find('.') != std::string::npos) {
        if (files.contains(name)) placed.push_back(name);
      } else {
        for (const char* ext : {".h", ".cc"})
          if (files.contains(name + ext)) placed.push_back(name + ext);
      }
      if (placed.empty()) out.push_back(layers[i].first + ": '" + name + "' names no file of core/");
      for (const std::string& f : placed)
        if (!layerof.emplace(f, i).second) out.push_back(f + ": placed twice");
    }
  }
  for (const std::string& f : files)
    if (!layerof.contains(f)) out.push_back(f + ": in no layer of the table");
  // Within each layer, the includes between its names, which must not
  // come back round.
  std::map<std::string, std::set<std::string>> within;
  for (const Source& s : sources) {
    auto at = layerof.find(s.name);
    if (at == layerof.end()) continue;
    for (const std::string& inc : s.includes) {
      auto to = layerof.find(inc);
      if (to == layerof.end()) {
        out.push_back(s.name + ": includes " + inc + ", which is in no layer");
      } else if (to->second < at->second) {
        out.push_back(s.name + " (" + layers[at->second].first + ") includes " + inc + " (" +
                      layers[to->second].first + "), a layer above it");
      } else if (to->second == at->second && unitof(inc) != unitof(s.name)) {
        within[unitof(s.name)].insert(unitof(inc));
      }
    }
  }
  // A name that reaches itself through the includes of its layer.
  for (const auto& [start, next] : within) {
    std::set<std::string> seen;
    std::vector<std::string> todo(next.begin(), next.end());
    while (!todo.empty()) {
      std::string u = todo.back();
      todo.pop_back();
      if (u == start) {
        out.push_back(start + ": its layer's includes lead back to it");
        break;
      }
      if (!seen.insert(u).second) continue;
      if (auto n = within.find(u); n != within.end()) todo.insert(todo.end(), n->second.begin(), n->second.end());
    }
  }
  return out;
}

std::string contents(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(Layers, TheCheckFindsWhatBreaksTheTable) {
  const std::string readme =
      "| layer | files | what |\n|---|---|---|\n"
      "| top | `a`, `b.h` | x |\n| low | `c`, `d`, `e.h` (`gone`) | y |\n\ntext\n";
  const Layers layers = layertable(readme);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[1].second, (std::vector<std::string>{"c", "d", "e.h", "gone"}));
  const std::vector<Source> sources = {
      {"a.h", {"c.h"}}, {"a.cc", {"a.h", "b.h"}}, {"b.h", {}},
      {"c.h", {"a.h"}},  // a layer above
      {"c.cc", {"d.h"}}, {"d.h", {"e.h"}}, {"e.h", {"c.h"}},  // round within the layer
      {"f.h", {}},                                               // in no layer
  };
  EXPECT_EQ(broken(layers, sources),
            (std::vector<std::string>{
                "low: 'gone' names no file of core/", "f.h: in no layer of the table",
                "c.h (low) includes a.h (top), a layer above it", "c: its layer's includes lead back to it",
                "d: its layer's includes lead back to it", "e: its layer's includes lead back to it"}));
}

TEST(Layers, TheCoreIsAsDrawn) {
  const fs::path core = fs::path(TINTLIST_SOURCE) / "core";
  const Layers layers = layertable(contents(core / "README.md"));
  ASSERT_GE(layers.size(), 5u) << "core/README.md has no table of layers";
  std::vector<Source> sources;
  for (const fs::directory_entry& e : fs::directory_iterator(core))
    if (e.path().extension() == ".h" || e.path().extension() == ".cc")
      sources.push_back({e.path().filename().string(), includesof(contents(e.path()))});
  std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.name < b.name; });
  std::string all;
  for (const std::string& b : broken(layers, sources)) all += "  " + b + "\n";
  EXPECT_EQ(all, "") << "The includes of core/ break the table of core/README.md:\n" << all;
}

}  // namespace
