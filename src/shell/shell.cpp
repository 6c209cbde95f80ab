// shell.cpp — MirvoShell's run: settings, the screen and its layout, the
// two panels, and the key loop that turns keys into commands until F10 or
// Shift+F10.
#include "shell/shell.h"

#include <curses.h>
#include <panel.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "client/entry.h"
#include "client/interpreter.h"
#include "link/errexit.h"
#include "link/front_end.h"
#include "link/primitives.h"
#include "protocol/words.h"
#include "shell/commands.h"
#include "shell/compare.h"
#include "shell/dialogs.h"
#include "shell/menu.h"
#include "shell/panels.h"
#include "shell/progress_box.h"
#include "shell/quick_search.h"
#include "shell/rename.h"
#include "shell/screen.h"
#include "shell/selection.h"
#include "shell/settings.h"
#include "shell/watch_box.h"

namespace mirvo {

namespace {

constexpr int KEY_TAB = 9;
constexpr int KEY_LINE_FEED = 10;
constexpr int KEY_RETURN = 13;
constexpr int CTRL_L = 12;
constexpr int CTRL_R = 18;
// Backspace as terminals send it: the key code, DEL and Ctrl-H.
constexpr int KEY_DEL = 127;
constexpr int CTRL_H = 8;
// Compare panels: no other key of the loop is "=".
constexpr int COMPARE_KEY = '=';
// How long a key read waits before the loop looks at the signal flags.
constexpr int KEY_WAIT_MS = 200;

const char* const HELP_TEXT =
    "Help for MirvoShell user interface:\n\nArrow keys up and down move cursor\n"
    "TAB key switches between Client and Server window\nInsert key selects/unselects files\n"
    "Shift+Up and Shift+Down select/unselect files, too\n"
    "Keys '+','-' select/unselect by a template, '*' inverts\n"
    "Typing a name's start finds it (Alt+key, too); Esc ends\nDelete key deletes selected or actual file\n"
    "Esc key or CTRL-R rereads contents, CTRL-L redraws screen\n"
    "Backspace goes up one directory; Esc leaves the drive list\nFunction keys are listed at bottom of screen\n"
    "Shift+F5 copies under a new name, Shift+F6 renames\n"
    "Shift+F10 does QUIT for both Client and Server";

PANEL* ppanl = nullptr;
PANEL* ppanr = nullptr;
bool quit = false;

Panel& active() { return aktivni == 0 ? left : right; }

bool shows_drive_list(const Panel& panel) { return std::strcmp(panel.path, DRIVE_LIST_MARKER) == 0; }

// The folder each side showed before its drive list, and the entry under
// the cursor there, for Escape to return to; an empty path: none.
struct ShownBefore {
  std::string path;
  std::string cursor_name;
};
ShownBefore before_drive_list[2];

void drop_windows() {
  for (PANEL** panel : {&ppanl, &ppanr}) {
    if (*panel != nullptr) del_panel(*panel);
    *panel = nullptr;
  }
  for (WINDOW** window : {&pwinl, &pwinr}) {
    if (*window != nullptr) delwin(*window);
    *window = nullptr;
  }
}

WINDOW* make_window(int column, PANEL** panel) {
  WINDOW* window = newwin(page_rows(), half_width() - 2, 4, column);
  if (window == nullptr) return nullptr;
  keypad(window, TRUE);
  if (use_colors) wbkgd(window, COLOR_PAIR(PAIR_TEXT));
  *panel = new_panel(window);
  return window;
}

// Lays the whole screen out for the terminal's present size: frame, panel
// windows and their contents, or the one line for a terminal too small.
// Every geometry comes from the size here, so a resize only calls this.
void lay_out() {
  drop_windows();
  erase();
  if (!frame_fits()) {
    show_too_small();
    update_screen(true);
    return;
  }
  draw_frame();
  pwinl = make_window(1, &ppanl);
  pwinr = make_window(half_width() + 1, &ppanr);
  if (pwinl == nullptr || pwinr == nullptr) {
    drop_windows();
    show_too_small();
    update_screen(true);
    return;
  }
  // Under any box that is open while the size changes.
  bottom_panel(ppanr);
  bottom_panel(ppanl);
  for (Panel* panel : {&left, &right})
    if (!panel->entries.empty()) redraw_panel(*panel);
  if (!left.entries.empty() && !right.entries.empty()) aktivizuj(aktivni);
  show_quick_search();
  update_screen(true);
}

// Hides the bar: every movement starts so, and move_cursor shows it again
// where the movement left the cursor.
void hide(Panel& panel) { kurzor(panel, 0); }

void cursor_up(Panel& panel) {
  if (panel.cursor <= 0) return;
  hide(panel);
  --panel.cursor;
  if (panel.cursor < panel.top) {
    if (smoothscroll && panel_shown(panel)) {
      scrollok(panel_window(panel), TRUE);
      wscrl(panel_window(panel), -1);
      scrollok(panel_window(panel), FALSE);
      --panel.top;
      prekresli_radek(panel, 0);
    } else {
      panel.top = std::max(0, panel.top - page_rows() / 2);
      prekresli_stranku(panel);
    }
  }
}

void cursor_down(Panel& panel) {
  if (panel.cursor >= panel.count - 1) return;
  hide(panel);
  ++panel.cursor;
  if (panel.cursor > panel.top + page_rows() - 1) {
    if (smoothscroll && panel_shown(panel)) {
      scrollok(panel_window(panel), TRUE);
      wscrl(panel_window(panel), 1);
      scrollok(panel_window(panel), FALSE);
      ++panel.top;
      prekresli_radek(panel, page_rows() - 1);
    } else {
      panel.top = std::min(panel.top + page_rows() / 2, panel.count - page_rows());
      prekresli_stranku(panel);
    }
  }
}

// The movement keys; false for any other key.
bool move_cursor(Panel& panel, int key) {
  int page = page_rows();
  switch (key) {
    case KEY_UP:
      cursor_up(panel);
      break;
    case KEY_DOWN:
      cursor_down(panel);
      break;
    case KEY_NPAGE:
      if (panel.cursor >= panel.count - 1) return true;
      hide(panel);
      panel.cursor = std::min(panel.cursor + page, panel.count - 1);
      if (panel.cursor > panel.top + page - 1) {
        panel.top = panel.cursor - (page - 1);
        prekresli_stranku(panel);
      }
      break;
    case KEY_PPAGE:
      if (panel.cursor <= 0) return true;
      hide(panel);
      panel.cursor = std::max(panel.cursor - page, 0);
      if (panel.cursor < panel.top) {
        panel.top = panel.cursor;
        prekresli_stranku(panel);
      }
      break;
    case KEY_HOME:
      hide(panel);
      panel.cursor = panel.top = 0;
      prekresli_stranku(panel);
      break;
    case KEY_END:
      hide(panel);
      panel.cursor = std::max(panel.count - 1, 0);
      panel.top = std::max(panel.count - page, 0);
      prekresli_stranku(panel);
      break;
    default:
      return false;
  }
  kurzor(panel, 1);
  return true;
}

// Sets (1), clears (0) or inverts (-1) the selection of every entry but "..".
void select_all(Panel& panel, int how) {
  for (int i = 0; i < panel.count; ++i)
    if (!is_parent_entry(panel, i)) panel.selected[i] = how < 0 ? !panel.selected[i] : how;
  prekresli_stranku(panel);
  vypis_podpis(panel);
}

// Inverts the selection of the entry under the cursor (never ".."), then
// moves the cursor by `then` (KEY_DOWN or KEY_UP).
void toggle_under_cursor(Panel& panel, int then = KEY_DOWN) {
  if (panel.count > 0 && !is_parent_entry(panel, panel.cursor)) {
    panel.selected[panel.cursor] = !panel.selected[panel.cursor];
    prekresli_radek(panel, panel.cursor - panel.top);
    vypis_podpis(panel);
  }
  move_cursor(panel, then);
}

// Enter on "..": the folder above, the cursor on the one left. Nothing in
// the drive list, which has no "..".
void go_up(Panel& panel) {
  if (panel.count == 0 || !is_parent_entry(panel, 0)) return;
  panel.cursor = 0;  // the page is drawn anew for the folder above
  zmenit_adresar(panel);
}

// Shows the folder the panel showed before its drive list, the cursor on
// the entry it was on; false when there is none to go back to.
bool leave_drive_list(Panel& panel) {
  ShownBefore& before = before_drive_list[panel.side];
  if (before.path.empty()) return false;
  char path[PATH_BUF + 1];
  std::snprintf(path, sizeof path, "%s", before.path.c_str());
  panel.cursor = panel.top = 0;
  nacti_obsah(panel, path);
  for (int i = 0; i < panel.count; ++i)
    if (before.cursor_name == vyjisti_jmeno(panel, i)) panel.cursor = i;
  if (panel.cursor >= page_rows()) panel.top = std::max(0, panel.cursor - (page_rows() - 1));
  prekresli_stranku(panel);
  kurzor(panel, 1);
  return true;
}

void reload_both_from_paths() {
  obnov_soucasne(left);
  obnov_soucasne(right);
}

void leave(uint16_t word) {
  write_word(word);
  quit = true;
}

// The selection keys; false for any other key.
bool selection_key(Panel& panel, int key) {
  switch (key) {
    case KEY_IC:
    case KEY_SF:  // Shift+Down
      toggle_under_cursor(panel);
      break;
    case KEY_SR:  // Shift+Up
      toggle_under_cursor(panel, KEY_UP);
      break;
    case '+':
    case KEY_PAD_PLUS:
      select_by_template(panel, true);
      break;
    case '-':
    case KEY_PAD_MINUS:
      select_by_template(panel, false);
      break;
    case '*':
    case KEY_PAD_STAR:
      select_all(panel, -1);
      break;
    default:
      return false;
  }
  return true;
}

// The file commands, F3 to F8; false for any other key.
bool file_command_key(Panel& panel, int key) {
  switch (key) {
    // The viewer and an external program take the whole terminal: the
    // screen is laid out anew after them.
    case KEY_F(3):
      view_file(panel);
      lay_out();
      break;
    case KEY_F(4):
      edit_file(panel);
      lay_out();
      break;
    case KEY_F(5):
      process_entries(panel, EntryVerb::COPY);
      obnov_opacne(panel);
      break;
    case KEY_F(6):
      process_entries(panel, EntryVerb::MOVE);
      reload_both_from_paths();
      break;
    case KEY_F(7):
      make_directory(panel);
      break;
    case KEY_F(8):
    case KEY_DC:
      // Only a plain Yes deletes: a box that could not be shown answers 0.
      if (MessageBox("Delete file(s)?", mb_type(MB_SET_YESNO, 2)) == MB_YES) {
        process_entries(panel, EntryVerb::DELETE);
        obnov_soucasne(panel);
      }
      break;
    default:
      return false;
  }
  return true;
}

void act(int key) {
  Panel& panel = active();
  if (key == KEY_RESIZE) return lay_out();
  if (key == KEY_CTRL_C) errexit("MirvoShell interrupted by user.");
  if (key == KEY_F(10)) return leave(M_LQUIT);
  if (key == shift_f10_key()) return leave(M_QUIT);
  if (!panel_shown(panel)) return;  // nothing to act on while the frame is not shown
  // First of the panel's keys: while a search is on, Backspace and the
  // printable keys edit it.
  if (quick_search_key(panel, key)) return;
  if (move_cursor(panel, key)) return;
  // Shift+F5 and Shift+F6 arrive as the terminal numbers its shifted keys.
  if (key == shift_f_key(5)) return copy_under_new_name(panel);
  if (key == shift_f_key(6)) return rename_in_panel(panel);
  if (selection_key(panel, key) || file_command_key(panel, key)) return;
  int chosen = 0;
  switch (key) {
    case KEY_TAB:
      aktivizuj(1 - aktivni);
      break;
    case KEY_LINE_FEED:
    case KEY_RETURN:
    case KEY_ENTER:
      if (panel.count > 0 && is_directory_entry(panel, panel.cursor)) zmenit_adresar(panel);
      break;
    case KEY_BACKSPACE:
    case KEY_DEL:
    case CTRL_H:
      go_up(panel);
      break;
    case '/':
    case KEY_PAD_SLASH:
      std::snprintf(panel.path, sizeof panel.path, "%s", DRIVE_LIST_MARKER);
      panel.cursor = panel.top = 0;
      obnov_soucasne(panel);
      break;
    case KEY_ESCAPE:
      if (shows_drive_list(panel) && leave_drive_list(panel)) break;
      obnov_soucasne(panel);
      break;
    case CTRL_R:
      obnov_soucasne(panel);
      break;
    case CTRL_L:
      // The terminal may show what others wrote over it: paint it all anew.
      clearok(curscr, TRUE);
      update_screen(true);
      break;
    case KEY_F(1):
      MessageBox(HELP_TEXT, mb_type(MB_SET_OK, 0));
      break;
    case KEY_F(2):
      if (execute_command("[ftp client]", "") == INTERPRETER_LEFT) {
        quit = true;  // the interpreter has ended the connection already
        break;
      }
      nacti_obsah_s_cestou(left);
      nacti_obsah_s_cestou(right);
      lay_out();
      break;
    case KEY_F(9):
      chosen = interakce_menu();
      reload_both_from_paths();
      lay_out();  // the settings chosen may change colours and columns
      // On the panels as read now, so the selection is not lost to the reading.
      if (chosen == MC_COMPARE) compare_panels();
      if (chosen == MC_COPY_AS) copy_under_new_name(active());
      if (chosen == MC_RENAME) rename_in_panel(active());
      if (chosen == MC_WATCH) watch_panels();
      break;
    case COMPARE_KEY:
      compare_panels();
      break;
    default:
      // A character no key above takes starts a search for a name.
      start_quick_search(panel, key);
      break;
  }
}

// act(key), noting the folder a panel showed when the key took it into its
// drive list ("/", or ".." at the top).
void act_noting_drive_list(int key) {
  Panel& panel = active();
  if (shows_drive_list(panel) || panel.count == 0) return act(key);
  ShownBefore before{panel.path, vyjisti_jmeno(panel, panel.cursor)};
  act(key);
  if (shows_drive_list(panel)) before_drive_list[panel.side] = before;
}

// One key from the active panel's window, or ERR when none came in time.
// Signals are looked at between reads: an interrupt ends the program, as
// Ctrl-C typed does; a hang-up or termination leaves as F10 does.
int next_key(int* failed_reads) {
  // A hang-up raises both flags: it leaves quietly, before Ctrl-C is asked.
  if (LEAVE_flag.load()) {
    leave(M_LQUIT);
    return ERR;
  }
  if (user_break()) errexit(break_message("MirvoShell").c_str());
  update_screen();
  WINDOW* window = panel_window(active()) != nullptr ? panel_window(active()) : stdscr;
  wtimeout(window, KEY_WAIT_MS);
  auto asked = std::chrono::steady_clock::now();
  int key = wgetch(window);
  if (key != ERR) {
    *failed_reads = 0;
  } else if (std::chrono::steady_clock::now() - asked < std::chrono::milliseconds(KEY_WAIT_MS / 4) &&
             ++*failed_reads >= MAX_FAILED_READS) {
    LEAVE_flag = 1;
  }
  return key;
}

void say_nothing(const char*) {}
void nothing_before_exit(const char*) {}

// What the floors below ask of and tell the user while the screen is up:
// the boxes answer, notes stay off the screen (the outcome says it all).
const FrontEnd shell_front_end = {
    ask_overwrite,    box_file_started,    box_file_progress, box_file_finished, box_entry_deleted,
    box_stop_wanted,  say_nothing,         nothing_before_exit, end_screen,      lay_out,
};

}  // namespace

void do_shell() {
  load_shell_settings(cfg_fname);
  if (start_screen() != 0) {
    do_client(0, nullptr);
    return;
  }
  const FrontEnd* before = install_front_end(&shell_front_end);
  init_menu();
  quit = false;
  aktivni = 0;
  lay_out();
  inicializace_okna(left, 0);
  inicializace_okna(right, 1);
  aktivizuj(0);
  int failed_reads = 0;
  while (!quit) {
    int key = next_key(&failed_reads);
    if (key != ERR && !quit) act_noting_drive_list(key);
  }
  konec_menu();
  end_progress_box();
  install_front_end(before);
  drop_windows();
  end_screen();
}

}  // namespace mirvo
