// menu_screen.h — MirvoShell's menu as the screen shows it, for the screen
// tests: each level's items as drawn, and where a box stands and which item
// it highlights.
#pragma once

#include <string>
#include <vector>

#include "../support/screen.h"

namespace mirvo::testing {

constexpr int BOX = 22;  // a menu box's width

// An item's 20 cells as drawn: the mark, the text, ">" for a submenu.
inline std::string item(const std::string& text, bool submenu = false, char mark = ' ') {
  std::string cells = mark + text;
  cells.resize(19, ' ');
  return cells + (submenu ? ">" : " ");
}
inline const std::string SEPARATOR = "-";

inline const std::vector<std::string> TOP = {
    item("Dir listing", true),  SEPARATOR,
    item("List sorting", true), SEPARATOR,
    item("Set options", true),  SEPARATOR,
    item("Copy as (Shift+F5)"), item("Rename (Shift+F6)"),
    item("Compare panels"),     item("Send as you save"),
    SEPARATOR,
    item("Save settings"),      SEPARATOR,
    item("Back to MirvoShell")};
// The submenus with the check marks of the default settings.
inline const std::vector<std::string> LISTING = {item("Size", false, '+'), item("Date", false, '+'), item("Time")};
inline const std::vector<std::string> SORTING = {item("by Name", false, '+'),
                                                 item("by Ext"),
                                                 item("by Date"),
                                                 item("by Size"),
                                                 item("Unsorted"),
                                                 SEPARATOR,
                                                 item("Reverse")};
inline const std::vector<std::string> OPTIONS = {
    item("Control checksum"), item("Always overwrite"), SEPARATOR,          item("Smooth scrolling", false, '+'),
    item("DirectoryLines"),
    item("Path to viewer"),   item("Path to editor"),   item("Path to TMP")};

// The box of `items` with its top-left corner at (`row`, `column`) is on screen.
inline bool shows_box(const std::vector<std::vector<Cell>>& cells, int row, int column,
                      const std::vector<std::string>& items) {
  int rows = static_cast<int>(items.size()) + 2;
  if (row + rows > static_cast<int>(cells.size())) return false;
  if (Screen::span(cells[row], column, BOX) != TL + repeat(H, 20) + TR) return false;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    std::string inner = items[i] == SEPARATOR ? repeat(H, 20) : items[i];
    if (Screen::span(cells[row + 1 + i], column, BOX) != V + inner + V) return false;
  }
  return Screen::span(cells[row + rows - 1], column, BOX) == BL + repeat(H, 20) + BR;
}

// The one item row of the box at (`row`, `column`) drawn plain while the
// rest of the box is in reverse video; -1 when the box is not drawn so.
inline int highlighted(const std::vector<std::vector<Cell>>& cells, int row, int column, int count) {
  int found = -1;
  if (row + count + 2 > static_cast<int>(cells.size())) return -1;
  for (int r = 0; r < count + 2; ++r) {
    const std::vector<Cell>& line = cells[row + r];
    if (column + BOX > static_cast<int>(line.size())) return -1;
    if (!Screen::reversed(line, column, 1) || !Screen::reversed(line, column + BOX - 1, 1)) return -1;
    if (Screen::reversed(line, column + 1, 20)) continue;
    for (int c = column + 1; c < column + 21; ++c)
      if (line[c].reverse) return -1;
    if (r == 0 || r == count + 1 || found >= 0) return -1;
    found = r - 1;
  }
  return found;
}

// Waits until the box of `items` stands at (`row`, `column`) of `screen`
// with item `plain` highlighted.
inline bool wait_box(Screen& screen, int row, int column, const std::vector<std::string>& items, int plain,
                     double seconds = 10) {
  return wait_until(
      [&] {
        auto cells = screen.cells();
        return shows_box(cells, row, column, items) &&
               highlighted(cells, row, column, static_cast<int>(items.size())) == plain;
      },
      seconds);
}

}  // namespace mirvo::testing
