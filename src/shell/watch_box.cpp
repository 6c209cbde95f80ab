// watch_box.cpp — the shell's side of a watch: its box, its keys, its count.
#include "shell/watch_box.h"

#include <panel.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "client/watch.h"
#include "shell/dialogs.h"
#include "shell/names.h"
#include "shell/panels.h"
#include "shell/screen.h"

namespace mirvo {

namespace {

// Runs a watch from the two-panel shell inside a small curses box. watch_panels resets the
// counters, opens the box and hands watch_put a table of hooks; through these the watch polls the
// keys, stores new counts or messages and redraws. The hooks share their state in file-level
// variables, so there is room for one watch at a time.
constexpr int BOX_COLUMNS = 70;

WINDOW* box_window = nullptr;
PANEL* box_panel = nullptr;
long files_sent = 0, files_failed = 0;
std::string told;  // the last thing the watch told, shown under the count

void close_box() {
  if (box_window == nullptr) return;
  // The panel refers to the window, so it goes first.
  del_panel(box_panel);
  delwin(box_window);
  box_window = nullptr;
  box_panel = nullptr;
  update_panels();
}

// One row of the box, cut to its width.
void row(int y, const std::string& text) {
  // Leaves out the two border columns: a 70-column box has 68 for text.
  int width = getmaxx(box_window) - 2;
  display_N_spaces(box_window, y, 1, width);
  mvwaddstr(box_window, y, 1, screen_text(text, width).c_str());
}

void draw() {
  if (box_window == nullptr) return;
  std::string count = "Sent " + std::to_string(files_sent) + (files_sent == 1 ? " file" : " files");
  if (files_failed > 0) count += ", " + std::to_string(files_failed) + " failed";
  row(1, "Watching " + std::string(left.path) + " -> " + right.path);
  row(2, count + " (Esc stops)");
  row(3, told);
  update_screen();
}

void open_box() {
  close_box();
  int width = std::min(BOX_COLUMNS, COLS);
  int height = std::min(5, LINES);
  // On an 80 by 24 screen the box starts at row (24 - 5 - 1) / 2 = 9, column 5; the max keeps it
  // on screen when the terminal is tiny.
  box_window = newwin(height, width, std::max(0, (LINES - height - 1) / 2), std::max(0, (COLS - width) / 2));
  if (box_window == nullptr) return;
  box_panel = new_panel(box_window);
  keypad(box_window, TRUE);
  box(box_window, 0, 0);
  mvwaddstr(box_window, 0, 2, " Send as you save ");
  draw();
}

// The keys waiting: true when one ends the watch.
bool key() {
  WINDOW* window = box_window != nullptr ? box_window : stdscr;
  // Without delay, wgetch returns ERR once no key waits, so polling never holds up the watch.
  nodelay(window, TRUE);
  bool stop = false;
  for (int k; !stop && (k = wgetch(window)) != ERR;) {
    if (k == KEY_RESIZE) {
      follow_resize();
      open_box();
    }
    stop = k == KEY_ESCAPE || k == KEY_CTRL_C;
  }
  nodelay(window, FALSE);
  return stop;
}

void sent(long files, long failed) {
  // The arguments are running totals, so they replace the old counts.
  files_sent = files;
  files_failed = failed;
  // A progress box may have stood over ours.
  touchwin(box_window);
  draw();
}

void tell(const char* message) {
  told = message;
  draw();
}

const WatchHooks hooks{STDIN_FILENO, key, sent, tell};

}  // namespace

void watch_panels() {
  if (std::strcmp(left.path, DRIVE_LIST_MARKER) == 0 || std::strcmp(right.path, DRIVE_LIST_MARKER) == 0) {
    MessageBox("Send as you save needs a folder in each panel.", mb_type(MB_SET_OK, 0));
    return;
  }
  // Cleared before open_box, which draws them at once.
  files_sent = files_failed = 0;
  told.clear();
  open_box();
  int result = watch_put("", "*", nullptr, &hooks);
  close_box();
  // The box that showed the reason is gone by now, so a watch that failed before counting any file
  // repeats its last message here.
  if (result != 0 && files_sent == 0 && files_failed == 0 && !told.empty())
    MessageBox(told.c_str(), mb_type(MB_SET_OK, 0));
  obnov_soucasne(left);
  obnov_soucasne(right);
}

}  // namespace mirvo
