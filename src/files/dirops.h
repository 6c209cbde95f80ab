// dirops.h — making a directory and renaming an entry by names as the user
// sees them (lower case while CaseSensitive is off), always reaching the
// real entries on disk. Both sides use them: md/ren on the server, LMD/LREN
// on the client.
#pragma once

namespace mirvo {

// Creates the directory `path` (its parents reached by their real names)
// with all access rights. Fails when an entry of that name exists, also one
// that differs only in case while CaseSensitive is off. Returns 0 or -1.
int make_directory(const char* path);

// Renames the entry `from` to `to`. The directories on both sides are
// reached by their real names; the last component of `to` keeps the case
// written. Never replaces another entry: when `to` names an existing entry
// other than `from` (under the case rule), nothing happens. A change of case
// only is a rename of the entry onto its new name. Returns 0 or -1.
int rename_entry(const char* from, const char* to);

}  // namespace mirvo
