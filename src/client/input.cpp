// input.cpp — reading whole command lines, interruptible by a caught signal.
#include "client/input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "base/console.h"
#include "link/primitives.h"

namespace mirvo {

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

int read_line(FILE* in, char* buffer, size_t size, std::string* refused) {
  size_t length = 0;  // characters of the line, kept or not
  int c, last = EOF;
  bool any = false, nul = false, form_feed = false;
  bool console = in == stdin;
  while ((c = console ? console_byte() : std::fgetc(in)) != EOF) {
    if (c == INTERRUPTED) {
      if (size > 0) buffer[0] = '\0';
      return LINE_INTERRUPTED;
    }
    any = true;
    if (c == '\n') break;
    if (console && c == '\f') {
      // Ctrl-L asks for a clean screen, as at a shell prompt; it is never
      // part of the command.
      form_feed = true;
      continue;
    }
    if (c == '\0') nul = true;
    if (length + 1 < size) buffer[length] = static_cast<char>(c);
    ++length;
    last = c;
  }
  if (form_feed) clear_screen();
  if (!any) return 0;
  if (last == '\r') --length;
  int result = nul ? LINE_HAS_NUL : length >= size ? LINE_TOO_LONG : 1;
  if (result != 1) {
    if (refused != nullptr) refused->assign(buffer, std::min(length, size > 0 ? size - 1 : 0));
    length = 0;
  }
  if (size > 0) buffer[length] = '\0';
  return result;
}

}  // namespace mirvo
