// dialogs.cpp — the message box, the edit box and the text wrapping.
#include "shell/dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "shell/names.h"
#include "shell/screen.h"

namespace mirvo {

WINDOW* pwinalert = nullptr;
PANEL* ppanalert = nullptr;

namespace {

constexpr int MAX_BOX_WIDTH = 60;
constexpr int CTRL_X = 24;
constexpr int CTRL_Y = 25;

struct Button {
  const char* label;
  char hot;
  int value;
};

constexpr Button B_OK{"[ OK ]", 'O', MB_OK};
constexpr Button B_CANCEL{"[ Cancel ]", 'C', MB_CANCEL};
constexpr Button B_YES{"[ Yes ]", 'Y', MB_YES};
constexpr Button B_NO{"[ No ]", 'N', MB_NO};
constexpr Button B_RETRY{"[ Retry ]", 'R', MB_RETRY};
constexpr Button B_ABORT{"[ Abort ]", 'A', MB_ABORT};
constexpr Button B_IGNORE{"[ Ignore ]", 'I', MB_IGNORE};

struct ButtonSet {
  int count;
  Button buttons[3];
};

// Indexed by the set number; set 0 is not a set.
constexpr ButtonSet BUTTON_SETS[] = {
    {0, {}},
    {1, {B_OK}},
    {2, {B_OK, B_CANCEL}},
    {2, {B_YES, B_NO}},
    {3, {B_YES, B_NO, B_CANCEL}},
    {2, {B_RETRY, B_CANCEL}},
    {3, {B_ABORT, B_RETRY, B_IGNORE}},
};

const char* const EDIT_HELP =
    "Help for MirvoShell EditBox:\n\nNavigation - arrow keys Right and Left, Home and End\n"
    "Backspace and Delete keys erase characters\nCtrl-X or Ctrl-Y keypress erases whole line\n"
    "Function keys F9, F10, Undo or Escape close the EditBox\n"
    "Return or Enter ends the editing box and sends the entered string to MirvoShell";

bool is_break(char c) { return c == ' ' || c == '\t' || c == '/' || c == '\\' || c == '\n'; }

// True for the second and later bytes of a UTF-8 character.
bool continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Bytes in the UTF-8 character that `lead` starts (1 for anything else).
int sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// Draws the wrapped lines of `lines` (count of them) at rows 1 on, column 2.
void draw_lines(WINDOW* window, const char* lines, int count, int width) {
  for (int i = 0; i < count; ++i) {
    mvwaddstr(window, 1 + i, 2, screen_text(lines, width).c_str());
    lines += std::strlen(lines) + 1;
  }
}

// A box window with its panel and the single-line border, or null when the
// screen has no room for it.
WINDOW* open_box(int height, int width, int row, int column, PANEL** panel) {
  WINDOW* window = newwin(height, width, std::max(row, 0), std::max(column, 0));
  if (window == nullptr) return nullptr;
  *panel = new_panel(window);
  if (*panel == nullptr) {
    delwin(window);
    return nullptr;
  }
  box(window, 0, 0);
  keypad(window, TRUE);
  return window;
}

void close_box(WINDOW* window, PANEL* panel) {
  del_panel(panel);
  delwin(window);
  update_panels();
}

}  // namespace

bool is_enter_key(int key) { return key == '\n' || key == '\r' || key == KEY_ENTER; }

bool is_cancel_key(int key) {
  return key == KEY_ESCAPE || key == KEY_CTRL_C || key == KEY_F(9) || key == KEY_F(10) || key == KEY_UNDO;
}

int FormatTextToBox(char* text, int width) {
  int length = static_cast<int>(std::strlen(text));
  if (width >= length) return 1;
  int lines = 0;
  int start = 0;
  int last = -1;  // the last break character seen in the current line
  int scan = 0;
  while (start < length) {
    int next = scan;
    while (next < length && !is_break(text[next])) ++next;
    if (next == length && length - start <= width) {
      ++lines;  // the final piece fits
      break;
    }
    if (next < length && text[next] != '\n' && next - start < width) {
      last = next;
      scan = next + 1;
      continue;
    }
    int cut;
    if (next < length && next - start <= width)
      cut = next;
    else if (last >= start)
      cut = last;
    else
      cut = start + width;  // a word longer than the line
    text[cut] = '\0';
    ++lines;
    start = scan = cut + 1;
    last = -1;
  }
  return lines;
}

void display_N_spaces(WINDOW* window, int row, int column, int n) {
  wmove(window, row, column);
  for (int i = 0; i < n; ++i) waddch(window, ' ');
}

int MessageBox(const char* text, int type) {
  int set = type & 0x0F;
  if (set < 1 || set > 6) return 0;
  const ButtonSet& buttons = BUTTON_SETS[set];

  std::string copy(text);
  int labels = 0;
  for (int i = 0; i < buttons.count; ++i) labels += static_cast<int>(std::strlen(buttons.buttons[i].label));
  int width = std::max(static_cast<int>(copy.size()) + 4, labels + 2 * buttons.count + 2);
  width = std::min(width, MAX_BOX_WIDTH);
  int count = FormatTextToBox(copy.data(), width - 4);
  int height = count + 4;

  pwinalert = open_box(height, width, (LINES - height - 1) / 2, (COLS - width) / 2, &ppanalert);
  if (pwinalert == nullptr) return 0;
  draw_lines(pwinalert, copy.c_str(), count, width - 4);

  int columns[3];
  int gap = (width - labels) / (buttons.count + 1);
  for (int i = 0, column = gap; i < buttons.count; ++i) {
    columns[i] = column;
    column += static_cast<int>(std::strlen(buttons.buttons[i].label)) + gap;
  }

  int current = type >> 4;
  if (current < 0 || current >= buttons.count) current = 0;
  int chosen = -1;
  for (int failed = 0; chosen < 0 && failed < MAX_FAILED_READS;) {
    for (int i = 0; i < buttons.count; ++i) {
      if (i == current) wattron(pwinalert, A_REVERSE);
      mvwaddstr(pwinalert, count + 2, columns[i], buttons.buttons[i].label);
      wattroff(pwinalert, A_REVERSE);
    }
    update_panels();
    doupdate();
    int key = wgetch(pwinalert);
    failed = key == ERR ? failed + 1 : 0;
    if (key == KEY_CTRL_C) key = KEY_ESCAPE;
    if (key == KEY_RIGHT || key == '\t') {
      current = (current + 1) % buttons.count;
    } else if (key == KEY_LEFT) {
      current = (current + buttons.count - 1) % buttons.count;
    } else if (is_enter_key(key)) {
      chosen = current;
    } else if (key >= 0 && key < 256) {
      // Only real characters: the codes of special keys would otherwise
      // pass for letters (Page Down's low byte is an "R").
      int letter = key == KEY_ESCAPE ? 'C' : std::toupper(key & 0x7F);
      if (key < 128 || key == KEY_ESCAPE)
        for (int i = 0; i < buttons.count && chosen < 0; ++i)
          if (buttons.buttons[i].hot == letter) chosen = i;
    }
  }
  close_box(pwinalert, ppanalert);
  pwinalert = nullptr;
  ppanalert = nullptr;
  return chosen < 0 ? 0 : buttons.buttons[chosen].value;
}

int EditBox(const char* title, const char* prompt, char* buffer, int size) {
  if (size < 1) return 0;
  std::unique_ptr<char[]> work(new (std::nothrow) char[size]);
  char* wrapped = new (std::nothrow) char[std::strlen(prompt) + 1];
  if (!work || wrapped == nullptr) {
    delete[] wrapped;
    return 0;
  }
  int length = static_cast<int>(strnlen(buffer, size - 1));
  std::memcpy(work.get(), buffer, length);
  work[length] = '\0';
  std::strcpy(wrapped, prompt);

  int width = std::min(std::max(static_cast<int>(std::strlen(prompt)), length) + 4, MAX_BOX_WIDTH);
  int count = FormatTextToBox(wrapped, width - 4);
  int height = count + 4;
  PANEL* panel = nullptr;
  WINDOW* window = open_box(height, width, (LINES - height) / 2, (COLS - width) / 2, &panel);
  if (window == nullptr) {
    delete[] wrapped;
    return 0;
  }
  if (title != nullptr && title[0] != '\0') {
    wattron(window, A_REVERSE);
    mvwaddstr(window, 0, 2, screen_text(title, width - 4).c_str());
    wattroff(window, A_REVERSE);
  }
  draw_lines(window, wrapped, count, width - 4);
  delete[] wrapped;

  const int row = count + 2;
  const int field = std::min(size, width - 4);
  wattron(window, A_REVERSE);
  curs_set(original_cursor);
  int position = 0;
  int skip = 0;  // bytes still to drop of a character that did not fit
  int result = -1;
  for (int failed = 0; result < 0 && failed < MAX_FAILED_READS;) {
    // The field shows as much of the text as fits; it does not scroll, so
    // the cursor stays on its last cell beyond that.
    display_N_spaces(window, row, 2, field);
    mvwaddstr(window, row, 2, screen_text(work.get(), field).c_str());
    int before = 0;
    screen_text(std::string_view(work.get(), position), field, &before);
    update_panels();
    doupdate();
    wmove(window, row, 2 + std::min(before, field - 1));
    int key = wgetch(window);
    failed = key == ERR ? failed + 1 : 0;
    if (key == 8 || key == 127) key = KEY_BACKSPACE;
    if (key >= 0x80 && key < 256 && continues(static_cast<char>(key)) && skip > 0) {
      --skip;
      continue;
    }
    skip = 0;
    if (is_enter_key(key) || is_cancel_key(key)) {
      result = is_enter_key(key) ? 1 : 0;
      break;
    }
    switch (key) {
      case CTRL_X:
      case CTRL_Y:
        work[0] = '\0';
        length = position = 0;
        break;
      case KEY_LEFT:
        while (position > 0 && continues(work[--position])) {
        }
        break;
      case KEY_RIGHT:
        while (position < length && continues(work[++position])) {
        }
        break;
      case KEY_HOME:
        position = 0;
        break;
      case KEY_END:
        position = length;
        break;
      case KEY_BACKSPACE:
      case KEY_DC: {
        if (key == KEY_BACKSPACE) {
          if (position == 0) break;
          while (position > 0 && continues(work[--position])) {
          }
        }
        int end = position;
        while (end < length && continues(work[++end])) {
        }
        std::memmove(&work[position], &work[end], length - end + 1);
        length -= end - position;
        break;
      }
      case KEY_F(1):
        MessageBox(EDIT_HELP, MB_SET_OK);
        break;
      default:
        if (key >= 32 && key < 256) {
          int need = continues(static_cast<char>(key)) ? 1 : sequence_length(key);
          if (length + need > size - 1) {
            skip = need - 1;  // a full field takes nothing more, not even part of a character
            beep();
            break;
          }
          std::memmove(&work[position + 1], &work[position], length - position + 1);
          work[position++] = static_cast<char>(key);
          ++length;
        }
        break;
    }
  }
  curs_set(0);
  close_box(window, panel);
  if (result == 1) std::memcpy(buffer, work.get(), length + 1);
  return result == 1 ? 1 : 0;
}

}  // namespace mirvo
