/*
 * The callbacks get the caller's MemIn or MemOut as their context, so that object must outlive the
 * Source or Sink made from it. Position and counters stay in it between calls, where a test can
 * look at them afterwards.
 */
#include "support/memio.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

static long memread(void* ctx, char* buf, std::size_t n) {
  MemIn& in = *static_cast<MemIn*>(ctx);
  if (in.pos >= in.failat) {
    errno = EIO;
    return -1;
  }
  n = std::min(n, in.data.size() - in.pos);
  if (in.chunk > 0) n = std::min(n, in.chunk);
  // Bytes in front of `failat` are still handed out: ten bytes with `failat` 6 and `chunk` 4 read
  // as 4, then 2, then EIO.
  if (in.failat != MemIn::npos) n = std::min(n, in.failat - in.pos);
  std::memcpy(buf, in.data.data() + in.pos, n);
  in.pos += n;
  return long(n);
}

static const char* memmap(void* ctx, std::uint64_t off, std::size_t want, std::size_t* len,
                          bool* last) {
  MemIn& in = *static_cast<MemIn*>(ctx);
  std::size_t size = std::min(in.data.size(), in.failat);
  // Another program cut the file short after the first look.
  if (in.looked) size = std::min(size, in.cutat);
  in.looked = true;
  if (off > size) off = size;
  *len = std::min<std::uint64_t>(want, size - off);
  // A window that reaches `failat` fails as a whole: of ten bytes with `failat` 6, a look at 4
  // from the start succeeds and one at 8 gives EIO.
  if (off + *len == in.failat && in.failat < in.data.size()) {
    errno = EIO;
    return nullptr;
  }
  *last = off + *len == size;
  in.pos = std::size_t(off + *len);
  return in.data.data() + off;
}

static long memwrite(void* ctx, const char* buf, std::size_t n) {
  MemOut& out = *static_cast<MemOut*>(ctx);
  // Counted before the check, so failed calls are in `writes` too.
  out.writes++;
  if (out.written >= out.failat) {
    errno = ENOSPC;
    return -1;
  }
  if (out.failat != MemIn::npos) n = std::min(n, out.failat - out.written);
  if (out.chunk != 0) n = std::min(n, out.chunk);
  if (out.text) out.text->append(buf, n);
  out.written += n;
  out.largest = std::max(out.largest, n);
  return long(n);
}

Source memsource(MemIn& in, bool terminal, bool mapped) {
  return {memread, mapped ? memmap : nullptr, &in, terminal};
}
// Writes the pieces in order, as one call.
static long memwritev(void* ctx, const Piece* pieces, int n) {
  MemOut& out = *static_cast<MemOut*>(ctx);
  out.writes++;
  if (out.written >= out.failat) {
    errno = ENOSPC;
    return -1;
  }
  std::size_t total = 0;
  for (int i = 0; i < n; i++) {
    std::size_t k = pieces[i].size;
    if (out.failat != MemIn::npos) k = std::min(k, out.failat - out.written);
    // `chunk` limits the whole call, not each piece: pieces of 3 and 5 with a `chunk` of 4 give 3
    // and 1.
    if (out.chunk != 0) k = std::min(k, out.chunk - total);
    if (out.text) out.text->append(pieces[i].data, k);
    out.written += k;
    total += k;
    // Going on behind a piece cut short would leave a gap in the output.
    if (k < pieces[i].size) break;
  }
  out.largest = std::max(out.largest, total);
  return long(total);
}

Sink memsink(MemOut& out) { return {memwrite, &out, out.pieces ? memwritev : nullptr}; }
