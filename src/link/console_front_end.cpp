// console_front_end.cpp — the console's table: its overwrite question,
// progress display and notes.
#include "link/console_front_end.h"

#include <cstdio>
#include <string>

#include "base/console.h"
#include "config/global.h"
#include "link/buffers.h"
#include "link/clock.h"
#include "link/front_end.h"
#include "link/state.h"

namespace mirvo {

int console_ask_overwrite(const char* path) {
  std::printf("File '%s' already exists - Overwrite/Skip/Quit? [O/s/q]", for_console(path).c_str());
  std::fflush(stdout);
  int key = read_key();
  if (key == '\r' || key == '\n' || key == 'o' || key == 'O') {
    std::printf("\r%77s\r", "");
    return 1;
  }
  if (key == 's' || key == 'S') {
    std::printf(" SKIP\n");
    return 0;
  }
  // What the quit leaves undone is told, not only that it was chosen.
  std::printf(" QUIT\nStopped at '%s': it and the files after it are not copied.\n", for_console(path).c_str());
  return -1;
}

void console_file_started(int sending, const char* path, uint32_t size) {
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

namespace {

// The console is unbuffered and a tree of small files pays each write once
// per file, so the step that completes a file goes out with the closing
// line: nothing else is printed between the two.
bool last_step_pending = false;

// The console text of the step to `pos` of `size`: a dot, or the
// percentage written over the previous one.
std::string step_text(uint32_t pos, uint32_t size) {
  if (hash_mark) return ".";
  // 64 bits: pos * 100 overflows 32 bits from about 43 MB on.
  uint64_t percent = size ? uint64_t{pos} * 100 / size : 100;
  char text[16];
  std::snprintf(text, sizeof text, "\b\b\b%02u%%", static_cast<unsigned>(percent));
  return text;
}

}  // namespace

void console_file_progress(uint32_t pos, uint32_t size) {
  last_step_pending = pos >= size;
  // A pending break ends the line before the next block: the terminal may
  // have echoed "^C" where the percentage stands, and three backspaces
  // would then write it over its own digits ("0505%").
  if (!last_step_pending && INT_flag.load() == 0) std::fputs(step_text(pos, size).c_str(), stdout);
}

void console_file_finished(int sending, uint32_t pos, uint32_t size, uint32_t time) {
  const char* done = sending ? "Sent" : "Received";
  if (pos < size) {
    last_step_pending = false;  // only a file's last step waits, and it never came
    // On a line of its own: a message of the break or failure may stand
    // where the percentage was.
    // What a receiver got of an incomplete file is never kept under its name.
    std::printf("\n%s %lu of %lu bytes - incomplete%s\n", done, static_cast<unsigned long>(pos),
                static_cast<unsigned long>(size), sending ? "" : ", removed");
    return;
  }
  if (time == 0) time = 1;
  unsigned long rate = static_cast<unsigned long>(pos / time) * CLOCK_TICKS_PER_SECOND;
  const std::string step = last_step_pending ? step_text(pos, size) : "";
  last_step_pending = false;
  // One write for the last step and the whole line end.
  if (hash_mark) {
    std::printf("%s\n%s %lu bytes OK (%lu cps)\n", step.c_str(), done, static_cast<unsigned long>(pos), rate);
  } else {
    std::printf("%s\b\b\b\b OK (%lu cps)\n", step.c_str(), rate);
  }
}

namespace {

void print_note(const char* text) { std::fputs(text, stdout); }
int no_stop() { return 0; }
void nothing() {}
void nothing_before_exit(const char*) {}

}  // namespace

const FrontEnd console_front_end = {
    console_ask_overwrite, console_file_started, console_file_progress, console_file_finished, nothing,
    no_stop,               print_note,           nothing_before_exit,   nothing,               nothing,
};

}  // namespace mirvo
