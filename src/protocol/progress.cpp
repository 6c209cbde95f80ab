// progress.cpp — the transfer progress display, told to the front end.
#include "protocol/progress.h"

#include "link/front_end.h"

namespace mirvo {

int copyinfo_sending = 0;
uint32_t copyinfo_size = 0;
uint32_t copyinfo_pos = 0;

void open_copyinfo(int sending, const char* path, uint32_t size) {
  // Kept here because later calls pass only a position or a time.
  copyinfo_sending = sending;
  copyinfo_size = size;
  copyinfo_pos = 0;
  front_end->file_started(sending, path, size);
}

void open_sendinfo(const char* path, uint32_t size) { open_copyinfo(1, path, size); }

void open_recvinfo(const char* path, uint32_t size) { open_copyinfo(0, path, size); }

void update_copyinfo(uint32_t pos) {
  // A running total, not an increment: with 400 of 1000 bytes remaining, send_file passes 600.
  copyinfo_pos = pos;
  front_end->file_progress(pos, copyinfo_size);
}

// Failed transfers are closed here too, leaving copyinfo_pos below copyinfo_size.
void close_copyinfo(uint32_t time) { front_end->file_finished(copyinfo_sending, copyinfo_pos, copyinfo_size, time); }

}  // namespace mirvo
