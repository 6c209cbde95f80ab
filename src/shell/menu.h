// menu.h — MirvoShell's pull-down menu: a generic menu of items built from a
// flat array, and the shell's own menu that turns choices into settings.
#pragma once

#include <curses.h>

#include <cstdint>

namespace mirvo {

constexpr int MENU_TEXT_MAX = 18;  // characters of an item's text that are kept
constexpr int MENU_WIDTH = 20;     // cells of one drawn item

// Item flags.
enum : uint8_t {
  MI_ENABLED = 1,     // can be highlighted and chosen
  MI_SUBMENU = 2,     // has a submenu
  MI_SEPARATOR = 4,   // a line between groups, never enabled
  MI_CHECKED = 8,     // shows "+"
  MI_CHECKABLE = 16,  // choosing it toggles MI_CHECKED
};

struct MenuItem {
  char text[MENU_TEXT_MAX + 1] = {};   // empty for a separator
  char text2[MENU_TEXT_MAX + 1] = {};  // kept, never shown
  uint8_t flags = 0;
  int32_t command = 0;       // what show_menu returns when the item is chosen
  int32_t parent = -1;       // array index of the item whose submenu holds it; -1 top level
  MenuItem* next = nullptr;  // the next item of the same menu
  MenuItem* submenu = nullptr;
};

// The shell's menu tree, null outside init_menu .. konec_menu.
extern MenuItem* pmenu;
// Set when a choice or a cancel closes every open level of the menu.
extern int end_menu;

// A new item: `text` (null or empty: a separator, flag MI_SEPARATOR; else
// enabled, MI_ENABLED) and `text2` (null: none) cut to MENU_TEXT_MAX
// characters, with `command` and `parent`. Returns null when no memory.
MenuItem* new_item(const char* text, const char* text2, int command, int parent);

// Links the null-ended `array` into a tree and returns its first item (null
// for an empty array). Each run of consecutive items with the same parent
// index becomes one menu, chained by next in array order; the first item of
// each run becomes its parent's submenu and the parent gets MI_SUBMENU. The
// items with parent -1 make the top level, which starts at index 0. A parent
// index that does not name an earlier item of the array links nothing. The
// items of one menu must be contiguous for free_menu to reach them all.
MenuItem* new_menu(MenuItem** array);

// Deletes the items of the menu that starts at `first` and, through them,
// of all their submenus.
void free_menu(MenuItem* first);

// Draws the items of the menu starting at `first` into `window` (one row
// each, MENU_WIDTH cells) in reverse video, except the item at `highlighted`
// which is drawn plain: a separator as a line, an item as a blank, its text
// from the second cell and ">" in the last cell when it has a submenu, "+" in
// the first cell when checked. A disabled item is dim where the screen shows
// dim (has_dim), else filled with "-" instead of blanks.
void show_items(WINDOW* window, MenuItem* first, int highlighted);

// The index of the next enabled item of the `count` items starting at
// `first` after `index`, wrapping from the last to the first; `index` itself
// when no other item is enabled.
int find_menu_next(MenuItem* first, int index, int count);
// As find_menu_next, going back and wrapping from the first to the last.
int find_menu_prev(MenuItem* first, int index, int count);

// Makes every item with `command`, in this menu and all its submenus,
// checkable, checked when `check` is nonzero and unchecked otherwise.
void toggle_icheck(MenuItem* first, int command, int check);
// 1 when the first item with `command` (each item before its submenu, depth
// first) is checked, 0 when it is not, -1 when no item has it.
int is_checked(MenuItem* first, int command);

// Opens the menu starting at `first` with its top-left corner at (`row`,
// `column`), kept on the screen, and lets the user choose: Up and Down move
// the highlight over enabled items, wrapping; Enter or Right on an item with
// a submenu opens that submenu beside it; Enter on another item toggles its
// check (if checkable) and chooses it, which closes every level; Escape, F9,
// F10 and Undo close every level; Left closes this level only. Returns the
// chosen item's command, or 0 when nothing was chosen (also when the screen
// has no room for the menu).
int show_menu(MenuItem* first, int column, int row);

// Commands of the shell's menu.
enum : int {
  MC_BACK = 0,
  MC_LISTING = 2,
  MC_SORTING = 1,
  MC_OPTIONS = 3,
  MC_SAVE = 4,
  MC_COMPARE = 5,
  MC_COPY_AS = 6,
  MC_RENAME = 7,
  MC_WATCH = 8,
  MC_BY_NAME = 101,
  MC_BY_EXT = 102,
  MC_BY_DATE = 103,
  MC_BY_SIZE = 104,
  MC_UNSORTED = 105,
  MC_REVERSE = 106,
  MC_SIZE = 201,
  MC_DATE = 202,
  MC_TIME = 203,
  MC_SMOOTH = 301,
  MC_VIEWER = 302,
  MC_EDITOR = 303,
  MC_TEMP = 304,
  MC_CHECKSUM = 306,
  MC_OVERWRITE = 307,
  MC_DIRLINES = 308,
};

// Builds the shell's menu once (kept in pmenu).
void init_menu();
// One use of the menu (F9): opens it with check marks taken from the
// settings and carries out the chosen command, except MC_COMPARE,
// MC_COPY_AS, MC_RENAME and MC_WATCH, which the caller carries out once the
// panels are read again. Returns the chosen command (0 for none).
int interakce_menu();
// Releases the shell's menu.
void konec_menu();

// The settings the parameter record carries, as the server would see them.
struct RecordSettings {
  bool case_sensitive, overwrite, subdirs, keep_timestamp, checksum;
  int directory_lines;
  char sort;
  bool operator==(const RecordSettings&) const = default;
};
RecordSettings record_settings();

// Sets the check marks of the shell's `menu` from the settings: the sort
// order (DirSort's letter, Reverse for a lower-case one), the three columns,
// CRC, Overwritting and SmoothScroll.
void marks_from_settings(MenuItem* menu);
// After `command` was chosen from `menu`: a sort choice sets DirSort's
// letter, Reverse's mark sets its case (never for "U"), and the marked
// settings take their marks.
void settings_from_marks(MenuItem* menu, int command);

}  // namespace mirvo
