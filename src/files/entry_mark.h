// entry_mark.h — what this computer's own displays (the client's panel and
// the interpreter's LDIR) show in a listing line's size column for an entry
// that is neither a regular file nor a folder, so that a FIFO, a link and
// an empty file do not read alike. A listing line that crosses the link
// never carries a mark: there the size column holds a number or "<DIR>".
#pragma once

#include <string>

namespace mirvo {

// The mark for the entry at `path`, not following a link: "<LINK>" for a
// symbolic link that leads to something (a folder, a file or anything
// else), "<BROKEN>" for one that leads nowhere, "<FIFO>", "<DEV>" (a
// character or block device), "<SOCK>"; null for a regular file, a folder
// and an entry whose details cannot be read.
const char* entry_mark(const char* path);

// The 10 characters a display shows in the size column of listing `line`:
// `mark` right-aligned, or the line's own size field when `mark` is null.
std::string shown_size_field(const char* line, const char* mark);

}  // namespace mirvo
