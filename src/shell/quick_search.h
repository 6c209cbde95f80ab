// quick_search.h — finding an entry by typing the start of its name. While
// a search is on, its text shows in the searched panel's footer, printable
// keys and Backspace edit it, Escape ends it, and any other key ends it and
// then acts as usual.
#pragma once

#include "shell/panels.h"

namespace mirvo {

// Takes `key` when it belongs to a search and returns true: while one is
// on, a printable character (the cursor goes to the first entry whose name
// starts with the longer text; a character no name goes on with is not
// taken), Backspace (the last character goes) and Escape (the search
// ends); at any time Alt+character (Escape with a printable character right
// behind it), which starts a search with that character or goes on with
// one. Any other key ends a search that is on and is left to the caller
// (false), as is Escape while none is on.
bool quick_search_key(Panel& panel, int key);

// Starts a search in `panel` with the printable `key`, the first character
// of a name; false, nothing started, for a key that is not printable.
bool start_quick_search(Panel& panel, int key);

// Writes the search's text on its footer again, after the screen was laid
// out anew; nothing while no search is on.
void show_quick_search();

}  // namespace mirvo
