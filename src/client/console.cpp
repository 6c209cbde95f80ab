// console.cpp — terminal and line input helpers.
#include "client/console.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace mirvo {

int output_is_terminal() { return isatty(STDOUT_FILENO) ? 1 : 0; }

char printable(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u < 32 || u == 127 ? '?' : c;
}

std::string for_console(const char* text) {
  std::string shown = text;
  if (output_is_terminal()) {
    for (char& c : shown) c = printable(c);
  }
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

int read_line(FILE* in, char* buffer, size_t size) {
  size_t n = 0;
  int c;
  bool any = false;
  while ((c = std::fgetc(in)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (n + 1 < size) buffer[n++] = static_cast<char>(c);
  }
  if (n > 0 && buffer[n - 1] == '\r') --n;
  if (size > 0) buffer[n] = '\0';
  return any ? 1 : 0;
}

}  // namespace mirvo
