// What reading and writing share: the size of their buffers, and the kinds
// of failure.
#ifndef TINTLIST_CORE_TEXT_H
#define TINTLIST_CORE_TEXT_H

#include <cstddef>

// The size of each of the two buffers. A build may choose a small one, so
// that short inputs take the paths of lines longer than the buffer; it must
// hold the longest line beginning that the core tests.
#ifndef TINTLIST_BUFSIZE
#define TINTLIST_BUFSIZE (64 * 1024)
#endif
inline constexpr std::size_t bufsize = TINTLIST_BUFSIZE;
static_assert(bufsize >= 64);

// The system's line ends, for text whose line ends the input does not fix
// (no input, or no line end in it): CR LF on Windows, LF elsewhere.
#ifdef _WIN32
inline constexpr bool systemcrlf = true;
#else
inline constexpr bool systemcrlf = false;
#endif

// A failure of a run. After the first one nothing more is read or written.
enum class Fault {
  None,
  Read,      // the input could not be read
  Write,     // the output could not be written
  CutShort,  // a mapped input was cut short by another program while it was read
};

#endif
