// progress.cpp — the transfer progress display.
#include "protocol/progress.h"

#include <cstdio>

#include "config/global.h"
#include "link/clock.h"
#include "protocol/buffers.h"

namespace mirvo {

int copyinfo_sending = 0;
uint32_t copyinfo_size = 0;
uint32_t copyinfo_pos = 0;

int shell_screen_up = 0;
void (*shell_open_copyinfo)(const char* path, uint32_t size) = nullptr;
void (*shell_update_copyinfo)(uint32_t pos) = nullptr;
void (*shell_close_copyinfo)() = nullptr;

bool shell_window_up() { return shell && shell_screen_up; }

void open_copyinfo(int sending, const char* path, uint32_t size) {
  copyinfo_sending = sending;
  copyinfo_size = size;
  copyinfo_pos = 0;
  if (shell_window_up()) {
    if (size > 0 && shell_open_copyinfo) shell_open_copyinfo(path, size);
    return;
  }
  const char* verb = sending ? "Sending" : "Receiving";
  if (size == 0) {
    std::printf("%s empty file %s\n", verb, path);
  } else if (hash_mark) {
    uint64_t block = buffer_len > 0 ? static_cast<uint64_t>(buffer_len) : 1;
    unsigned long blocks = static_cast<unsigned long>((size + block - 1) / block);
    std::printf("%s %s (%lu blocks) ", verb, path, blocks);
  } else {
    std::printf("%s %s    ", verb, path);
  }
}

void open_sendinfo(const char* path, uint32_t size) { open_copyinfo(1, path, size); }

void open_recvinfo(const char* path, uint32_t size) { open_copyinfo(0, path, size); }

void update_copyinfo(uint32_t pos) {
  copyinfo_pos = pos;
  if (shell_window_up()) {
    if (shell_update_copyinfo) shell_update_copyinfo(pos);
  } else if (hash_mark) {
    std::fputs(".", stdout);
  } else {
    // 64 bits: pos * 100 overflows 32 bits from about 43 MB on.
    uint64_t percent = copyinfo_size ? uint64_t{pos} * 100 / copyinfo_size : 100;
    std::printf("\b\b\b%02u%%", static_cast<unsigned>(percent));
  }
}

void close_copyinfo(uint32_t time) {
  if (shell_window_up()) {
    if (shell_close_copyinfo) shell_close_copyinfo();
    return;
  }
  if (time == 0) time = 1;
  unsigned long rate = static_cast<unsigned long>(copyinfo_pos / time) * CLOCK_TICKS_PER_SECOND;
  // One write for the whole line end: the console is unbuffered, and a tree
  // of small files pays each write once per file.
  if (hash_mark) {
    std::printf("\n%s %lu bytes OK (%lu cps)\n", copyinfo_sending ? "Sent" : "Received",
                static_cast<unsigned long>(copyinfo_pos), rate);
  } else {
    std::printf("\b\b\b\b OK (%lu cps)\n", rate);
  }
}

}  // namespace mirvo
