// tool_screen.h — what the shell's test tools share: the backdrop a test
// sees a piece of the shell cover and uncover, the result file, and the end.
#pragma once

#include <curses.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/screen.h"

namespace mirvo::testing {

// Writes `text` to `path` whole: under another name first, then renamed, so
// a test that sees the file sees all of it.
inline void write_result(const std::string& path, const std::string& text) {
  std::string part = path + ".part";
  FILE* f = std::fopen(part.c_str(), "wb");
  if (f == nullptr) std::exit(3);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  std::rename(part.c_str(), path.c_str());
}

// Fills the screen with dots, all but its very last cell.
inline void backdrop() {
  for (int row = 0; row < LINES; ++row) mvaddstr(row, 0, std::string(COLS - (row == LINES - 1), '.').c_str());
  refresh();
}

// The screen as the tested piece left it, "RETURNED" at the start of the
// last row; then one key, and the screen ends.
inline void finish() {
  doupdate();
  mvaddstr(LINES - 1, 0, "RETURNED");
  refresh();
  getch();
  end_screen();
}

}  // namespace mirvo::testing
