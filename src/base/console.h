// console.h — the few console operations every floor may need beyond
// printf: clearing the screen, one key without echo, and names from outside
// made harmless for the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirvo {

// Clears the terminal; does nothing when standard output is not a terminal,
// so that logs and pipes stay plain text.
void clear_screen();

// 1 when standard output is a terminal.
int output_is_terminal();

// `c` as a terminal may be given it: a control character (codes 0 to 31
// and 127) becomes '?', any other byte stays.
char printable(char c);

// `text` with each control character made a '?': C0 and DEL, a C1 control
// written in UTF-8 (U+0080 to U+009F, two bytes, one '?'), and a byte 0x80
// to 0x9F that is not part of a UTF-8 character (an 8-bit terminal takes
// 0x9B as the start of a control sequence). Every other byte stays, so
// names in UTF-8 or in an 8-bit character set keep their letters.
std::string console_text(std::string_view text);

// `text` as it may go to standard output: on a terminal console_text(text), so that a name from the other side or from the
// disk cannot retitle the window, clear the screen or break a line; to a
// file or a pipe the bytes stay as they are.
std::string for_console(const char* text);

// Writes `line` and a line end to standard output in one piece and flushes
// it, so that the message stands before whatever the program does next.
void say_line(const std::string& line);

// `value` in lower-case hexadecimal, without a prefix ("378" for 0x378).
std::string hex(uint32_t value);

// Reads one key from the terminal without echo and returns it; EOF when no
// terminal can be read.
int read_key();

}  // namespace mirvo
