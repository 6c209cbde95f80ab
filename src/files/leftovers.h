// leftovers.h — the private temporary files a received file is written into
// before it takes its name (".mirvo-PID-N.tmp"): their names, which no
// listing shows and no transfer sends, and the removal of those a receiver
// left behind when it ended without finishing (killed, say).
#pragma once

#include <cstddef>

namespace mirvo {

// The tries at a fresh temporary name in one folder: attempts 0 to 99.
constexpr int TEMP_ATTEMPTS = 100;

// Writes into `out` (of `size` bytes) the temporary name of this process's
// try `attempt`.
void temp_name(char* out, size_t size, int attempt);

// Whether `name` is exactly a temporary name of ours: ".mirvo-", a process
// id in decimal without a leading zero, "-", a try 0 to 99 without a
// leading zero, ".tmp". `pid`, when given, gets the process id.
bool is_temp_name(const char* name, long* pid = nullptr);

// Removes from the open folder `dir` each regular file whose name is a
// temporary name of ours and whose process no longer runs: no process of
// that id, a zombie, or one that started after the file was last written
// (its id was used again). A file of a process that runs stays.
void remove_leftovers(int dir);

// remove_leftovers for the folder `path` (never through a link).
void remove_leftovers_in(const char* path);

// remove_leftovers for a landing's folder, once per folder in one file
// sequence: the first file of a sequence that lands in a folder cleans it.
void remove_leftovers_once(int dir);

// Ends a file sequence: the next file that lands in a folder cleans it again.
void leftovers_sequence_end();

}  // namespace mirvo
