#include "core/journal.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::string_view roles[] = {".new.tmp", ".old.tmp"};

// The part of a journal name in front of ".<program>-": `file`, or when the
// whole name would be too long, its beginning, "~" and the digest of all
// of it in 16 hexadecimal digits.
std::size_t stem(char (&out)[nameroom], std::string_view file, std::size_t rest) {
  std::size_t n = 0;
  if (namelength(file) + rest <= namemax) {
    std::memcpy(out, file.data(), file.size());
    return file.size();
  }
  // FNV-1a, over every byte of the name.
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : file) h = (h ^ c) * 1099511628211ull;
  constexpr std::size_t digest = 1 + 16;
  std::size_t keep = file.size();
  while (keep > 0 && namelength(file.substr(0, keep)) + digest + rest > namemax) {
    keep--;
    // Between characters: back over the continuation bytes.
    while (keep > 0 && (static_cast<unsigned char>(file[keep]) & 0xC0) == 0x80) keep--;
  }
  std::memcpy(out, file.data(), keep);
  n = keep;
  out[n++] = '~';
  for (int shift = 60; shift >= 0; shift -= 4) out[n++] = "0123456789abcdef"[(h >> shift) & 15];
  return n;
}

// The length of what follows the stem: ".<program>-<random><role>".
std::size_t restlength(std::string_view prog, Role role) {
  return 1 + prog.size() + 1 + randomlength + roles[int(role)].size();
}

bool randomchar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

void journalname(char (&out)[nameroom], std::string_view file, std::string_view prog,
                 std::string_view random, Role role) {
  std::size_t n = stem(out, file, restlength(prog, role));
  out[n++] = '.';
  for (std::string_view part : {prog, std::string_view("-"), random.substr(0, randomlength),
                                roles[int(role)]}) {
    std::memcpy(out + n, part.data(), part.size());
    n += part.size();
  }
  out[n] = 0;
}

bool isjournal(std::string_view name, std::string_view file, std::string_view prog, Role role,
               char (&random)[randomlength + 1]) {
  char want[nameroom];
  journalname(want, file, prog, "??????", role);
  std::string_view w = want;
  if (name.size() != w.size()) return false;
  std::size_t at = w.size() - roles[int(role)].size() - randomlength;
  if (name.substr(0, at) != w.substr(0, at) ||
      name.substr(at + randomlength) != w.substr(at + randomlength))
    return false;
  for (std::size_t i = 0; i < randomlength; i++) {
    if (!randomchar(name[at + i])) return false;
    random[i] = name[at + i];
  }
  random[randomlength] = 0;
  return true;
}
