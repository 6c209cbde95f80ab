// keys.cpp — single key input: non-canonical terminal mode for one read when
// standard input is a terminal, one byte per key otherwise.
#include "mirvocfg/keys.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace mirvo {

namespace {

termios saved_mode;  // the terminal's mode while a key is being read

// Ctrl-C while a key is awaited: give the terminal its mode back, then end
// the way the signal would have ended the program.
void restore_and_reraise(int sig) {
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Reads one byte from standard input; -1 at end of input or on error.
int read_byte() {
  unsigned char c;
  ssize_t n;
  do {
    n = read(STDIN_FILENO, &c, 1);
  } while (n < 0 && errno == EINTR);
  return n == 1 ? c : -1;
}

// One key from standard input, echoed when `echo` is set.
int read_key(bool echo) {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_mode) != 0) {
    int key = read_byte();
    if (echo && key >= 0) std::putchar(key);
    return key;
  }
  termios mode = saved_mode;
  mode.c_lflag &= ~(ICANON | ECHO);
  if (echo) mode.c_lflag |= ECHO;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  auto old_int = std::signal(SIGINT, restore_and_reraise);
  auto old_term = std::signal(SIGTERM, restore_and_reraise);
  tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  int key = read_byte();
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  std::signal(SIGINT, old_int);
  std::signal(SIGTERM, old_term);
  return key;
}

}  // namespace

int getch() { return read_key(false); }

int getche() { return read_key(true); }

}  // namespace mirvo
