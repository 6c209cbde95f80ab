// viewer.cpp — the internal viewer on the screen: its two windows (status
// line and text), paging, sideways scrolling, jumps, search, tab width,
// help and the key loop.
#include "shell/viewer.h"

#include <curses.h>
#include <panel.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/cfgfile.h"
#include "shell/dialogs.h"
#include "shell/names.h"
#include "shell/screen.h"

namespace mirvo {

namespace {

constexpr int WIDEST_LINE = 160;  // columns a line can be scrolled across
constexpr int MAX_SEARCH = 255;   // bytes of a search string

std::string view_fname;
WINDOW* headline = nullptr;
WINDOW* okno = nullptr;
PANEL* phead = nullptr;
PANEL* pokno = nullptr;
int64_t aktradek = 0;  // the line at the top of the window
int64_t ActPos = 0;    // its offset
int StartCh = 0;       // characters of every line skipped before display
std::string String;    // the search string

// Where the last search found its line, so that repeating it goes on past
// that line even when the line could not become the top one (last page).
int64_t found_line = -1;
int64_t found_offset = 0;
int64_t found_top = -1;

int page_rows() { return LINES - 1; }
int max_start() { return std::max(WIDEST_LINE - COLS, 0); }

bool is_enter(int key) { return key == '\n' || key == '\r' || key == KEY_ENTER; }
bool is_backspace(int key) { return key == KEY_BACKSPACE || key == 127 || key == 8; }

void draw_line(int row, int64_t position) {
  mvwaddstr(okno, row, 0, ctiradek(position, StartCh, COLS).c_str());
  wclrtoeol(okno);
}

// Shows `text` in reverse video at the start of the status line and clears
// the rest of the row.
void tisk_inverz(const std::string& text) {
  wmove(headline, 0, 0);
  wclrtoeol(headline);
  wattron(headline, A_REVERSE);
  waddstr(headline, screen_text(text, COLS - 1).c_str());
  wattroff(headline, A_REVERSE);
  wclrtoeol(headline);
}

void status_line() {
  // The last page is the last whatever line tops it: F3 always shows n/n.
  const int64_t page = aktradek >= poslstrana ? pocetstran : (aktradek + 1) / page_rows() + 1;
  // The counters give way, step by step, to a name that would not fit whole:
  // first the hint, then their words.
  const char* const forms[] = {" Line: %" PRId64 "  Page: %" PRId64 "/%" PRId64 "  Press F1 for help ",
                               " Line: %" PRId64 "  Page: %" PRId64 "/%" PRId64 " ",
                               " L:%" PRId64 " P:%" PRId64 "/%" PRId64 " "};
  int name_width = 0;
  screen_text(view_fname, static_cast<int>(view_fname.size()) * 2 + 2, &name_width);
  char counters[128] = "";
  for (const char* form : forms) {
    std::snprintf(counters, sizeof counters, form, aktradek + 1, page, pocetstran);
    if (name_width + 3 + static_cast<int>(std::strlen(counters)) <= COLS) break;
  }
  const int room = std::max(COLS - 3 - static_cast<int>(std::strlen(counters)), 1);
  tisk_inverz("'" + screen_text(view_fname, room) + "'" + counters);
}

// Moves the top line to `n` when the offset of that line is known.
void draw_page_at(int64_t n, int64_t position) {
  aktradek = n;
  ActPos = position;
  for (int row = 0; row < page_rows(); ++row) {
    if (n + row < pocetradku) {
      draw_line(row, position);
      position = findnextnl(position);
    } else {
      wmove(okno, row, 0);
      wclrtoeol(okno);
    }
  }
}

// Makes line `n` the top line and redraws: one row scrolled for a step up
// or down, the whole window for anything else; then the status line.
void showpage(int64_t n) {
  const int64_t t = aktradek;
  if (n == t - 1) {
    if (n >= 0) {
      aktradek = n;
      ActPos = findprevnl(ActPos);
      wscrl(okno, -1);
      draw_line(0, ActPos);
    }
  } else if (n == t + 1) {
    if (n <= poslstrana) {
      aktradek = n;
      ActPos = findnextnl(ActPos);
      int64_t bottom = ActPos;
      for (int i = 0; i < page_rows() - 1; ++i) bottom = findnextnl(bottom);
      wscrl(okno, 1);
      draw_line(page_rows() - 1, bottom);
    }
  } else if (n <= 0) {
    draw_page_at(0, 0);
  } else if (n >= poslstrana) {
    draw_page_at(poslstrana, LastPagePos);
  } else {
    // Step from the nearest line whose offset is known: the first, the
    // current top or the top of the last page.
    int64_t line = t, position = ActPos;
    if (n < std::llabs(n - line)) line = 0, position = 0;
    if (poslstrana - n < std::llabs(n - line)) line = poslstrana, position = LastPagePos;
    for (; line < n; ++line) position = findnextnl(position);
    for (; line > n; --line) position = findprevnl(position);
    draw_page_at(n, position);
  }
  status_line();
  update_panels();
}

void redraw() { showpage(aktradek); }

void resize_viewer();

// Reads a key from `window` after bringing the screen up to date; ERR
// once the terminal has stopped answering. A new terminal size is followed
// here, whatever is asking (the page, a prompt, the help), and then
// returned as KEY_RESIZE for the asker to draw itself again.
int read_key(WINDOW* window) {
  update_panels();
  doupdate();
  for (int failed = 0; failed < MAX_FAILED_READS; ++failed) {
    int key = wgetch(window);
    if (key == KEY_CTRL_C) return KEY_ESCAPE;  // leaves, or cancels a prompt
    if (key == KEY_RESIZE) resize_viewer();
    if (key != ERR) return key;
  }
  return ERR;
}

// Reads a page number typed after `prompt` in the status line, echoing the
// digits; Backspace takes one back. Returns the number (0 when no digit
// was typed), or -1 when the user pressed Escape.
int64_t Nacti_cislo(const char* prompt) {
  std::string digits;
  curs_set(original_cursor);
  int64_t value = -1;
  for (;;) {
    tisk_inverz(prompt + digits);
    int key = read_key(headline);
    if (key == KEY_ESCAPE || key == ERR) break;
    if (is_enter(key)) {
      value = 0;
      for (char d : digits) value = value * 10 + (d - '0');
      break;
    }
    if (is_backspace(key) && !digits.empty()) digits.pop_back();
    if (key >= '0' && key <= '9' && digits.size() < 12) digits += static_cast<char>(key);
  }
  curs_set(0);
  return value;
}

// Reads a search string typed after `prompt` in the status line, echoed as
// it is typed; Backspace takes back one character. Returns false when the
// user pressed Escape.
bool ReadString(const char* prompt, std::string* text) {
  std::string typed;
  curs_set(original_cursor);
  bool accepted = false;
  for (;;) {
    const int room = std::max(COLS - 2 - static_cast<int>(std::strlen(prompt)), 1);
    tisk_inverz(prompt + screen_tail(typed, room));
    int key = read_key(headline);
    if (key == KEY_ESCAPE || key == ERR) break;
    if (is_enter(key)) {
      accepted = true;
      break;
    }
    if (is_backspace(key)) {
      while (!typed.empty() && (static_cast<unsigned char>(typed.back()) & 0xC0) == 0x80) typed.pop_back();
      if (!typed.empty()) typed.pop_back();
    } else if ((key == '\t' || (key >= 32 && key < 256 && key != 127)) && typed.size() < MAX_SEARCH) {
      typed += static_cast<char>(key);
    }
  }
  curs_set(0);
  if (accepted) *text = typed;
  return accepted;
}

// The search command: asks for the string unless `repeat`, then shows the
// next line holding it as the top line, or says it is not there.
void FindDownString(bool repeat) {
  if (!repeat) {
    if (!ReadString(" Search string: ", &String)) {
      redraw();
      return;
    }
    found_line = -1;
  }
  tisk_inverz(" Searching... ");
  update_panels();
  doupdate();
  int64_t from = aktradek, position = ActPos;
  if (found_top == aktradek && found_line > aktradek) from = found_line, position = found_offset;
  FoundLine found;
  if (from + 1 < pocetradku) found = find_string(String, from + 1, findnextnl(position));
  if (found.line < 0) {
    tisk_inverz(" String not found. ");
    beep();
    return;
  }
  if (found.line <= poslstrana)
    draw_page_at(found.line, found.offset);
  else
    draw_page_at(poslstrana, LastPagePos);
  // The found line stands out: on the last page it need not be the top one.
  mvwchgat(okno, static_cast<int>(found.line - aktradek), 0, -1, A_REVERSE, 0, nullptr);
  found_line = found.line;
  found_offset = found.offset;
  found_top = aktradek;
  status_line();
}

void Help() {
  static const char* const lines[] = {
      "MirvoShell internal viewer", "", "Navigation:", "-----------", "Cursor keys, PageUp/Down, Home/End",
      "F1 .... this help", "F2 .... first page", "F3 .... last page", "F4 .... direct jump to a page",
      "F7 .... find a string", "F5 .... repeat finding", "F8 .... change tabstop", "F9 .... redraw screen",
      "F10 ... exit viewer", "", "press Return"};
  int key;
  do {
    werase(okno);
    int row = 0;
    for (const char* line : lines)
      if (row < page_rows()) mvwaddnstr(okno, row++, 0, line, COLS - 1);
  } while ((key = read_key(okno)) == KEY_RESIZE);
  redraw();
}

// Follows a new terminal size: windows, page figures and the page.
void resize_viewer() {
  wresize(headline, 1, COLS);
  wresize(okno, page_rows(), COLS);
  replace_panel(phead, headline);
  replace_panel(pokno, okno);
  count_pages(page_rows());
  StartCh = std::min(StartCh, max_start());
  werase(okno);
  draw_page_at(std::min(aktradek, poslstrana), aktradek <= poslstrana ? ActPos : LastPagePos);
  status_line();
}

void KeyLoop() {
  for (;;) {
    int key = read_key(okno);
    switch (key) {
      case ERR:
      case KEY_ESCAPE:
      case KEY_F(10):
        return;
      case KEY_UP: showpage(aktradek - 1); break;
      case KEY_DOWN: showpage(aktradek + 1); break;
      case KEY_NPAGE:
      case '2': showpage(aktradek + page_rows()); break;
      case KEY_PPAGE:
      case '8': showpage(aktradek - page_rows()); break;
      case KEY_LEFT:
        if (StartCh > 0) --StartCh;
        redraw();
        break;
      case KEY_RIGHT:
        if (StartCh < max_start()) ++StartCh;
        redraw();
        break;
      case KEY_HOME:
        StartCh = 0;
        redraw();
        break;
      case KEY_END:
        StartCh = max_start();
        redraw();
        break;
      case KEY_F(1): Help(); break;
      case KEY_F(2): showpage(0); break;
      case KEY_F(3): showpage(poslstrana); break;
      case KEY_F(4): {
        int64_t page = Nacti_cislo(" Go to page: ");
        if (page >= 0) showpage((page - 1) * page_rows());
        else redraw();
        break;
      }
      case KEY_F(5): FindDownString(true); break;
      case KEY_F(7): FindDownString(false); break;
      case KEY_F(8):
        tab_size *= 2;
        if (tab_size > 8) tab_size = 2;
        redraw();
        break;
      case KEY_F(9):
        clearok(curscr, TRUE);
        redraw();
        break;
      case KEY_RESIZE: break;  // read_key has followed it
      default: break;
    }
  }
}

void close_windows() {
  if (pokno != nullptr) del_panel(pokno);
  if (phead != nullptr) del_panel(phead);
  if (okno != nullptr) delwin(okno);
  if (headline != nullptr) delwin(headline);
  pokno = phead = nullptr;
  okno = headline = nullptr;
  update_panels();
}

}  // namespace

std::string cannot_view(const char* name) {
  struct stat st;
  std::string why;
  if (stat(name, &st) != 0)
    why = std::strerror(errno);
  else if (S_ISDIR(st.st_mode))
    why = std::strerror(EISDIR);
  else if (!S_ISREG(st.st_mode))
    why = std::string(file_kind(st.st_mode)) + ", not a regular file";
  else
    return {};
  return "Cannot view '" + screen_text(name, 40) + "': " + why + ".";
}

void viewer(const char* name) {
  view_fname = name;
  if (std::string why = cannot_view(name); !why.empty()) {
    MessageBox(why.c_str(), mb_type(MB_SET_OK, 0));
    return;
  }
  if (int error = view_open(name); error != 0) {
    std::string text = "Cannot view '" + screen_text(name, 40) + "': " + std::strerror(error) + ".";
    MessageBox(text.c_str(), mb_type(MB_SET_OK, 0));
    return;
  }
  if (LINES >= 2 && COLS >= 2) {
    headline = newwin(1, COLS, 0, 0);
    okno = newwin(page_rows(), COLS, 1, 0);
  }
  if (headline != nullptr && okno != nullptr) phead = new_panel(headline), pokno = new_panel(okno);
  if (phead != nullptr && pokno != nullptr) {
    keypad(okno, TRUE);
    keypad(headline, TRUE);
    scrollok(okno, TRUE);
    werase(okno);
    tisk_inverz("'" + screen_text(view_fname, COLS - 16) + "' reading...");
    update_panels();
    doupdate();
    spocitej(page_rows());
    StartCh = 0;
    found_line = found_top = -1;
    draw_page_at(0, 0);
    status_line();
    KeyLoop();
  }
  close_windows();
  view_close();
}

}  // namespace mirvo
