// names.h — the one way names from either disk (and any other text that
// may hold them) reach the screen: nothing in them can act on the terminal.
#pragma once

#include <string>
#include <string_view>

#include "base/utf8.h"  // utf8_decode and is_control, which the shell uses beside these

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

}  // namespace mirvo
