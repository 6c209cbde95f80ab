// shell_viewer_driver.cpp — runs MirvoShell's internal viewer on a real
// terminal for the screen tests and the viewer benchmark, over a screen
// full of dots so a test sees what the viewer covered come back. Each file
// is viewed in turn, in one run (so settings kept between viewings show);
// after each viewing the screen says "RETURNED <n>" and waits for a key.
//
//   shell_viewer_driver FILE...
#include <curses.h>
#include <panel.h>

#include <cstdio>
#include <string>

#include "shell/screen.h"
#include "shell/viewer.h"

int main(int argc, char** argv) {
  using namespace mirvo;
  if (argc < 2) {
    std::fprintf(stderr, "usage: shell_viewer_driver FILE...\n");
    return 1;
  }
  if (start_screen() != 0) return 2;
  for (int row = 0; row < LINES; ++row) mvaddstr(row, 0, std::string(COLS - (row == LINES - 1), '.').c_str());
  refresh();
  for (int i = 1; i < argc; ++i) {
    viewer(argv[i]);
    touchwin(stdscr);
    mvaddstr(0, 0, ("RETURNED " + std::to_string(i)).c_str());
    update_panels();
    doupdate();
    getch();
  }
  end_screen();
  return 0;
}
