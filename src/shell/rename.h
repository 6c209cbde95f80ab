// rename.h — MirvoShell's Shift+F6, renaming one entry on its own side, and
// Shift+F5, copying one entry to the other side under a new name: each
// asks for the name in an edit box that holds the old one.
#pragma once

#include <string>

#include "shell/panels.h"

namespace mirvo {

// Why `name` cannot be the new name of an entry (empty, blanks alone, "."
// or "..", or holding "/"), as the box says it; empty when it can.
std::string bad_new_name(const char* name);

// Shift+F6 on `panel`: renames its selected entry, or the one under the
// cursor when none is. On this computer with rename(2), an existing entry
// of the new name replaced only after Yes to a question; on the server
// through M_REN, refused there beforehand when the server lists another
// entry of that name (it would not replace it). While CaseSensitive is off
// a new name that differs only in case is the entry's own. Afterwards the
// panel is read again with the cursor on the new name.
void rename_in_panel(Panel& panel);

// Shift+F5 on `panel`: copies its one entry (as for rename_in_panel) to the
// other panel's folder under the name typed, as F5 copies (progress box,
// overwrite question, failure report); refused when a folder would meet an
// entry of that name there. Afterwards the other panel is read again with
// its cursor on the copy.
void copy_under_new_name(Panel& panel);

}  // namespace mirvo
