// panels.cpp — the two directory windows: loading a listing from either
// side, drawing its rows, path header, title and footer, the active panel
// and changing directory.
#include "shell/panels.h"

#include <panel.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>

#include "client/entry.h"
#include "files/entry_mark.h"
#include "files/listing.h"
#include "files/match.h"
#include "files/paths.h"
#include "link/buffers.h"
#include "link/primitives.h"
#include "link/setup.h"
#include "protocol/strings.h"
#include "protocol/words.h"
#include "shell/dialogs.h"
#include "shell/footer.h"
#include "shell/names.h"
#include "shell/row_name.h"
#include "shell/screen.h"
#include "shell/settings.h"

namespace mirvo {

Panel left, right;
int aktivni = 0;
WINDOW* pwinl = nullptr;
WINDOW* pwinr = nullptr;
void (*keep_marks_that_hold)() = nullptr;

namespace {

constexpr int MARK_WIDTH = 1;
constexpr const char* CANNOT_CHANGE = "Can not change to that directory.";
constexpr const char* TOO_LONG = "The listing is too long to show; raise DirectoryLines.\n";

// Bytes of listing lines the panel's entries hold room for.
size_t capacity(const Panel& panel) { return panel.entries.empty() ? 0 : panel.entries.size() - 1; }

int side_column(const Panel& panel) { return panel.side * half_width(); }

Panel& other(const Panel& panel) { return &panel == &left ? right : left; }

// The text after the last entry: the totals line or the drive count.
char* footer_text(Panel& panel) { return entry_at(panel, panel.count); }

void normal_attributes(WINDOW* window) { wattrset(window, use_colors ? COLOR_PAIR(PAIR_TEXT) : A_NORMAL); }

// Loads the listing of the side's current directory (after entry 0) or its
// drive list (from entry 0 on); returns the text's length, or -1 when it
// did not fit.
long receive_listing(Panel& panel, char* at, size_t room, uint16_t word) {
  if (on_server(panel)) {
    write_word(word);
    if (word == M_DIR) send_string("");
    if (receive_string(at, room) != 0) return -1;
  } else if (word == M_DIR) {
    at[0] = '\0';
    std::vector<std::string> names;
    std::vector<const char*> marks;
    list_dir_named("", at, room, &names, &marks);
    panel.names.insert(panel.names.end(), names.begin(), names.end());
    panel.marks.insert(panel.marks.end(), marks.begin(), marks.end());
  } else {
    list_drives(at, room);
  }
  return static_cast<long>(std::strlen(at));
}

// The folder each panel's entries were read from; empty while they are
// none (before the first reading, after a folder that could not be entered).
std::string listed[2];

// What a panel shows of the folder it reads again: its entries' names, which
// of them are selected, the cursor's entry and its window row.
struct Kept {
  bool again = false;  // the folder read is the one listed: what follows holds
  std::vector<std::string> names;
  std::vector<bool> chosen;
  int cursor = 0;
  int row = 0;
};

// Before `panel` reads `path` (a "/" may be missing): what to keep when
// that is the folder it shows.
Kept keep_panel(Panel& panel, const char* path) {
  Kept kept;
  const std::string shown = listed[panel.side];
  listed[panel.side].clear();  // the entries are about to be replaced
  kept.again = !shown.empty() && (path == shown || path + std::string("/") == shown);
  if (!kept.again) return kept;
  for (int i = 0; i < panel.count; ++i) {
    kept.names.push_back(vyjisti_jmeno(panel, i));
    kept.chosen.push_back(panel.selected[i] != 0);
  }
  kept.cursor = panel.cursor;
  kept.row = panel.cursor - panel.top;
  return kept;
}

// After `panel` read its folder: the entries of the old selection that are
// still there are selected again, and the cursor goes back to its entry, or
// when that is gone to the next one still there (else the last before it),
// in the same window row where the page allows. Then the "Compare panels"
// marks that no longer hold are dropped.
void restore_panel(Panel& panel, const Kept& kept) {
  listed[panel.side] = panel.path;
  if (!kept.again) return;
  std::unordered_map<std::string, int> now;
  for (int i = 0; i < panel.count; ++i) now.emplace(vyjisti_jmeno(panel, i), i);
  auto find = [&](size_t k) {
    auto found = now.find(kept.names[k]);
    return found == now.end() ? -1 : found->second;
  };
  for (size_t k = 0; k < kept.names.size(); ++k) {
    int i = kept.chosen[k] ? find(k) : -1;
    if (i >= 0 && !is_parent_entry(panel, i)) panel.selected[i] = 1;
  }
  int at = -1;
  for (size_t k = kept.cursor; k < kept.names.size() && at < 0; ++k) at = find(k);
  for (int k = std::min<int>(kept.cursor, kept.names.size()) - 1; k >= 0 && at < 0; --k) at = find(k);
  if (at < 0) at = std::clamp(kept.cursor, 0, std::max(panel.count - 1, 0));
  const int rows = std::max(page_rows(), 1);
  panel.cursor = at;
  panel.top = std::clamp(at - kept.row, 0, std::max(panel.count - rows, 0));
  if (panel.top > at) panel.top = at;
  if (at >= panel.top + rows) panel.top = at - rows + 1;
  if (keep_marks_that_hold != nullptr) keep_marks_that_hold();
}

// Moves the side's current directory to `path`; false when refused.
bool enter_directory(Panel& panel, const char* path) {
  if (!on_server(panel)) return change_dir(path, nullptr) == 1;
  char answer[PATH_BUF];
  write_word(M_CD);
  send_string(path);
  read_word();  // the string that follows says it all
  receive_string_or_exit(answer, sizeof answer);
  return std::strcmp(answer, "BAD DIRECTORY") != 0;
}

}  // namespace

int half_width() { return COLS / 2; }
int page_rows() { return LINES - 8; }
char* entry_at(Panel& panel, int index) { return panel.entries.data() + index * LISTING_LINE; }
bool is_directory_entry(Panel& panel, int index) { return is_dir_line(entry_at(panel, index)); }

const char* cut_limit(const Panel& panel) {
  if (panel.cut == LISTING_WHOLE) return nullptr;
  return panel.cut == LISTING_FULL ? "DirectoryLines" : "server max ~510";
}

bool panel_shown(const Panel& panel) { return panel_window(panel) != nullptr && screen_started(); }

void inicializace_okna(Panel& panel, int side) {
  size_t lines = static_cast<size_t>(listing_lines()) + 2;
  panel.entries.assign(lines * LISTING_LINE + 1, '\0');
  panel.selected.assign(lines, 0);
  panel.path[0] = '\0';
  panel.count = 0;
  panel.top = 0;
  panel.cursor = 0;
  panel.side = side;
  panel.cursor_shown = 0;
  vypis_titulek(panel);
  nacti_obsah_s_cestou(panel);
}

void resize_panel_buffers(Panel& panel) {
  if (panel.entries.empty()) return;
  size_t lines = static_cast<size_t>(listing_lines()) + 2;
  if (lines * LISTING_LINE == capacity(panel)) return;
  panel.entries.resize(lines * LISTING_LINE + 1, '\0');
  panel.entries.back() = '\0';  // a text cut by the shrinking still ends
  panel.selected.resize(lines, 0);
  // The last line holds the footer text until the panel is read again.
  if (static_cast<size_t>(panel.count) + 1 > lines) {
    panel.count = static_cast<int>(lines) - 1;
    footer_text(panel)[0] = '\0';
    if (panel.names.size() > static_cast<size_t>(panel.count)) panel.names.resize(panel.count);
    if (panel.marks.size() > static_cast<size_t>(panel.count)) panel.marks.resize(panel.count);
  }
  panel.cursor = std::min(panel.cursor, std::max(panel.count - 1, 0));
  panel.top = std::min(panel.top, panel.cursor);
}

void nacti_obsah_s_cestou(Panel& panel) {
  char path[PATH_BUF + 1] = {};
  if (on_server(panel)) {
    write_word(M_PWD);
    receive_string_or_exit(path, PATH_BUF);
  } else {
    get_cwd(path, PATH_BUF);
  }
  nacti_obsah(panel, path);
}

void nacti_obsah(Panel& panel, char* path) {
  const Kept kept = keep_panel(panel, path);
  std::fill(panel.selected.begin(), panel.selected.end(), 0);
  size_t room = capacity(panel);
  panel.names.clear();
  panel.marks.clear();
  panel.cut = LISTING_WHOLE;
  if (std::strcmp(path, DRIVE_LIST_MARKER) == 0) {
    long length = receive_listing(panel, panel.entries.data(), room - 16, M_DRV);
    panel.count = length < 0 ? 0 : static_cast<int>(length / LISTING_LINE);
    std::snprintf(entry_at(panel, panel.count), 16, "%2d drives\n", panel.count);
  } else {
    size_t length = std::strlen(path);
    if (length == 0 || path[length - 1] != '/') {
      if (length + 1 >= PATH_BUF) {
        MessageBox(CANNOT_CHANGE, mb_type(MB_SET_OK, 0));
        return;
      }
      path[length] = '/';
      path[length + 1] = '\0';
    }
    format_parent_line(panel.entries.data(), std::time(nullptr));
    panel.count = 1;
    if (!on_server(panel)) {
      panel.names.assign(1, "..");
      panel.marks.assign(1, nullptr);
    }
    if (!enter_directory(panel, path)) {
      footer_text(panel)[0] = '\0';
      MessageBox(CANNOT_CHANGE, mb_type(MB_SET_OK, 0));
      panel.cursor = panel.top = 0;
      prekresli_stranku(panel);
      vypis_podpis(panel);
      return;
    }
    long listed = receive_listing(panel, entry_at(panel, 1), room - LISTING_LINE, M_DIR);
    if (listed < 0) {
      std::strcpy(footer_text(panel), TOO_LONG);
    } else {
      panel.count += static_cast<int>(listed / LISTING_LINE);
      panel.cut = listing_cut(panel.count - 1, on_server(panel));
    }
    if (panel.names.size() != static_cast<size_t>(panel.count)) panel.names.clear();
    if (panel.marks.size() != static_cast<size_t>(panel.count)) panel.marks.clear();
  }
  if (path != panel.path) std::snprintf(panel.path, sizeof panel.path, "%s", path);
  restore_panel(panel, kept);
  vypis_cestu(panel);
  vypis_podpis(panel);
  if (panel.cursor >= panel.count) panel.cursor = panel.count > 0 ? panel.count - 1 : 0;
  if (panel.top > panel.cursor) panel.top = panel.cursor;
  prekresli_stranku(panel);
}

void vypis_titulek(Panel& panel) {
  if (!panel_shown(panel)) return;
  int half = half_width();
  const char* label = panel.side == 0 ? " Client " : " Server ";
  const char* machine = panel.side == 0 ? local_machine : remote_machine;
  std::string rest = " [" + screen_text(machine, half - 16 > 0 ? half - 16 : 0) + "] ";
  normal_attributes(stdscr);
  // The label takes 8 columns from the second on, so the machine name starts behind it. With a
  // half of 40 the name gets at most 24 columns and the closing bracket's blank ends two columns
  // before the half does.
  mvwaddstr(stdscr, 1, side_column(panel) + 2 + 8, rest.c_str());
  if (panel.side == aktivni) wattron(stdscr, A_REVERSE);
  mvwaddstr(stdscr, 1, side_column(panel) + 2, label);
  normal_attributes(stdscr);
}

void vypis_cestu(Panel& panel) {
  if (!panel_shown(panel)) return;
  int width = half_width() - 2;
  int whole = 0;
  screen_text(panel.path, PATH_BUF * 2, &whole);
  std::string shown;
  // With 80 columns the width is 38, and a longer path shows 3 columns, "..." and its last 32. A
  // path of exactly 38 is shortened as well, since the test is strict.
  if (whole < width) {
    shown = fitted(panel.path, width);
  } else {
    int head = 0, tail = 0;
    std::string start = screen_text(panel.path, 3, &head);
    std::string end = screen_tail(panel.path, width - 6, &tail);
    shown = start + std::string(3 - head, ' ') + "..." + std::string(width - 6 - tail, ' ') + end;
  }
  normal_attributes(stdscr);
  mvwaddstr(stdscr, 2, side_column(panel) + 1, shown.c_str());
}

void prekresli_radek(Panel& panel, int row) {
  if (!panel_shown(panel)) return;
  WINDOW* window = panel_window(panel);
  int half = half_width();
  int index = panel.top + row;
  normal_attributes(window);
  if (index >= panel.count) {
    display_N_spaces(window, row, 0, half - 2);
    return;
  }
  const char* entry = entry_at(panel, index);
  bool directory = is_directory_entry(panel, index);
  bool chosen = panel.selected[index] != 0;
  attr_t attr = A_NORMAL;
  if (index == panel.cursor && panel.side == aktivni && panel.cursor_shown) attr |= A_REVERSE;
  if (chosen) attr |= A_BOLD;
  wattrset(window, attr | (use_colors ? COLOR_PAIR(chosen ? PAIR_SELECTED : PAIR_TEXT) : 0));
  const char* mark = use_marks && chosen ? (directory ? "#" : "*") : (directory ? "<" : " ");
  mvwaddstr(window, row, 0, mark);

  int width = half - 3;
  if (vypisovat_delku) width = half - 13;
  if (vypisovat_datum) width -= 11;
  if (vypisovat_cas) width -= 6;
  if (width > NAME_FIELD) width = NAME_FIELD;
  if (width < 1) width = 1;
  std::string columns;
  const char* kind = static_cast<size_t>(index) < panel.marks.size() ? panel.marks[index] : nullptr;
  if (vypisovat_delku) columns += shown_size_field(entry, kind) + " ";
  if (vypisovat_datum) columns += std::string(entry + DATE_OFFSET, DATE_FIELD) + " ";
  if (vypisovat_cas) columns += std::string(entry + TIME_OFFSET, TIME_FIELD);
  // The first column keeps a blank from the name, as the right-aligned size
  // field does on its own; a date or time alone would touch the name.
  if (!columns.empty() && columns[0] != ' ') {
    columns.insert(0, 1, ' ');
    width = std::max(width - 1, 1);
  }
  std::vector<int> blanks;
  std::string line = name_column(vyjisti_jmeno(panel, index), width, &blanks);
  int line_width = half - 3;
  if (width < line_width) line += fitted(columns, line_width - width);
  else line = fitted(line, line_width);
  mvwaddstr(window, row, MARK_WIDTH, line.c_str());
  // A middle dot where the terminal can show one, else the terminal's own
  // bullet; drawn in the row's attributes.
  for (int column : blanks)
    if (column < line_width) mvwadd_wch(window, row, MARK_WIDTH + column, WACS_BULLET);
  wattroff(window, A_REVERSE | A_BOLD);
}

void prekresli_stranku(Panel& panel) {
  if (!panel_shown(panel)) return;
  for (int row = 0; row < page_rows(); ++row) prekresli_radek(panel, row);
  // This only prepares curses' virtual screen; the terminal changes at a later doupdate or
  // refresh.
  update_panels();
}

// Redraws only the row the cursor is on now. To move the bar, hide it, change panel.cursor and
// show it again, or the old row stays in reverse video.
void kurzor(Panel& panel, int show) {
  panel.cursor_shown = show;
  prekresli_radek(panel, panel.cursor - panel.top);
}

void vypis_podpis(Panel& panel) {
  if (!panel_shown(panel)) return;
  int chosen = 0;
  long double sum = 0;
  for (int i = 0; i < panel.count; ++i) {
    if (!panel.selected[i]) continue;
    ++chosen;
    if (!is_directory_entry(panel, i)) sum += size_field_value(entry_at(panel, i) + SIZE_OFFSET);
  }
  const int width = half_width() - 2;
  std::string shown;
  attr_t attr = A_NORMAL;
  if (chosen > 0) {
    // A selection of a cut listing may leave out what the folder holds beyond it.
    shown = selected_footer(static_cast<long>((sum + 1023) / 1024), chosen, width, cut_limit(panel));
    attr = use_colors ? COLOR_PAIR(PAIR_SELECTED) : A_BOLD;
  } else {
    attr = use_colors ? COLOR_PAIR(PAIR_TEXT) : A_NORMAL;
    // A cut listing's totals would pass for the folder's: say it may be cut.
    if (panel.cut != LISTING_WHOLE)
      shown = cut_footer(panel.count - 1, cut_limit(panel), width);
    else
      shown = totals_footer(footer_text(panel), width);
  }
  show_footer(panel, shown, attr);
}

void show_footer(Panel& panel, const std::string& text, attr_t attr) {
  if (!panel_shown(panel)) return;
  wattrset(stdscr, attr);
  mvwaddstr(stdscr, LINES - 3, side_column(panel) + 1, fitted(text, half_width() - 2).c_str());
  normal_attributes(stdscr);
}

Panel& aktivizuj(int side) {
  // Set before any drawing, because the rows and titles test it. Both sides are redrawn so that
  // the bar and the reversed label leave the panel that was active.
  aktivni = side;
  Panel& panel = side == 0 ? left : right;
  kurzor(panel, 1);
  vypis_titulek(left);
  vypis_titulek(right);
  prekresli_stranku(left);
  prekresli_stranku(right);
  return panel;
}

const char* vyjisti_jmeno(Panel& panel, int index) {
  static char name[PATH_BUF];
  // A kept name is preferred because the listing line may hold only a part of it. Without one,
  // trailing blanks are taken for padding, so a name that truly ends in blanks loses them.
  if (index >= 0 && static_cast<size_t>(index) < panel.names.size()) {
    std::snprintf(name, sizeof name, "%s", panel.names[index].c_str());
    return name;
  }
  std::memcpy(name, entry_at(panel, index), NAME_FIELD);
  name[NAME_FIELD] = '\0';
  for (int end = NAME_FIELD - 1; end >= 0 && name[end] == ' '; --end) name[end] = '\0';
  return name;
}

bool same_name(const char* a, const char* b) { return same_name(std::string(a), std::string(b)); }

std::string twin_row_reason(Panel& panel, int index) {
  if (!on_server(panel)) return {};
  std::string name = vyjisti_jmeno(panel, index);
  for (int i = 1; i < panel.count; ++i) {
    if (i != index && same_name(vyjisti_jmeno(panel, i), name.c_str()))
      return "Two entries on the server read '" + name + "' in its listing, which can not tell them apart.";
  }
  return {};
}

const char* pure_filename(Panel& panel) { return vyjisti_jmeno(panel, panel.cursor); }

void zmenit_adresar(Panel& panel) {
  char name[PATH_BUF];
  // Copied out of the shared buffer before twin_row_reason reuses it.
  std::snprintf(name, sizeof name, "%s", pure_filename(panel));
  char path[PATH_BUF + 1];
  std::snprintf(path, sizeof path, "%s", panel.path);
  bool up = std::strcmp(name, "..") == 0;
  std::string twin = up ? std::string() : twin_row_reason(panel, panel.cursor);
  if (!twin.empty()) {
    MessageBox(twin.c_str(), mb_type(MB_SET_OK, 0));
    return;
  }
  char left_behind[PATH_BUF + 2] = {};
  if (!up) {
    // An entry of the drive list replaces the whole path, since the marker is no directory to
    // append to.
    if (std::strcmp(path, DRIVE_LIST_MARKER) == 0) {
      std::snprintf(path, sizeof path, "%s", name);
    } else if (std::strlen(path) + std::strlen(name) + 1 >= PATH_BUF) {
      MessageBox(CANNOT_CHANGE, mb_type(MB_SET_OK, 0));
      return;
    } else {
      std::strcat(path, name);
      std::strcat(path, "/");
    }
  } else {
    size_t length = std::strlen(path);
    // Going up from "C:/work/src/" strips the last "/", remembers "src" and leaves "C:/work/".
    // From "C:/" no slash remains, so "C:/" is remembered, slash included, and the drive list is
    // loaded.
    if (length > 0 && path[length - 1] == '/') path[--length] = '\0';
    char* slash = std::strrchr(path, '/');
    if (slash != nullptr) {
      std::snprintf(left_behind, sizeof left_behind, "%s", slash + 1);
      slash[1] = '\0';
    } else {
      std::snprintf(left_behind, sizeof left_behind, "%s/", path);
      std::snprintf(path, sizeof path, "%s", DRIVE_LIST_MARKER);
    }
  }
  panel.cursor = panel.top = 0;
  nacti_obsah(panel, path);
  if (!up) return;
  // Puts the cursor on the directory just left. Starting at 1 misses nothing, because the cursor
  // already stands on entry 0.
  for (int i = 1; i < panel.count; ++i)
    if (std::strcmp(vyjisti_jmeno(panel, i), left_behind) == 0) panel.cursor = i;
  // Brings the cursor into the last row: with 20 rows and cursor 25, top becomes 6.
  if (panel.cursor >= page_rows()) panel.top = std::max(0, panel.cursor - (page_rows() - 1));
  prekresli_stranku(panel);
}

void obnov_soucasne(Panel& panel) {
  // Works on a copy, so panel.path changes only once the load has succeeded.
  char path[PATH_BUF + 1];
  std::snprintf(path, sizeof path, "%s", panel.path);
  nacti_obsah(panel, path);
}

void obnov_opacne(Panel& panel) { obnov_soucasne(other(panel)); }

bool is_parent_entry(Panel& panel, int index) { return std::strcmp(vyjisti_jmeno(panel, index), "..") == 0; }

void redraw_panel(Panel& panel) {
  // A window that shrank may leave the cursor below its last row: with cursor 15, top 0 and now 10
  // rows, top becomes 6. This comes first because the rows are drawn from `top`.
  if (panel.cursor >= panel.top + page_rows()) panel.top = panel.cursor - page_rows() + 1;
  if (panel.top < 0) panel.top = 0;
  vypis_titulek(panel);
  vypis_cestu(panel);
  vypis_podpis(panel);
  prekresli_stranku(panel);
}

}  // namespace mirvo
