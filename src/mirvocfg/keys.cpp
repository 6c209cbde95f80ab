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

// What the last answer was, for the line end a person types after a key:
// "1" then Enter is the answer 1, and that Enter answers nothing.
enum class Last { line_end, key, carriage_return };
Last last = Last::line_end;

// One byte from standard input, passing over a line end that follows a
// key answer (CR, LF or CR LF) and the LF of a CR answer.
int next_answer() {
  for (;;) {
    const int key = read_byte();
    const bool passed = (last == Last::key && (key == '\r' || key == '\n')) ||
                        (last == Last::carriage_return && key == '\n');
    if (passed) {
      last = key == '\r' ? Last::carriage_return : Last::line_end;
      continue;
    }
    last = key == '\r' ? Last::carriage_return : key == '\n' || key < 0 ? Last::line_end : Last::key;
    return key;
  }
}

// One key from standard input, echoed when `echo` is set (by this program,
// so that a line end passed over is not shown).
int read_key(bool echo) {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_mode) != 0) {
    int key = next_answer();
    if (echo && key >= 0) std::putchar(key);
    return key;
  }
  termios mode = saved_mode;
  mode.c_lflag &= ~(ICANON | ECHO);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  auto old_int = std::signal(SIGINT, restore_and_reraise);
  auto old_term = std::signal(SIGTERM, restore_and_reraise);
  tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  int key = next_answer();
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  std::signal(SIGINT, old_int);
  std::signal(SIGTERM, old_term);
  if (echo && key >= 0) std::putchar(key);
  return key;
}

}  // namespace

int getch() { return read_key(false); }

int getche() { return read_key(true); }

}  // namespace mirvo
