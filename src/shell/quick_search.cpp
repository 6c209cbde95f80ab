// quick_search.cpp — the search by a name's first characters: its text,
// the entry it finds, and its line in the footer.
#include "shell/quick_search.h"

#include <curses.h>

#include <algorithm>
#include <string>

#include "base/utf8.h"
#include "files/match.h"
#include "shell/names.h"
#include "shell/screen.h"
#include "shell/settings.h"

namespace mirvo {

namespace {

constexpr const char* LABEL = "Search: ";

Panel* searched = nullptr;  // the panel searched; null while no search is on
std::string typed;          // whole characters typed so far
std::string pending;        // the first bytes of a character still coming

// A byte of text: the keyboard sends a character of UTF-8 byte by byte.
bool printable(int key) { return (key >= 32 && key < 127) || (key >= 0x80 && key < 256); }

bool is_backspace(int key) { return key == KEY_BACKSPACE || key == 8 || key == 127; }

// The first entry whose name starts with `start` under the case rule, or -1.
int first_starting(Panel& panel, const std::string& start) {
  for (int i = 0; i < panel.count; ++i) {
    std::string name = vyjisti_jmeno(panel, i);
    if (name.size() >= start.size() && same_name(name.substr(0, start.size()), start)) return i;
  }
  return -1;
}

// Moves the cursor bar to entry `index`, scrolling the page when the entry
// is out of sight.
void place_cursor(Panel& panel, int index) {
  if (index < 0 || index == panel.cursor) return;
  kurzor(panel, 0);
  panel.cursor = index;
  int page = page_rows();
  if (index < panel.top || index >= panel.top + page) {
    panel.top = std::clamp(index - page / 2, 0, std::max(panel.count - page, 0));
    prekresli_stranku(panel);
  }
  kurzor(panel, 1);
}

void show() {
  if (searched == nullptr) return;
  int room = std::max(half_width() - 2 - static_cast<int>(std::char_traits<char>::length(LABEL)), 0);
  attr_t attr = A_REVERSE | (use_colors ? COLOR_PAIR(PAIR_TEXT) : 0);
  show_footer(*searched, LABEL + screen_tail(typed, room), attr);
}

void end_search() {
  Panel* panel = searched;
  searched = nullptr;
  typed.clear();
  pending.clear();
  if (panel != nullptr) vypis_podpis(*panel);
}

// True while `pending` is the start of a longer UTF-8 character.
bool incomplete() {
  char32_t code = 0;
  if (utf8_decode(pending, 0, &code) != 0) return false;
  unsigned char lead = static_cast<unsigned char>(pending[0]);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return pending.size() < length;
}

// Takes one more byte; once it completes a character, the character joins
// the text if some name goes on with it.
void add(int key) {
  pending += static_cast<char>(key);
  if (incomplete()) return;
  std::string longer = typed + pending;
  pending.clear();
  int found = first_starting(*searched, longer);
  if (found < 0) return;
  typed = longer;
  place_cursor(*searched, found);
}

void erase_last() {
  if (!pending.empty()) {
    pending.clear();
    return;
  }
  if (typed.empty()) return;
  size_t at = typed.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(typed[at]) & 0xC0) == 0x80) --at;
  typed.erase(at);
  if (!typed.empty()) place_cursor(*searched, first_starting(*searched, typed));
}

// The key already waiting behind this one, or ERR: Alt+character arrives
// as Escape and the character at once.
int key_behind(Panel& panel) {
  WINDOW* window = panel_window(panel) != nullptr ? panel_window(panel) : stdscr;
  wtimeout(window, 0);
  return wgetch(window);
}

}  // namespace

bool start_quick_search(Panel& panel, int key) {
  if (!printable(key) || !panel_shown(panel)) return false;
  end_search();
  searched = &panel;
  add(key);
  show();
  return true;
}

bool quick_search_key(Panel& panel, int key) {
  if (key == KEY_ESCAPE) {
    int behind = key_behind(panel);
    if (printable(behind)) {
      if (searched != &panel) return start_quick_search(panel, behind);
      add(behind);
      show();
      return true;
    }
    if (behind != ERR) ungetch(behind);
    if (searched == nullptr) return false;
    end_search();
    return true;
  }
  if (searched == nullptr) return false;
  if (searched == &panel && is_backspace(key)) {
    erase_last();
    show();
    return true;
  }
  if (searched == &panel && printable(key)) {
    add(key);
    show();
    return true;
  }
  end_search();
  return false;
}

void show_quick_search() { show(); }

}  // namespace mirvo
