// Writes the dictionary of the fuzz targets to OUT: the tokens of the file
// IN, which any colour file may hold, then those of each assembler that a
// program of the build serves: its name, the headers of its two sections
// and the comment line of its entries, taken from the profiles.
//
// Usage: fuzz_dict IN OUT
#include <cstdio>
#include <string>
#include <string_view>

#include "programlist.h"
#include "support/served.h"

namespace {

// A token as libFuzzer reads it: in double quotes, with a backslash in
// front of a double quote and of a backslash.
std::string token(std::string_view text) {
  std::string t = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') t += '\\';
    t += c;
  }
  return t + "\"\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_dict IN OUT\n");
    return 1;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  std::string dict;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) dict.append(buf, n);
  std::fclose(in);
  dict += "# Of each assembler that a program serves, from its profile.\n";
  for (const ListedProgram& l : programlist) {
    for (const Served& s : served(l.profile)) {
      const std::string& a = s.assembler;
      dict += token(a) + token("[" + a + "]") + token("[" + a + "CONFIG]") +
              token(";For " + a + " (Quorvel Assembler for " + s.processor + ")");
    }
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out || std::fwrite(dict.data(), 1, dict.size(), out) != dict.size() || std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
