// names.h — the one way names from either disk (and any other text that
// may hold them) reach the screen: nothing in them can act on the terminal.
#pragma once

#include <string>
#include <string_view>

namespace mirvo {

// The part of `text` that fits in `columns` screen columns, ready to draw:
// control characters (C0, DEL, C1) and bytes that are not valid UTF-8
// become "?", as does every non-ASCII character when the terminal's
// character set is not multibyte; the text is cut on a character boundary,
// never inside a character or across a wide character's two columns. Stores
// the columns used in `*used` when given.
std::string screen_text(std::string_view text, int columns, int* used = nullptr);

// The end of `text` that fits in `columns` screen columns, made safe as
// screen_text makes it and starting on a character boundary; `*used` as
// there.
std::string screen_tail(std::string_view text, int columns, int* used = nullptr);

// The UTF-8 character at `at` of `text`: returns its length in bytes and
// stores its code point, or returns 0 when the byte there does not start a
// valid, shortest-form character (or the text ends inside it).
size_t utf8_decode(std::string_view text, size_t at, char32_t* code);

// True for a control character (C0, DEL, C1): never sent raw to a terminal.
bool is_control(char32_t c);

}  // namespace mirvo
