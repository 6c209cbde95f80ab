// console_front_end.h — the console's answers in the front-end table
// (link/front_end.h): the overwrite question on one key, and a file's
// progress as a line of dots (HashMark on) or a running percentage, closed
// with the transfer rate. One transfer at a time, on either side.
#pragma once

#include <cstdint>

namespace mirvo {

// "File 'PATH' already exists - Overwrite/Skip/Quit? [O/s/q]", one key:
// Return or O overwrite (1, the question wiped), S skip (0, " SKIP"),
// anything else quit (-1, " QUIT" and "Stopped at 'PATH': it and the files
// after it are not copied.").
int console_ask_overwrite(const char* path);

// The opening text of one file of `size` bytes named `path`, or for an
// empty file the one "empty file" line.
void console_file_started(int sending, const char* path, uint32_t size);

// One dot, or the percentage of `size` written over the previous one (two
// digits at least, exact for any 32-bit size). The step that completes the
// file waits for the closing line.
void console_file_progress(uint32_t pos, uint32_t size);

// For a file done to its `size`, " OK" and the rate, (pos / time) * 91
// bytes per second; for one that ended early, a line of its own saying how
// many of its bytes crossed and that it is incomplete (receiving:
// "incomplete, removed", as a receiver keeps nothing of such a file).
void console_file_finished(int sending, uint32_t pos, uint32_t size, uint32_t time);

}  // namespace mirvo
