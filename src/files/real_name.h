// real_name.h — from a name as the user saw it to the entry on disk. With
// CaseSensitive off, listings show every name in lower case, but this file
// system tells "Docs" from "docs": the commands that take a name (cd, md,
// ren, on either side) go through here so that they reach the real entry.
#pragma once

#include <cstddef>

namespace mirvo {

// Writes into `out` (`size` bytes) the path that reaches the entry `path`
// names. With CaseSensitive on, or when the path exists as written, that is
// `path` itself. Otherwise each component that does not exist as written is
// replaced by the entry of its directory whose name equals it ignoring the
// case of a to z (the first such name in byte order when there are several);
// components that match nothing are kept as written. Returns `out`.
char* real_name(const char* path, char* out, size_t size);

// Creates the directory `path` (parents reached as by real_name) with all
// access rights. Fails when an entry of that name exists, also one that
// differs only in case while CaseSensitive is off. Returns 0 or -1.
int make_directory(const char* path);

// Renames the entry `from` to `to` (both reached as by real_name; the last
// component of `to` keeps the case written). Never replaces another entry:
// when `to` names an existing entry other than `from`, nothing happens.
// Returns 0 or -1.
int rename_entry(const char* from, const char* to);

}  // namespace mirvo
