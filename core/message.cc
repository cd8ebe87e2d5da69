#include "core/message.h"

#include <charconv>
#include <span>

#include "core/letters.h"
#include "core/platform.h"

std::size_t message(char (&line)[msgsize], std::string_view name,
                    std::span<const std::string_view> parts) {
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
  // The parts in front of the last: their length, and the longest of them.
  std::span<const std::string_view> body(parts.begin(), parts.size() > 0 ? parts.size() - 1 : 0);
  std::size_t total = name.size() + 2;
  const std::string_view* longest = nullptr;
  for (const std::string_view& t : body) {
    total += t.size();
    if (!longest || t.size() > longest->size()) longest = &t;
  }
  // What does not fit is cut from the end of the longest part (a name, as
  // a rule), marked "...", so that the words and the ": " around it stay;
  // only when that is not enough is the line cut where the room ends.
  std::size_t over = total > front ? total - front + cut.size() : 0;
  bool one = over > 0 && longest && longest->size() >= over;
  std::size_t limit = over > 0 && !one ? front - cut.size() : front;
  bool whole = add(name, limit) && add(": ", limit);
  for (const std::string_view& t : body) {
    if (!whole) break;
    if (one && &t == longest) {
      // Cut between characters: a name in UTF-8 stays readable.
      std::size_t keep = charsfit(t, t.size() - over);
      whole = add(t.substr(0, keep), limit) && add(cut, limit);
    }
    else
      whole = add(t, limit);
  }
  if (!whole) add(cut, front);
  add(last.substr(0, lastlen), room);
  line[n++] = '\n';
  return n;
}

std::string_view decimal(char (&buf)[24], std::uint64_t n) {
  return {buf, std::size_t(std::to_chars(buf, buf + sizeof buf, n).ptr - buf)};
}

void complain(std::string_view name, std::span<const std::string_view> parts) {
  char line[msgsize];
  errout({line, message(line, name, parts)});
}
