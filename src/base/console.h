// console.h — the few console operations every floor may need beyond
// printf: clearing the screen, one key without echo, and names from outside
// made harmless for the terminal.
#pragma once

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

}  // namespace mirvo
