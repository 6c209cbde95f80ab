// screen.cpp — starting and ending the full-screen mode.
#include "shell/screen.h"

#include <curses.h>
#include <panel.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "client/entry.h"
#include "link/front_end.h"
#include "shell/settings.h"
#include "shell/terminal_check.h"

namespace mirvo {

int curses_initialized = 0;
int original_cursor = 1;
int has_bold = 1;
int has_dim = 1;

namespace {

int resizes = 0;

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

// The keypad's "/", "*", "-" and "+" in keypad mode; a terminal description
// may name them with codes of its own, which the key table would not know.
void learn_keypad_operators() {
  const struct {
    const char* sequence;
    int code;
  } keys[] = {{"\033Oo", KEY_PAD_SLASH}, {"\033Oj", KEY_PAD_STAR}, {"\033Om", KEY_PAD_MINUS}, {"\033Ok", KEY_PAD_PLUS}};
  for (const auto& key : keys) {
    define_key(key.sequence, 0);
    define_key(key.sequence, key.code);
  }
}

const char* const FUNCTION_KEY_BAR =
    "  F2=FTP F3=View F4=Edit F5=Copy F6=Move F7=MkDir F8=Delete F9=Menu F10=LQuit ";
// The shifted keys, after the bar where the screen has room for them whole.
const char* const SHIFTED_KEY_BAR = "S-F5=CopyAs S-F6=Rename ";

void text_attributes() { attrset(use_colors ? COLOR_PAIR(PAIR_TEXT) : A_NORMAL); }

}  // namespace

int start_screen() {
  if (the_screen != nullptr) return 0;
  std::setlocale(LC_CTYPE, "");
  // The terminal's own size, which follows a resize; LINES and COLUMNS in
  // the environment are the console's page size.
  use_tioctl(TRUE);
  // A terminal that cannot place the cursor would get the whole screen on
  // one line, and keys that show nothing: the interpreter serves it better.
  if (std::string refusal = terminal_refusal(); !refusal.empty()) {
    std::printf("%s; using the command interpreter.\n", refusal.c_str());
    return -1;
  }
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
  // Ctrl-C as a key, not a signal: what it does depends on what is on the
  // screen. External commands get the terminal's own mode back.
  raw();
  keypad(stdscr, TRUE);
  set_escdelay(ESCAPE_WAIT_MS);
  learn_keypad_enter();
  learn_keypad_operators();

  use_colors = has_colors() && use_colors ? 1 : 0;
  has_dim = 0;
  if (!use_colors && !has_bold) use_marks = 1;
  if (use_colors) {
    start_color();
    // Text in normal colours (banner, key bar, boxes) keeps the terminal's
    // own foreground and background, light or dark.
    use_default_colors();
    init_pair(PAIR_TEXT, COLOR_WHITE, COLOR_BLUE);
    init_pair(PAIR_SELECTED, COLOR_YELLOW, COLOR_BLUE);
  }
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
}

bool screen_started() { return the_screen != nullptr; }

int shift_f10_key() { return shift_f_key(10); }

int shift_f_key(int n) {
  // Terminals that number shifted keys from F13 describe them as the plain
  // key with the Shift parameter (F13 = ESC [ 1 ; 2 P); those that number
  // them from F11 give F13 a code of its own (ESC [ 25 ~) or none.
  char capability[] = "kf13";
  const char* f13 = tigetstr(capability);
  bool from_f13 = f13 != nullptr && f13 != reinterpret_cast<const char*>(-1) && std::strstr(f13, ";2") != nullptr;
  return KEY_F(n + (from_f13 ? 12 : 10));
}

void follow_resize() {
  ++resizes;
  front_end->lay_out();
}

int resize_count() { return resizes; }

bool frame_fits() { return COLS >= MIN_COLUMNS && LINES >= MIN_LINES; }

void draw_frame() {
  int half = COLS / 2;
  attrset(A_NORMAL);
  std::string banner = std::string("MirvoShell - MIRVO ") + version_line;
  mvaddnstr(0, 0, banner.c_str(), COLS - 1);
  std::string bar = FUNCTION_KEY_BAR;
  if (static_cast<int>(bar.size() + std::strlen(SHIFTED_KEY_BAR)) <= COLS - 1) bar += SHIFTED_KEY_BAR;
  bar.resize(COLS - 1, ' ');
  mvaddstr(LINES - 1, 0, bar.c_str());

  text_attributes();
  for (int row = 1; row < LINES - 1; ++row) mvhline(row, 0, ' ', COLS);
  mvaddch(1, 0, ACS_ULCORNER);
  mvhline(1, 1, ACS_HLINE, COLS - 2);
  mvaddch(1, COLS - 1, ACS_URCORNER);
  mvaddch(1, half - 1, ACS_URCORNER);
  mvaddch(1, half, ACS_ULCORNER);
  mvhline(3, 1, ACS_HLINE, COLS - 2);
  mvhline(LINES - 4, 1, ACS_HLINE, COLS - 2);
  mvvline(2, 0, ACS_VLINE, LINES - 3);
  mvvline(2, COLS - 1, ACS_VLINE, LINES - 3);
  mvvline(2, half - 1, ACS_VLINE, LINES - 4);
  mvvline(2, half, ACS_VLINE, LINES - 4);
  mvaddch(LINES - 2, 0, ACS_LLCORNER);
  mvhline(LINES - 2, 1, ACS_HLINE, COLS - 2);
  mvaddch(LINES - 2, COLS - 1, ACS_LRCORNER);
  mvaddch(LINES - 2, half - 1, ACS_LRCORNER);
  mvaddch(LINES - 2, half, ACS_LLCORNER);
}

void show_too_small() {
  attrset(A_NORMAL);
  erase();
  char line[64];
  std::snprintf(line, sizeof line, "MirvoShell needs %dx%d or more", MIN_COLUMNS, MIN_LINES);
  mvaddnstr(0, 0, line, COLS);
}

void update_screen(bool whole) {
  if (whole) {
    touchwin(stdscr);
    for (PANEL* panel = panel_above(nullptr); panel != nullptr; panel = panel_above(panel)) touchwin(panel_window(panel));
  }
  update_panels();
  doupdate();
}

}  // namespace mirvo
