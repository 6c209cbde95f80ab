// console.cpp — terminal and line input helpers.
#include "client/console.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "link/primitives.h"

namespace mirvo {

int output_is_terminal() { return isatty(STDOUT_FILENO) ? 1 : 0; }

char printable(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u < 32 || u == 127 ? '?' : c;
}

std::string for_console(const char* text) {
  std::string shown = text;
  // Asking whether the output is a terminal is a system call; most names
  // hold nothing to replace, and a tree of small files prints one per file.
  bool harmless = true;
  for (char c : shown) harmless = harmless && printable(c) == c;
  if (!harmless && output_is_terminal()) {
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

namespace {

constexpr int INTERRUPTED = -2;  // besides a byte and EOF

// The next byte of standard input, or INTERRUPTED when a caught signal came
// before or during the wait. The signals are held back until the wait
// itself lets them in, so that none slips in between the test and the wait.
int console_byte() {
  sigset_t caught, saved;
  sigemptyset(&caught);
  for (int signal_number : {SIGINT, SIGHUP, SIGTERM}) sigaddset(&caught, signal_number);
  sigprocmask(SIG_BLOCK, &caught, &saved);
  int c = INTERRUPTED;
  if (INT_flag.load() == 0 && LEAVE_flag.load() == 0) {
    struct pollfd wait {STDIN_FILENO, POLLIN, 0};
    if (ppoll(&wait, 1, nullptr, &saved) >= 0) {
      unsigned char byte;
      c = read(STDIN_FILENO, &byte, 1) == 1 ? byte : EOF;
    } else if (errno != EINTR) {
      c = EOF;
    }
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  return c;
}

}  // namespace

int read_line(FILE* in, char* buffer, size_t size) {
  size_t length = 0;  // characters of the line, kept or not
  int c, last = EOF;
  bool any = false, nul = false;
  bool console = in == stdin;
  while ((c = console ? console_byte() : std::fgetc(in)) != EOF) {
    if (c == INTERRUPTED) {
      if (size > 0) buffer[0] = '\0';
      return LINE_INTERRUPTED;
    }
    any = true;
    if (c == '\n') break;
    if (c == '\0') nul = true;
    if (length + 1 < size) buffer[length] = static_cast<char>(c);
    ++length;
    last = c;
  }
  if (!any) return 0;
  if (last == '\r') --length;
  int result = nul ? LINE_HAS_NUL : length >= size ? LINE_TOO_LONG : 1;
  if (result != 1) length = 0;
  if (size > 0) buffer[length] = '\0';
  return result;
}

}  // namespace mirvo
