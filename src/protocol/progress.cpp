// progress.cpp — the transfer progress display.
#include "protocol/progress.h"

#include <cstdio>
#include <string>

#include "base/console.h"
#include "config/global.h"
#include "link/buffers.h"
#include "link/clock.h"
#include "link/state.h"

namespace mirvo {

int copyinfo_sending = 0;
uint32_t copyinfo_size = 0;
uint32_t copyinfo_pos = 0;

int shell_screen_up = 0;
void (*shell_open_copyinfo)(const char* path, uint32_t size) = nullptr;
void (*shell_update_copyinfo)(uint32_t pos) = nullptr;
void (*shell_close_copyinfo)() = nullptr;
void (*shell_count_copyinfo)(uint32_t size) = nullptr;
void (*shell_count_deleted)() = nullptr;

bool shell_window_up() { return shell && shell_screen_up; }

void open_copyinfo(int sending, const char* path, uint32_t size) {
  copyinfo_sending = sending;
  copyinfo_size = size;
  copyinfo_pos = 0;
  if (shell_window_up()) {
    if (shell_count_copyinfo) shell_count_copyinfo(size);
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

namespace {

// The console is unbuffered and a tree of small files pays each write once
// per file, so the step that completes a file goes out with the closing
// line: nothing else is printed between the two.
bool last_step_pending = false;

// The console text of the step to `pos`: a dot, or the percentage written
// over the previous one.
std::string step_text(uint32_t pos) {
  if (hash_mark) return ".";
  // 64 bits: pos * 100 overflows 32 bits from about 43 MB on.
  uint64_t percent = copyinfo_size ? uint64_t{pos} * 100 / copyinfo_size : 100;
  char text[16];
  std::snprintf(text, sizeof text, "\b\b\b%02u%%", static_cast<unsigned>(percent));
  return text;
}

}  // namespace

void update_copyinfo(uint32_t pos) {
  copyinfo_pos = pos;
  if (shell_window_up()) {
    if (shell_update_copyinfo) shell_update_copyinfo(pos);
    return;
  }
  last_step_pending = pos >= copyinfo_size;
  // A pending break ends the line before the next block: the terminal may
  // have echoed "^C" where the percentage stands, and three backspaces
  // would then write it over its own digits ("0505%").
  if (!last_step_pending && INT_flag.load() == 0) std::fputs(step_text(pos).c_str(), stdout);
}

void close_copyinfo(uint32_t time) {
  if (shell_window_up()) {
    if (shell_close_copyinfo) shell_close_copyinfo();
    return;
  }
  const char* done = copyinfo_sending ? "Sent" : "Received";
  if (copyinfo_pos < copyinfo_size) {
    last_step_pending = false;  // only a file's last step waits, and it never came
    // On a line of its own: a message of the break or failure may stand
    // where the percentage was.
    // What a receiver got of an incomplete file is never kept under its name.
    std::printf("\n%s %lu of %lu bytes - incomplete%s\n", done, static_cast<unsigned long>(copyinfo_pos),
                static_cast<unsigned long>(copyinfo_size), copyinfo_sending ? "" : ", removed");
    return;
  }
  if (time == 0) time = 1;
  unsigned long rate = static_cast<unsigned long>(copyinfo_pos / time) * CLOCK_TICKS_PER_SECOND;
  const std::string step = last_step_pending ? step_text(copyinfo_pos) : "";
  last_step_pending = false;
  // One write for the last step and the whole line end.
  if (hash_mark) {
    std::printf("%s\n%s %lu bytes OK (%lu cps)\n", step.c_str(), done, static_cast<unsigned long>(copyinfo_pos),
                rate);
  } else {
    std::printf("%s\b\b\b\b OK (%lu cps)\n", step.c_str(), rate);
  }
}

}  // namespace mirvo
