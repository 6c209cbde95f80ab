// viewer.h — the console text viewer that pages listings and the help text.
#pragma once

namespace mirvo {

// Shows `text` on the console. With `listing` nonzero the text is a
// directory or drive listing: its names are shortened to a column that fits
// the page width. Pages of page_length - 2 rows end with a prompt (Return:
// one more row, q: stop, any other key: next page); a page length of 0 or
// less never prompts. On a terminal every control character but the line
// ends is shown as '?'. When standard output is not a terminal the whole
// text is written unchanged, followed by a line end.
void view(const char* text, int listing);

}  // namespace mirvo
