/*
 * Writes a script to a descriptor part by part, and checks incoming bytes against one in the same
 * way. Matcher keeps its place as part, repetition and offset between calls of take, so the pieces
 * may be cut anywhere; after the first difference it ignores the rest.
 */
#include "stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

std::uint64_t length(const Script& s) {
  std::uint64_t n = 0;
  for (const Part& p : s) n += p.text.size() * p.times;
  return n;
}

static bool writeall(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t w = write(fd, s.data(), s.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    s.remove_prefix(std::size_t(w));
  }
  return true;
}

bool writescript(int fd, const Script& s) {
  constexpr std::size_t block = 1 << 18;
  for (const Part& p : s) {
    if (p.text.empty() || p.times == 0) continue;
    // Short texts go out many at a time.
    std::uint64_t per = std::max<std::uint64_t>(1, block / p.text.size());
    // A 10-byte text repeated 30000 times gives per = 26214, written once in full; the 3786
    // repetitions left go out as a prefix of many.
    per = std::min(per, p.times);
    std::string many;
    for (std::uint64_t i = 0; i < per; i++) many += p.text;
    std::uint64_t left = p.times;
    for (; left >= per; left -= per)
      if (!writeall(fd, many)) return false;
    if (!writeall(fd, std::string_view(many).substr(0, left * p.text.size()))) return false;
  }
  return true;
}

// Leaves part_ at the next part that still owes bytes, or at the script's end.
void Matcher::skipempty() {
  while (part_ < script_.size() &&
         (rep_ == script_[part_].times || script_[part_].text.empty())) {
    part_++;
    rep_ = 0;
    offset_ = 0;
  }
}

void Matcher::take(std::string_view piece) {
  while (!piece.empty() && !failed_) {
    skipempty();
    if (part_ == script_.size()) {
      failed_ = true;
      got_ = piece.substr(0, 40);
      return;
    }
    std::string_view want = std::string_view(script_[part_].text).substr(offset_);
    std::size_t n = std::min(want.size(), piece.size());
    if (std::memcmp(want.data(), piece.data(), n) != 0) {
      // The two differ within n bytes, so the scan stops before the end of either.
      std::size_t at = 0;
      while (want[at] == piece[at]) at++;
      failed_ = true;
      seen_ += at;
      want_ = want.substr(at, 40);
      got_ = piece.substr(at, 40);
      return;
    }
    seen_ += n;
    piece.remove_prefix(n);
    offset_ += n;
    if (offset_ == script_[part_].text.size()) {
      offset_ = 0;
      rep_++;
    }
  }
  // A script that ends with this piece, or in empty parts after it, must count as complete for
  // matched().
  skipempty();
}

std::string Matcher::report() const {
  if (!failed_) return matched() ? "matched" : "ended after " + std::to_string(seen_) + " bytes";
  return "at byte " + std::to_string(seen_) + ": expected " + shown(want_) + ", got " +
         shown(got_);
}
