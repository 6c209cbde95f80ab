// viewer.cpp — the internal viewer on the screen: its two windows (status
// line and text), paging, sideways scrolling, jumps to pages and lines,
// search both ways, tab width, help and the key loop.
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
bool search_back = false;  // the last search went backward: F5 repeats it so
bool any_case = false;     // searches ignore case; kept for the run, as tab_size is

// Where the last search found its line, so that repeating it goes on past
// that line even when the line could not become the top one (last page).
int64_t found_line = -1;
int64_t found_offset = 0;
int64_t found_top = -1;

int page_rows() { return LINES - 1; }
int max_start() { return std::max(WIDEST_LINE - COLS, 0); }

bool is_enter(int key) { return key == '\n' || key == '\r' || key == KEY_ENTER; }
bool is_backspace(int key) { return key == KEY_BACKSPACE || key == 127 || key == 8; }
constexpr int KEY_CTRL_T = 20;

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

// The status line; `note` (a search that wrapped) takes the hint's place
// and stays when the name leaves too little room.
void status_line(const char* note = nullptr) {
  // The last page is the last whatever line tops it: F3 always shows n/n.
  const int64_t page = aktradek >= poslstrana ? pocetstran : (aktradek + 1) / page_rows() + 1;
  // The counters give way, step by step, to a name that would not fit whole:
  // first the hint, then their words.
  const std::string line = " Line: %" PRId64 "  Page: %" PRId64 "/%" PRId64 " ";
  const std::string brief = " L:%" PRId64 " P:%" PRId64 "/%" PRId64 " ";
  const std::string forms[] = {line + " " + (note != nullptr ? note : "Press F1 for help "),
                               note != nullptr ? brief + note : line, note != nullptr ? brief + note : brief};
  int name_width = 0;
  screen_text(view_fname, static_cast<int>(view_fname.size()) * 2 + 2, &name_width);
  char counters[128] = "";
  for (const std::string& form : forms) {
    std::snprintf(counters, sizeof counters, form.c_str(), aktradek + 1, page, pocetstran);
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

// Where line `n` starts, found from the nearest line whose offset is known:
// the first, the current top or the top of the last page.
int64_t offset_of_line(int64_t n) {
  int64_t line = aktradek, position = ActPos;
  if (n < std::llabs(n - line)) line = 0, position = 0;
  if (std::llabs(poslstrana - n) < std::llabs(n - line)) line = poslstrana, position = LastPagePos;
  return line_start(n, line, position);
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
    draw_page_at(n, offset_of_line(n));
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
// it is typed; Backspace takes back one character. Ctrl-T switches
// any_case, which the right end of the line shows (where there is room).
// Returns false when the user pressed Escape.
bool ReadString(const char* prompt, std::string* text) {
  std::string typed;
  curs_set(original_cursor);
  bool accepted = false;
  for (;;) {
    const std::string hint = any_case ? " Case: any (Ctrl-T) " : " Case: exact (Ctrl-T) ";
    const int prompt_width = static_cast<int>(std::strlen(prompt));
    const bool hinted = COLS >= prompt_width + static_cast<int>(hint.size()) + 12;
    const int room = std::max(COLS - 2 - prompt_width - (hinted ? static_cast<int>(hint.size()) : 0), 1);
    int typed_width = 0;
    tisk_inverz(prompt + screen_tail(typed, room, &typed_width));
    if (hinted) {
      wattron(headline, A_REVERSE);
      mvwaddstr(headline, 0, COLS - 1 - static_cast<int>(hint.size()), hint.c_str());
      wattroff(headline, A_REVERSE);
      wmove(headline, 0, prompt_width + typed_width);  // the cursor after the typed text
    }
    int key = read_key(headline);
    if (key == KEY_CTRL_T) {
      any_case = !any_case;
      continue;
    }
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

// Shows line `line` (starting at `offset`) as the top line, or on the last
// page when it lies there, marked in reverse video; searches go on from it.
void show_marked(int64_t line, int64_t offset, const char* note) {
  if (line <= poslstrana)
    draw_page_at(line, offset);
  else
    draw_page_at(poslstrana, LastPagePos);
  // The line stands out: on the last page it need not be the top one.
  mvwchgat(okno, static_cast<int>(line - aktradek), 0, -1, A_REVERSE, 0, nullptr);
  found_line = line;
  found_offset = offset;
  found_top = aktradek;
  status_line(note);
}

// The search command: asks for the string when `ask`, then shows the next
// line holding it (the nearest one before, when `backward`), going on from
// the other end of the file when it has to, or says it is nowhere.
void FindString(bool ask, bool backward) {
  if (ask) {
    if (!ReadString(backward ? " Search backward: " : " Search string: ", &String)) {
      redraw();
      return;
    }
  }
  search_back = backward;
  tisk_inverz(" Searching... ");
  update_panels();
  doupdate();
  // From the line last found or gone to while it is on the page (it need
  // not be the top one), for a new string too.
  int64_t from = aktradek, position = ActPos;
  if (found_top == aktradek && found_line >= aktradek && found_line < aktradek + page_rows())
    from = found_line, position = found_offset;
  FoundLine found = search_text(String, backward, any_case, from, position);
  if (found.line < 0) {
    tisk_inverz(" String not found. ");
    beep();
    return;
  }
  show_marked(found.line, found.offset, found.wrapped ? "Search wrapped " : nullptr);
}

// Asks for a line number and shows that line, marked: no number or 0 the
// first line, one past the end the last.
void GoToLine() {
  const int64_t number = Nacti_cislo(" Go to line: ");
  if (number < 0) {
    redraw();
    return;
  }
  const int64_t line = std::clamp<int64_t>(number - 1, 0, pocetradku - 1);
  show_marked(line, offset_of_line(line), nullptr);
}

void Help() {
  static const char* const lines[] = {
      "MirvoShell internal viewer", "", "Navigation:", "-----------", "Cursor keys, PageUp/Down, Home/End",
      "F1 .... this help", "F2 .... first page", "F3 .... last page", "F4 .... direct jump to a page",
      "F7 .... find a string", "F5 .... repeat finding", "F8 .... change tabstop", "F9 .... redraw screen",
      "F10 ... exit viewer", "Shift-F7, ? find backward; / as F7", "n, N .. find the next, the previous line",
      "Ctrl-T  in the search line: exact or any case", ": ..... go to a line", "", "press Return"};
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
    // Shift-F7 is F19 or F17 as the terminal numbers its shifted keys, three
    // below its Shift-F10.
    if (key == shift_f10_key() - 3) key = '?';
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
      case KEY_F(5): FindString(false, search_back); break;
      case KEY_F(7):
      case '/': FindString(true, false); break;
      case '?': FindString(true, true); break;
      case 'n': FindString(false, false); break;
      case 'N': FindString(false, true); break;
      case ':': GoToLine(); break;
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
