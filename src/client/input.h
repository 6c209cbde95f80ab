// input.h — the interpreter's command lines from the console or a batch
// file, taken whole or not at all, and given up when a caught signal comes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace mirvo {

// What read_line reports besides a line (1) and the end of input (0).
constexpr int LINE_TOO_LONG = -1;  // more than size - 1 characters
constexpr int LINE_HAS_NUL = -2;   // a zero byte inside the line
constexpr int LINE_INTERRUPTED = -3;  // a caught signal came while standard input was awaited

// Reads one line from `in` into `buffer` (`size` bytes), without its line
// end (a carriage return before it is dropped too). A line is taken whole or
// not at all: one longer than size - 1 characters, or holding a zero byte,
// is read to its end, leaves `buffer` empty and gives LINE_TOO_LONG or
// LINE_HAS_NUL, so that no cut line is ever acted on and the next call
// starts on the next line; `refused`, when given, then gets the line's first
// size - 1 bytes (zero bytes included), only to show which line it was.
// Standard input is read straight from its
// descriptor (no stream buffer holds a line back), and a caught signal that
// came before or while it waits (INT_flag or LEAVE_flag set) drops the line
// read so far with LINE_INTERRUPTED; the flags stay as they are. From
// standard input a Ctrl-L (form feed) is left out of the line and clears
// the screen once the line is read (clear_screen). Returns 1
// when a line (possibly a last one without line end) was read, 0 at end of
// input.
int read_line(FILE* in, char* buffer, size_t size, std::string* refused = nullptr);

}  // namespace mirvo
