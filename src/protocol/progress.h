// progress.h — what the user sees while a file crosses the link: on the
// console a line of dots (HashMark on) or a running percentage, closed with
// the transfer rate; while MirvoShell's screen is up, the shell's own
// progress window instead. One transfer at a time, on either side.
#pragma once

#include <cstdint>

namespace mirvo {

// The display's state: 1 while sending, 0 while receiving; the size the
// file's header announced; the bytes done so far (0 when opened).
extern int copyinfo_sending;
extern uint32_t copyinfo_size;
extern uint32_t copyinfo_pos;

// Set by MirvoShell while its full-screen view is showing (and cleared while
// it lends the console to the command interpreter). 0 until then.
extern int shell_screen_up;

// MirvoShell's progress window, filled in by the shell; null until then.
extern void (*shell_open_copyinfo)(const char* path, uint32_t size);
extern void (*shell_update_copyinfo)(uint32_t pos);
extern void (*shell_close_copyinfo)();
// MirvoShell's count of the files of a copy: told of every file whose
// display opens while its window is up, an empty one included.
extern void (*shell_count_copyinfo)(uint32_t size);
// MirvoShell's count of a delete on this side: told of every entry it
// removed, the files and folders inside a folder included.
extern void (*shell_count_deleted)();

// True when transfer output belongs to MirvoShell rather than the console:
// the Shell setting is on and the shell's screen is up.
bool shell_window_up();

// Starts the display of one file of `size` bytes named `path`: the opening
// text, or for an empty file the one "empty file" line (no update or close
// follows one). With the shell's window up, it opens the shell's window
// instead, and only for a size above 0.
void open_copyinfo(int sending, const char* path, uint32_t size);

// open_copyinfo with sending 1 and 0.
void open_sendinfo(const char* path, uint32_t size);
void open_recvinfo(const char* path, uint32_t size);

// Records `pos` bytes done: one dot, or the percentage written over the
// previous one (two digits at least, exact for any 32-bit size).
void update_copyinfo(uint32_t pos);

// Ends the display after `time` clock units of 1/91 s (0 counts as 1): for
// a file done to its announced size, " OK" and the rate, (pos / time) * 91
// bytes per second; for one that ended early, a line of its own saying how
// many of its bytes crossed and that it is incomplete (receiving:
// "incomplete, removed", as a receiver keeps nothing of such a file).
void close_copyinfo(uint32_t time);

}  // namespace mirvo
