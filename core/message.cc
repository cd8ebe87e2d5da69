#include "core/message.h"

#include "core/platform.h"

std::size_t message(char (&line)[msgsize], std::string_view name,
                    std::initializer_list<std::string_view> parts) {
  std::string_view last = parts.size() > 0 ? *(parts.end() - 1) : std::string_view();
  constexpr std::string_view cut = "...";
  // Room for the line end, and for the last part after the others.
  std::size_t room = msgsize - 1;
  std::size_t lastlen = last.size() < room / 2 ? last.size() : room / 2;
  std::size_t n = 0;
  auto add = [&](std::string_view t, std::size_t limit) {
    for (char c : t) {
      if (n == limit) return false;
      line[n++] = (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    }
    return true;
  };
  std::size_t front = room - lastlen;
  bool whole = add(name, front - cut.size()) && add(": ", front - cut.size());
  for (auto t = parts.begin(); whole && parts.size() > 0 && t != parts.end() - 1; t++)
    whole = add(*t, front - cut.size());
  if (!whole) add(cut, front);
  add(last.substr(0, lastlen), room);
  line[n++] = '\n';
  return n;
}

void complain(std::string_view name, std::initializer_list<std::string_view> parts) {
  char line[msgsize];
  errout({line, message(line, name, parts)});
}
