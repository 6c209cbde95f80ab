// progress.cpp — the transfer progress display.
#include "protocol/progress.h"

#include <cstdio>
#include <string>

#include "client/console.h"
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
  std::string name = for_console(path);  // the path may come from the other side
  if (size == 0) {
    std::printf("%s empty file %s\n", verb, name.c_str());
  } else if (hash_mark) {
    uint64_t block = buffer_len > 0 ? static_cast<uint64_t>(buffer_len) : 1;
    unsigned long blocks = static_cast<unsigned long>((size + block - 1) / block);
    std::printf("%s %s (%lu blocks) ", verb, name.c_str(), blocks);
  } else {
    std::printf("%s %s    ", verb, name.c_str());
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
  const char* done = copyinfo_sending ? "Sent" : "Received";
  if (copyinfo_pos < copyinfo_size) {
    // On a line of its own: a message of the break or failure may stand
    // where the percentage was.
    std::printf("\n%s %lu of %lu bytes - incomplete\n", done, static_cast<unsigned long>(copyinfo_pos),
                static_cast<unsigned long>(copyinfo_size));
    return;
  }
  if (time == 0) time = 1;
  if (hash_mark) {
    std::printf("\n%s %lu bytes", done, static_cast<unsigned long>(copyinfo_pos));
  } else {
    std::fputs("\b\b\b\b", stdout);
  }
  unsigned long rate = static_cast<unsigned long>(copyinfo_pos / time) * CLOCK_TICKS_PER_SECOND;
  std::printf(" OK (%lu cps)\n", rate);
}

}  // namespace mirvo
