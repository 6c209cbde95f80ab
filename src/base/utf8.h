// utf8.h — reading UTF-8 one character at a time, and telling the control
// characters that must never reach a terminal raw.
#pragma once

#include <cstddef>
#include <string_view>

namespace mirvo {

// The UTF-8 character at `at` of `text`: returns its length in bytes and
// stores its code point, or returns 0 when the byte there does not start a
// valid, shortest-form character (or the text ends inside it).
size_t utf8_decode(std::string_view text, size_t at, char32_t* code);

// True for a control character (C0, DEL, C1): never sent raw to a terminal.
bool is_control(char32_t c);

}  // namespace mirvo
