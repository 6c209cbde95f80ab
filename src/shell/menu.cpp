// menu.cpp — the generic pull-down menu and the shell's menu of settings.
#include "shell/menu.h"

#include <panel.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "client/entry.h"
#include "link/errexit.h"
#include "protocol/strings.h"
#include "shell/dialogs.h"
#include "shell/panels.h"
#include "shell/screen.h"
#include "shell/settings.h"

namespace mirvo {

MenuItem* pmenu = nullptr;
int end_menu = 0;

namespace {

constexpr int BOX_WIDTH = MENU_WIDTH + 2;  // an item and the border on each side

// `to` must hold MENU_TEXT_MAX + 1 bytes. A null `text` leaves it as it was, which for a new
// MenuItem means empty.
void copy_text(char* to, const char* text) {
  if (text == nullptr) return;
  std::strncpy(to, text, MENU_TEXT_MAX);
  // strncpy writes no terminator when the text has MENU_TEXT_MAX characters or more.
  to[MENU_TEXT_MAX] = '\0';
}

int count_items(MenuItem* first) {
  int n = 0;
  for (MenuItem* item = first; item != nullptr; item = item->next) ++n;
  return n;
}

// Null when the menu has no item at `index`; separators count as items here, so an index is also
// the item's row in the box.
MenuItem* item_at(MenuItem* first, int index) {
  MenuItem* item = first;
  for (int i = 0; item != nullptr && i < index; ++i) item = item->next;
  return item;
}

bool enabled_at(MenuItem* first, int index) {
  MenuItem* item = item_at(first, index);
  return item != nullptr && (item->flags & MI_ENABLED) != 0;
}

// The next index after `index` in `direction` (1 or -1) whose item is
// enabled, going round at most once.
int find_enabled(MenuItem* first, int index, int count, int direction) {
  if (count <= 0) return index;
  int i = index;
  // The last of the `count` steps lands on `index` itself, so a lone enabled item is found again
  // and a menu without one ends the loop.
  for (int step = 0; step < count; ++step) {
    // % keeps the sign of a negative number, hence the added `count`: going back from 0 among 14
    // items gives -1, then 13.
    i = ((i + direction) % count + count) % count;
    if (enabled_at(first, i)) return i;
  }
  return index;
}

// Calls `act` for every item of the menu at `first` and of all its submenus.
template <typename Act>
void for_each_item(MenuItem* first, Act act) {
  for (MenuItem* item = first; item != nullptr; item = item->next) {
    act(item);
    if (item->submenu != nullptr) for_each_item(item->submenu, act);
  }
}

// The shell's menu as a flat array: each submenu's items follow the top
// level, in the order of their parents. Items without text are separators.
struct ShellItem {
  // `parent` is a row number of SHELL_MENU, so a row added or moved means renumbering the parents
  // that point past it. Rows with the same parent must stay together, because new_menu starts a
  // menu at each change of parent.
  const char* text;
  int command;
  int parent;
};
constexpr ShellItem SHELL_MENU[] = {
    {"Dir listing", MC_LISTING, -1},         // 0
    {nullptr, 0, -1},                        // 1
    {"List sorting", MC_SORTING, -1},        // 2
    {nullptr, 0, -1},                        // 3
    {"Set options", MC_OPTIONS, -1},         // 4
    {nullptr, 0, -1},                        // 5
    {"Copy as (Shift+F5)", MC_COPY_AS, -1},  // 6
    {"Rename (Shift+F6)", MC_RENAME, -1},    // 7
    {"Compare panels", MC_COMPARE, -1},      // 8
    {"Send as you save", MC_WATCH, -1},      // 9
    {nullptr, 0, -1},                        // 10
    {"Save settings", MC_SAVE, -1},          // 11
    {nullptr, 0, -1},                        // 12
    {"Back to MirvoShell", MC_BACK, -1},     // 13
    {"Size", MC_SIZE, 0},                    // 14
    {"Date", MC_DATE, 0},                    // 15
    {"Time", MC_TIME, 0},                    // 16
    {"by Name", MC_BY_NAME, 2},              // 17
    {"by Ext", MC_BY_EXT, 2},                // 18
    {"by Date", MC_BY_DATE, 2},              // 19
    {"by Size", MC_BY_SIZE, 2},              // 20
    {"Unsorted", MC_UNSORTED, 2},            // 21
    {nullptr, 0, 2},                         // 22
    {"Reverse", MC_REVERSE, 2},              // 23
    {"Control checksum", MC_CHECKSUM, 4},    // 24
    {"Always overwrite", MC_OVERWRITE, 4},   // 25
    {nullptr, 0, 4},                         // 26
    {"Smooth scrolling", MC_SMOOTH, 4},      // 27
    {"DirectoryLines", MC_DIRLINES, 4},      // 28
    {"Path to viewer", MC_VIEWER, 4},        // 29
    {"Path to editor", MC_EDITOR, 4},        // 30
    {"Path to TMP", MC_TEMP, 4},             // 31
};
constexpr int SHELL_MENU_ITEMS = sizeof SHELL_MENU / sizeof SHELL_MENU[0];

// Letters are upper case here; the case of _sort_jak carries Reverse separately.
struct SortChoice {
  int command;
  char letter;
};
constexpr SortChoice SORT_CHOICES[] = {
    {MC_BY_NAME, 'N'}, {MC_BY_EXT, 'E'}, {MC_BY_DATE, 'D'}, {MC_BY_SIZE, 'S'}, {MC_UNSORTED, 'U'},
};

// Settings that are on exactly while their item is checked.
struct MarkedSetting {
  int command;
  int* setting;
};
const MarkedSetting MARKED_SETTINGS[] = {
    {MC_SIZE, &vypisovat_delku}, {MC_DATE, &vypisovat_datum},         {MC_TIME, &vypisovat_cas},
    {MC_CHECKSUM, &_checksum},   {MC_OVERWRITE, &_default_overwrite}, {MC_SMOOTH, &smoothscroll},
};

// `setting` must point to a buffer of PATH_BUF bytes, the size interakce_menu gives EditBox to
// edit it in place.
struct PathBox {
  int command;
  const char* title;
  const char* prompt;
  char* setting;
};
const PathBox PATH_BOXES[] = {
    {MC_VIEWER, "External Viewer", "Enter path to external file viewer", path_to_viewer},
    {MC_EDITOR, "External Editor", "Enter path to external text editor", path_to_editor},
    {MC_TEMP, "Temporary place", "Enter path to folder for temporary files", path_to_temp},
};

// Asks for a new DirectoryLines; a number out of its range is refused with a
// box and changes nothing.
void edit_directory_lines() {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(dirbuf_lines));
  if (!EditBox("DirectoryLines", "Entries a listing holds at most (1 to 32767)", text, sizeof text)) return;
  char* end = nullptr;
  long lines = std::strtol(text, &end, 10);
  while (end != nullptr && *end == ' ') ++end;
  // An empty field leaves `end` at `text`. A field of blanks gets past that test, as the loop
  // above has moved `end` on, but its value 0 fails the range. Text after the number, as in "12x",
  // leaves `end` short of the terminator.
  if (end == text || end == nullptr || *end != '\0' || lines < 1 || lines > static_cast<long>(MAX_DIRECTORY_LINES)) {
    MessageBox("DirectoryLines must be a number from 1 to 32767.", MB_SET_OK);
    return;
  }
  dirbuf_lines = static_cast<int16_t>(lines);
}

// Writes both sections of the configuration file with the settings in force.
void save_settings() {
  // Both sections are written before either result is tested, so a failure in the first doesn't
  // keep the second from being tried.
  int main_section = config_file(cfg_fname, 1);
  int shell_section = shell_config_file(cfg_fname, 1);
  if (main_section < 0 || shell_section < 0) {
    std::string message = std::string("Can't write the configuration file ") + cfg_fname;
    MessageBox(message.c_str(), MB_SET_OK);
  }
}

}  // namespace

MenuItem* new_item(const char* text, const char* text2, int command, int parent) {
  MenuItem* item = new (std::nothrow) MenuItem;
  if (item == nullptr) return nullptr;
  copy_text(item->text, text);
  copy_text(item->text2, text2);
  // The copied text decides, so null and "" both make a separator. It never gets MI_ENABLED, which
  // is what makes the highlight skip it.
  item->flags = item->text[0] != '\0' ? MI_ENABLED : MI_SEPARATOR;
  item->command = command;
  item->parent = parent;
  return item;
}

// Works in two passes: the first hangs each run of items under its parent, the second chains
// neighbours that share a parent. In SHELL_MENU rows 14 to 16 have parent 0, so row 14 becomes the
// submenu of "Dir listing", and row 13 ends the top level because row 14 has another parent.
MenuItem* new_menu(MenuItem** array) {
  int count = 0;
  while (array[count] != nullptr) ++count;
  if (count == 0) return nullptr;
  int last_parent = -1;
  for (int i = 0; i < count; ++i) {
    MenuItem* item = array[i];
    item->submenu = nullptr;
    int parent = item->parent;
    // Only the first item of a run is linked to the parent; the others are reached through `next`.
    if (parent < 0 || parent == last_parent) continue;
    last_parent = parent;
    // Only an earlier item can own a submenu: links then always point
    // forward, so the tree has no cycle.
    if (parent < i) {
      array[parent]->submenu = item;
      array[parent]->flags |= MI_SUBMENU;
    }
  }
  for (int i = count - 1; i >= 0; --i)
    array[i]->next = i + 1 < count && array[i + 1]->parent == array[i]->parent ? array[i + 1] : nullptr;
  return array[0];
}

void free_menu(MenuItem* first) {
  while (first != nullptr) {
    // `next` has to be read before the item is deleted. The recursion ends at items without a
    // submenu, where `first` is null.
    MenuItem* next = first->next;
    free_menu(first->submenu);
    delete first;
    first = next;
  }
}

void show_items(WINDOW* window, MenuItem* first, int highlighted) {
  int row = 0;
  for (MenuItem* item = first; item != nullptr; item = item->next, ++row) {
    if (row == highlighted)
      wattroff(window, A_REVERSE);
    else
      wattron(window, A_REVERSE);
    if (item->flags & MI_SEPARATOR) {
      mvwhline(window, row, 0, ACS_HLINE, MENU_WIDTH);
      continue;
    }
    bool disabled = (item->flags & MI_ENABLED) == 0;
    bool dim = disabled && has_dim;
    char line[MENU_WIDTH + 1];
    // Where the screen can't dim, a disabled item is told by its dashes; the text is then laid
    // over the filling.
    std::memset(line, disabled && !dim ? '-' : ' ', MENU_WIDTH);
    line[MENU_WIDTH] = '\0';
    // A text of at most 18 characters fills cells 1 to 18 of 20, which leaves cell 0 for "+" and
    // cell 19 for ">".
    std::memcpy(line + 1, item->text, std::strlen(item->text));
    if (item->flags & MI_SUBMENU) line[MENU_WIDTH - 1] = '>';
    if (dim) wattron(window, A_DIM);
    mvwaddnstr(window, row, 0, line, MENU_WIDTH);
    if (item->flags & MI_CHECKED) mvwaddch(window, row, 0, '+');
    if (dim) wattroff(window, A_DIM);
  }
  // A highlighted last item would otherwise leave the window without the reverse video show_menu
  // gave it.
  wattron(window, A_REVERSE);
}

int find_menu_next(MenuItem* first, int index, int count) { return find_enabled(first, index, count, 1); }

int find_menu_prev(MenuItem* first, int index, int count) { return find_enabled(first, index, count, -1); }

void toggle_icheck(MenuItem* first, int command, int check) {
  for_each_item(first, [&](MenuItem* item) {
    if (item->command != command) return;
    // This flag makes show_menu flip the mark when the item is chosen, so an item becomes a check
    // item the first time its mark is set.
    item->flags |= MI_CHECKABLE;
    if (check)
      item->flags |= MI_CHECKED;
    else
      item->flags &= ~MI_CHECKED;
  });
}

int is_checked(MenuItem* first, int command) {
  for (MenuItem* item = first; item != nullptr; item = item->next) {
    if (item->command == command) return (item->flags & MI_CHECKED) ? 1 : 0;
    // An item without a submenu passes null and gets -1, so the search goes on with the next item;
    // 0 is a real answer and stops it.
    int below = is_checked(item->submenu, command);
    if (below >= 0) return below;
  }
  return -1;
}

// Each open level is one call of this function, and a submenu is a nested call. A level ends
// either by Left, which leaves end_menu at 0 so the level above goes on, or by setting end_menu,
// which ends the loops of all levels while the result is handed up.
int show_menu(MenuItem* first, int column, int row) {
  end_menu = 0;
  int count = count_items(first);
  if (count == 0) return 0;
  // Kept above the panels' footer and inside the right edge.
  int bottom = LINES - 3;
  if (row + count > bottom) row = bottom - count;
  // On 40 columns a submenu asked for at column 22 would reach 44, past 39, so it moves to 17 and
  // overlaps its parent.
  if (column + BOX_WIDTH > COLS - 1) column = COLS - 1 - BOX_WIDTH;
  row = std::max(row, 0);
  column = std::max(column, 0);

  WINDOW* outer = newwin(count + 2, BOX_WIDTH, row, column);
  if (outer == nullptr) return 0;
  WINDOW* inner = derwin(outer, count, MENU_WIDTH, 1, 1);
  PANEL* panel = inner != nullptr ? new_panel(outer) : nullptr;
  if (panel == nullptr) {
    if (inner != nullptr) delwin(inner);
    delwin(outer);
    return 0;
  }
  wattron(outer, A_REVERSE);
  box(outer, 0, 0);
  wattron(inner, A_REVERSE);
  // Without keypad mode the arrows and function keys would arrive as escape sequences instead of
  // single KEY_ codes.
  keypad(inner, TRUE);
  update_panels();

  int current = enabled_at(first, 0) ? 0 : find_menu_next(first, 0, count);
  int result = 0;
  for (int failed = 0; !end_menu;) {
    show_items(inner, first, current);
    update_panels();
    doupdate();
    int key = wgetch(inner);
    if (key == ERR) {
      // Only failures in a row count, since a key that is read sets the counter back to 0.
      if (++failed < MAX_FAILED_READS) continue;
      result = 0;
      end_menu = 1;  // no keyboard left: every level closes
      break;
    }
    failed = 0;
    if (key == KEY_RESIZE) {
      follow_resize();
      continue;
    }
    if (key == KEY_LEFT) break;
    MenuItem* item = item_at(first, current);
    bool usable = item != nullptr && (item->flags & MI_ENABLED);
    if ((is_enter_key(key) || key == KEY_RIGHT) && usable && item->submenu != nullptr) {
      // The submenu's top border takes the screen row above the chosen item, so its first item
      // stands level with that item unless the box has to be moved.
      result = show_menu(item->submenu, column + BOX_WIDTH, row + current);
    } else if (is_enter_key(key) && usable) {
      // The mark is flipped before the menu closes, and settings_from_marks later reads the new
      // state from the tree.
      if (item->flags & MI_CHECKABLE) item->flags ^= MI_CHECKED;
      result = item->command;
      end_menu = 1;
    } else if (is_cancel_key(key)) {
      result = 0;
      end_menu = 1;
    } else if (key == KEY_DOWN) {
      current = find_menu_next(first, current, count);
    } else if (key == KEY_UP) {
      current = find_menu_prev(first, current, count);
    }
  }
  // The panel goes before its window, and `inner` before `outer`, whose cells it shares.
  del_panel(panel);
  delwin(inner);
  delwin(outer);
  update_panels();
  return result;
}

// The values are matched to RecordSettings by position, so their order must follow its fields.
RecordSettings record_settings() {
  return {_case_sensitive != 0,
          _default_overwrite != 0,
          _send_subdir != 0,
          _keep_timestamp != 0,
          _checksum != 0,
          dirbuf_lines,
          _sort_jak};
}

void marks_from_settings(MenuItem* menu) {
  // toupper and islower need a value in the range of unsigned char; a plain char may be negative.
  unsigned char sort = static_cast<unsigned char>(_sort_jak);
  // Every choice is set or cleared, so one sort order at most stays checked. For 'd' that is "by
  // Date", and "Reverse" is checked below.
  for (const SortChoice& choice : SORT_CHOICES)
    toggle_icheck(menu, choice.command, std::toupper(sort) == choice.letter);
  toggle_icheck(menu, MC_REVERSE, std::islower(sort) != 0);
  for (const MarkedSetting& marked : MARKED_SETTINGS) toggle_icheck(menu, marked.command, *marked.setting != 0);
}

void settings_from_marks(MenuItem* menu, int command) {
  // Other commands leave the letter alone. Choosing "by Date" while "Reverse" is checked turns 'N'
  // into 'D' here and into 'd' below.
  for (const SortChoice& choice : SORT_CHOICES)
    if (command == choice.command) _sort_jak = choice.letter;
  unsigned char sort = static_cast<unsigned char>(_sort_jak);
  _sort_jak = static_cast<char>(is_checked(menu, MC_REVERSE) == 1 ? std::tolower(sort) : std::toupper(sort));
  // Unsorted has no reverse.
  if (std::toupper(sort) == 'U') _sort_jak = 'U';
  for (const MarkedSetting& marked : MARKED_SETTINGS) *marked.setting = is_checked(menu, marked.command) == 1;
}

void init_menu() {
  if (pmenu != nullptr) return;
  // The extra element stays null and ends the array for new_menu.
  MenuItem* array[SHELL_MENU_ITEMS + 1] = {};
  for (int i = 0; i < SHELL_MENU_ITEMS; ++i) {
    array[i] = new_item(SHELL_MENU[i].text, nullptr, SHELL_MENU[i].command, SHELL_MENU[i].parent);
    if (array[i] == nullptr) {
      // The items aren't linked yet, so free_menu could not reach them and each is deleted on its
      // own.
      for (int k = 0; k < i; ++k) delete array[k];
      errexit("Not enough memory for MirvoShell's menu.");
    }
  }
  pmenu = new_menu(array);
}

int interakce_menu() {
  if (pmenu == nullptr) return 0;
  // Both snapshots must be taken before the menu and the boxes can change a setting; they decide
  // below what is sent and what is redrawn.
  const RecordSettings before = record_settings();
  const int columns[] = {vypisovat_delku, vypisovat_datum, vypisovat_cas};
  marks_from_settings(pmenu);
  int command = show_menu(pmenu, 0, 0);
  for (const PathBox& box : PATH_BOXES)
    if (command == box.command) EditBox(box.title, box.prompt, box.setting, PATH_BUF);
  if (command == MC_DIRLINES) edit_directory_lines();
  // This comes before saving, so that the file gets the settings as they stand after this use of
  // the menu. After a cancel the marks still mirror the settings.
  settings_from_marks(pmenu, command);
  if (command == MC_SAVE) save_settings();
  // The parameters are sent only when a value they carry differs, so a change of columns or of a
  // path alone sends nothing.
  if (!(record_settings() == before)) send_parameters();
  // The panels hold a listing of DirectoryLines entries: their buffers
  // follow it, and the caller reads them again.
  if (record_settings().directory_lines != before.directory_lines) {
    resize_panel_buffers(left);
    resize_panel_buffers(right);
  }
  const int now[] = {vypisovat_delku, vypisovat_datum, vypisovat_cas};
  // Another column set changes the name width of every row.
  if (!std::equal(columns, columns + 3, now)) {
    prekresli_stranku(left);
    prekresli_stranku(right);
  }
  return command;
}

void konec_menu() {
  free_menu(pmenu);
  // A null pmenu makes interakce_menu return 0 and lets init_menu build the tree again.
  pmenu = nullptr;
}

}  // namespace mirvo
