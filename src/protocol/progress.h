// progress.h — what the user sees while a file crosses the link, told to
// the front end in force (link/front_end.h): on the console a line of dots
// (HashMark on) or a running percentage, closed with the transfer rate;
// while MirvoShell's screen is up, the shell's own progress window instead.
// One transfer at a time, on either side.
#pragma once

#include <cstdint>

namespace mirvo {

// The display's state: 1 while sending, 0 while receiving; the size the
// file's header announced; the bytes done so far (0 when opened).
extern int copyinfo_sending;
extern uint32_t copyinfo_size;
extern uint32_t copyinfo_pos;

// Starts the display of one file of `size` bytes named `path`: the
// front end's file_started (on the console the opening text, or for an
// empty file the one "empty file" line; no update or close follows one).
void open_copyinfo(int sending, const char* path, uint32_t size);

// open_copyinfo with sending 1 and 0.
void open_sendinfo(const char* path, uint32_t size);
void open_recvinfo(const char* path, uint32_t size);

// Records `pos` bytes done and tells the front end's file_progress (on the
// console one dot, or the percentage written over the previous one).
void update_copyinfo(uint32_t pos);

// Ends the display after `time` clock units of 1/91 s (0 counts as 1)
// through the front end's file_finished (on the console " OK" and the rate,
// or the line of a file that ended early).
void close_copyinfo(uint32_t time);

}  // namespace mirvo
