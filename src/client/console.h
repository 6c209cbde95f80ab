// console.h — the few console operations the client and server need beyond
// printf: clearing the screen, one key without echo, one input line, and
// names from outside made harmless for the terminal.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace mirvo {

// Clears the terminal; does nothing when standard output is not a terminal,
// so that logs and pipes stay plain text.
void clear_screen();

// 1 when standard output is a terminal.
int output_is_terminal();

// `c` as a terminal may be given it: a control character (codes 0 to 31
// and 127) becomes '?', any other byte stays.
char printable(char c);

// `text` as it may go to standard output: on a terminal each control
// character becomes '?', so that a name from the other side or from the
// disk cannot retitle the window, clear the screen or break a line; to a
// file or a pipe the bytes stay as they are.
std::string for_console(const char* text);

// Reads one key from the terminal without echo and returns it; EOF when no
// terminal can be read.
int read_key();

// What read_line reports besides a line (1) and the end of input (0).
constexpr int LINE_TOO_LONG = -1;  // more than size - 1 characters
constexpr int LINE_HAS_NUL = -2;   // a zero byte inside the line
constexpr int LINE_INTERRUPTED = -3;  // a caught signal came while standard input was awaited

// Reads one line from `in` into `buffer` (`size` bytes), without its line
// end (a carriage return before it is dropped too). A line is taken whole or
// not at all: one longer than size - 1 characters, or holding a zero byte,
// is read to its end, leaves `buffer` empty and gives LINE_TOO_LONG or
// LINE_HAS_NUL, so that no cut line is ever acted on and the next call
// starts on the next line. Standard input is read straight from its
// descriptor (no stream buffer holds a line back), and a caught signal that
// came before or while it waits (INT_flag or LEAVE_flag set) drops the line
// read so far with LINE_INTERRUPTED; the flags stay as they are. Returns 1
// when a line (possibly a last one without line end) was read, 0 at end of
// input.
int read_line(FILE* in, char* buffer, size_t size);

}  // namespace mirvo
