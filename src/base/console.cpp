// console.cpp — terminal output and key helpers.
#include "base/console.h"

#include "base/utf8.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace mirvo {

int output_is_terminal() { return isatty(STDOUT_FILENO) ? 1 : 0; }

char printable(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u < 32 || u == 127 ? '?' : c;
}

void say_line(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string hex(uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", value);
  return buf;
}

std::string console_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    char32_t code = 0;
    size_t length = utf8_decode(text, at, &code);
    if (length == 0) {  // not UTF-8: one byte of some 8-bit set
      code = static_cast<unsigned char>(text[at]);
      length = 1;
    }
    if (is_control(code))
      shown += '?';
    else
      shown.append(text.substr(at, length));
    at += length;
  }
  return shown;
}

std::string for_console(const char* text) {
  // Asking whether the output is a terminal is a system call; most names
  // hold nothing to replace, and a tree of small files prints one per file.
  std::string_view view = text;
  std::string shown = console_text(view);
  if (shown != view && !output_is_terminal()) shown = text;
  return shown;
}

void clear_screen() {
  if (!output_is_terminal()) return;
  std::fputs("\033[H\033[2J", stdout);
  std::fflush(stdout);
}

int read_key() {
  // Standard input may be a pipe of commands; the key comes from the person
  // at the terminal.
  int fd = open("/dev/tty", O_RDONLY);
  if (fd < 0) return EOF;
  struct termios saved;
  int raw = tcgetattr(fd, &saved) == 0;
  if (raw) {
    struct termios t = saved;
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
  }
  unsigned char c;
  int key = read(fd, &c, 1) == 1 ? c : EOF;
  if (raw) tcsetattr(fd, TCSANOW, &saved);
  close(fd);
  return key;
}

}  // namespace mirvo
