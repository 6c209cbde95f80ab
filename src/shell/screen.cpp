// screen.cpp — starting and ending the full-screen mode.
#include "shell/screen.h"

#include <curses.h>

#include <clocale>
#include <cstdio>

#include "link/errexit.h"
#include "protocol/progress.h"
#include "shell/settings.h"

namespace mirvo {

int curses_initialized = 0;
int original_cursor = 1;
int has_bold = 1;
int has_dim = 1;

namespace {

SCREEN* the_screen = nullptr;

// A lone Escape is a key of its own (cancel, reload); waiting the library's
// default second for a sequence behind it makes every box feel stuck.
constexpr int ESCAPE_WAIT_MS = 100;

// Terminals in keypad mode send the keypad's Enter as ESC O M, and some
// terminal descriptions (tmux's among them) do not list it: unknown, it
// would arrive as a lone Escape, which cancels.
void learn_keypad_enter() {
  if (key_defined("\033OM") == 0) define_key("\033OM", KEY_ENTER);
}

}  // namespace

int start_screen() {
  if (the_screen != nullptr) return 0;
  std::setlocale(LC_CTYPE, "");
  the_screen = newterm(nullptr, stdout, stdin);
  if (the_screen == nullptr) {
    std::printf("This terminal cannot show MirvoShell's screen.\n");
    return -1;
  }
  set_term(the_screen);
  curses_initialized = 1;
  noecho();
  int before = curs_set(0);
  original_cursor = before == ERR || before == 0 ? 1 : before;
  cbreak();
  keypad(stdscr, TRUE);
  set_escdelay(ESCAPE_WAIT_MS);
  learn_keypad_enter();

  use_colors = has_colors() && use_colors ? 1 : 0;
  has_dim = 0;
  if (!use_colors && !has_bold) use_marks = 1;
  if (use_colors) {
    start_color();
    init_pair(PAIR_TEXT, COLOR_WHITE, COLOR_BLUE);
    init_pair(PAIR_SELECTED, COLOR_YELLOW, COLOR_BLUE);
  }
  leave_full_screen = end_screen;
  shell_screen_up = 1;
  return 0;
}

void end_screen() {
  if (the_screen == nullptr) return;
  clear();
  clearok(stdscr, TRUE);
  refresh();
  curs_set(original_cursor);
  endwin();
  delscreen(the_screen);
  the_screen = nullptr;
  leave_full_screen = nullptr;
  shell_screen_up = 0;
}

bool screen_started() { return the_screen != nullptr; }

}  // namespace mirvo
