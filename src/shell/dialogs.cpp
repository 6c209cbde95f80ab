// dialogs.cpp — the message box, the edit box and the text wrapping.
#include "shell/dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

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

// Draws `lines` at rows 1 on, column 2.
void draw_lines(WINDOW* window, const std::vector<std::string>& lines, int width) {
  for (size_t i = 0; i < lines.size(); ++i) mvwaddstr(window, 1 + static_cast<int>(i), 2, screen_text(lines[i], width).c_str());
}

// Screen columns of `text`.
int columns_of(std::string_view text) {
  int used = 0;
  screen_text(text, static_cast<int>(text.size()) * 2 + 2, &used);
  return used;
}

// Where a box of `height` x `width` stands: centred, `lift` rows above the
// middle's rounding, never off the top or left edge.
int box_row(int height, int lift) { return std::max((LINES - height - lift) / 2, 0); }
int box_column(int width) { return std::max((COLS - width) / 2, 0); }

// A box's size and the lines of its text as they fit the screen.
struct BoxShape {
  int width = 0, height = 0;
  std::vector<std::string> lines;
};

// The shape of a box for `text`: as wide as the text and 4, at least
// `least` columns (its buttons), at most MAX_BOX_WIDTH and the screen's
// width; the text wrapped to that, its lines between the top border and
// three rows (a blank row, the buttons or the field, the border), cut to
// the rows the screen leaves, the last row then saying how many more.
BoxShape box_shape(std::string_view text, int least) {
  BoxShape shape;
  shape.width = std::min({std::max(columns_of(text) + 4, least), MAX_BOX_WIDTH, COLS});
  shape.lines = wrap_text(text, std::max(shape.width - 4, 1));
  const int room = std::max(LINES - 4, 1);
  if (static_cast<int>(shape.lines.size()) > room) {
    const size_t kept = static_cast<size_t>(room - 1);
    const std::string more = "and " + std::to_string(shape.lines.size() - kept) + " more";
    shape.lines.resize(kept);
    shape.lines.push_back(more);
  }
  shape.height = static_cast<int>(shape.lines.size()) + 4;
  return shape;
}

// A box window with its panel and the single-line border, or null when the
// screen has no room for it.
WINDOW* open_box(int height, int width, int lift, PANEL** panel) {
  WINDOW* window = newwin(height, width, box_row(height, lift), box_column(width));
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

namespace {

// One line of a wrapped text: bytes [begin, end) of it; the next line
// starts at `next` (past a dropped break character or a dropped character
// at a hard cut).
struct Piece {
  size_t begin, end, next;
};

// The wrapping shared by the boxes and FormatTextToBox, counting screen
// columns of whole characters (UTF-8 as the terminal shows it). A word
// longer than the line is cut hard before the character that would not
// fit; `drop_at_hard_cut` drops that character, as the in-place form must
// to have room for its terminator.
std::vector<Piece> wrap_pieces(std::string_view text, int width, bool drop_at_hard_cut) {
  // The column where each character starts, and where the text ends.
  std::vector<int> column(text.size() + 1, 0);
  std::vector<bool> starts(text.size() + 1, false);
  int at_column = 0;
  for (size_t at = 0; at < text.size();) {
    char32_t code = 0;
    size_t length = utf8_decode(text, at, &code);
    if (length == 0) length = 1;
    int cells = 0;
    screen_text(text.substr(at, length), 2, &cells);
    starts[at] = true;
    for (size_t k = at; k < at + length; ++k) column[k] = at_column;
    at_column += cells;
    at += length;
  }
  column[text.size()] = at_column;
  starts[text.size()] = true;
  auto columns = [&](size_t from, size_t to) { return column[to] - column[from]; };
  auto next_start = [&](size_t at) {
    do ++at;
    while (at < text.size() && !starts[at]);
    return at;
  };

  std::vector<Piece> pieces;
  const size_t length = text.size();
  if (columns(0, length) <= width) return {{0, length, length}};
  size_t start = 0, scan = 0;
  long last = -1;  // the last break character seen in the current line
  while (start < length) {
    size_t next = scan;
    while (next < length && !is_break(text[next])) ++next;
    if (next == length && columns(start, length) <= width) {
      pieces.push_back({start, length, length});  // the final piece fits
      break;
    }
    if (next < length && text[next] != '\n' && columns(start, next) < width) {
      last = static_cast<long>(next);
      scan = next + 1;
      continue;
    }
    Piece piece{};
    if (next < length && columns(start, next) <= width) {
      piece = {start, next, next + 1};
    } else if (last >= static_cast<long>(start)) {
      piece = {start, static_cast<size_t>(last), static_cast<size_t>(last) + 1};
    } else {
      // A word longer than the line: cut before the first character that
      // would pass the width (but take one, however wide).
      size_t cut = start;
      while (cut < length && columns(start, next_start(cut)) <= width) cut = next_start(cut);
      if (cut == start) cut = next_start(start);
      piece = {start, cut, drop_at_hard_cut && cut < length ? next_start(cut) : cut};
    }
    pieces.push_back(piece);
    start = scan = piece.next;
    last = -1;
  }
  return pieces;
}

}  // namespace

int FormatTextToBox(char* text, int width) {
  std::string_view whole(text);
  std::vector<Piece> pieces = wrap_pieces(whole, width, true);
  if (pieces.size() == 1 && pieces[0].end == whole.size()) return 1;
  // The lines, each ended by a terminator; every one replaces at least one
  // dropped byte, so they fit where the text was.
  std::string lines;
  for (const Piece& piece : pieces) {
    lines.append(whole.substr(piece.begin, piece.end - piece.begin));
    lines += '\0';
  }
  std::memcpy(text, lines.data(), lines.size());
  return static_cast<int>(pieces.size());
}

std::vector<std::string> wrap_text(std::string_view text, int width) {
  std::vector<std::string> lines;
  // Each line of the text on its own: one that fits would otherwise keep
  // its newline, which the screen shows as a "?".
  for (size_t start = 0;;) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view part = text.substr(start, end - start);
    for (const Piece& piece : wrap_pieces(part, width, false))
      lines.emplace_back(part.substr(piece.begin, piece.end - piece.begin));
    if (end >= text.size()) break;
    start = end + 1;
  }
  return lines;
}

void display_N_spaces(WINDOW* window, int row, int column, int n) {
  wmove(window, row, column);
  for (int i = 0; i < n; ++i) waddch(window, ' ');
}

namespace {

// Draws the buttons on `row` of the box, each at its column, the one at
// `current` in reverse video, and shows the screen.
void draw_buttons(const ButtonSet& buttons, const int* columns, int row, int current) {
  for (int i = 0; i < buttons.count; ++i) {
    if (i == current) wattron(pwinalert, A_REVERSE);
    mvwaddstr(pwinalert, row, columns[i], buttons.buttons[i].label);
    wattroff(pwinalert, A_REVERSE);
  }
  update_panels();
  doupdate();
}

// The button whose hot letter `key` is (Escape stands for "C"), or -1.
// Only real characters: the codes of special keys would otherwise pass for
// letters (Page Down's low byte is an "R").
int button_by_letter(const ButtonSet& buttons, int key) {
  if (key < 0 || key >= 256 || (key >= 128 && key != KEY_ESCAPE)) return -1;
  int letter = key == KEY_ESCAPE ? 'C' : std::toupper(key & 0x7F);
  for (int i = 0; i < buttons.count; ++i)
    if (buttons.buttons[i].hot == letter) return i;
  return -1;
}

}  // namespace

int MessageBox(const char* text, int type) {
  int set = type & 0x0F;
  if (set < 1 || set > 6) return 0;
  const ButtonSet& buttons = BUTTON_SETS[set];

  int labels = 0;
  for (int i = 0; i < buttons.count; ++i) labels += static_cast<int>(std::strlen(buttons.buttons[i].label));
  constexpr int LIFT = 1;  // a message box stands one row higher than an edit box
  BoxShape shape;
  int columns[3];
  WINDOW* own = nullptr;
  PANEL* own_panel = nullptr;
  // Opens the box for the screen's present size in place of the one open;
  // false (the old one kept) when the screen has no room for it.
  auto place = [&] {
    BoxShape next = box_shape(text, labels + 2 * buttons.count + 2);
    if (next.height > LINES || next.width > COLS || next.width < labels + buttons.count + 1) return false;
    PANEL* panel = nullptr;
    WINDOW* window = open_box(next.height, next.width, LIFT, &panel);
    if (window == nullptr) return false;
    if (own != nullptr) close_box(own, own_panel);
    pwinalert = own = window;
    ppanalert = own_panel = panel;
    shape = next;
    draw_lines(pwinalert, shape.lines, shape.width - 4);
    int gap = (shape.width - labels) / (buttons.count + 1);
    for (int i = 0, column = gap; i < buttons.count; ++i) {
      columns[i] = column;
      column += static_cast<int>(std::strlen(buttons.buttons[i].label)) + gap;
    }
    return true;
  };
  if (!place()) return 0;

  int current = type >> 4;
  if (current < 0 || current >= buttons.count) current = 0;
  int chosen = -1;
  int size_seen = resize_count();
  for (int failed = 0; chosen < 0 && failed < MAX_FAILED_READS;) {
    if (size_seen != resize_count() && place()) size_seen = resize_count();
    draw_buttons(buttons, columns, static_cast<int>(shape.lines.size()) + 2, current);
    int key = wgetch(pwinalert);
    failed = key == ERR ? failed + 1 : 0;
    if (key == KEY_CTRL_C) key = KEY_ESCAPE;
    if (key == KEY_RESIZE) {
      follow_resize();
    } else if (key == KEY_RIGHT || key == '\t') {
      current = (current + 1) % buttons.count;
    } else if (key == KEY_LEFT) {
      current = (current + buttons.count - 1) % buttons.count;
    } else if (is_enter_key(key)) {
      chosen = current;
    } else {
      chosen = button_by_letter(buttons, key);
    }
  }
  close_box(own, own_panel);
  pwinalert = nullptr;
  ppanalert = nullptr;
  return chosen < 0 ? 0 : buttons.buttons[chosen].value;
}

namespace {

// The byte where the character before `at` starts.
int previous_start(const char* text, int at) {
  while (at > 0 && continues(text[--at])) {
  }
  return at;
}

// What an edit box edits: its own copy of the text, `size` bytes with the
// zero, the cursor's byte, and how the field shows it.
struct EditText {
  char* text;
  int size;
  int length;
  int position = 0;
  int first = 0;  // the byte of the first character shown: the field scrolls sideways
  int skip = 0;   // bytes still to drop of a character that did not fit
};

// Keeps the cursor inside a field `field` columns wide: the text scrolls
// under it, and the field shows as much of the text as it can before it.
void scroll_to_cursor(EditText& e, int field) {
  std::string_view text(e.text, e.length);
  if (e.position < e.first) e.first = e.position;
  char32_t code = 0;
  while (e.first < e.position && columns_of(text.substr(e.first, e.position - e.first)) > field - 1)
    e.first += std::max(1, static_cast<int>(utf8_decode(text, e.first, &code)));
  while (e.first > 0 && columns_of(text.substr(previous_start(e.text, e.first))) <= field - 1)
    e.first = previous_start(e.text, e.first);
}

// Draws the field on `row` of `window`, shows the screen and puts the
// terminal's cursor where the text's is.
void draw_field(WINDOW* window, int row, int field, const EditText& e) {
  std::string_view text(e.text, e.length);
  wattron(window, A_REVERSE);
  display_N_spaces(window, row, 2, field);
  mvwaddstr(window, row, 2, screen_text(text.substr(e.first), field).c_str());
  wattroff(window, A_REVERSE);
  int before = columns_of(text.substr(e.first, e.position - e.first));
  update_panels();
  doupdate();
  wmove(window, row, 2 + std::min(before, field - 1));
}

// Does what the key `key` (neither Enter nor a cancel) does to the text:
// clear it, move the cursor, delete a character, show the help, or insert
// a byte where it fits whole characters.
void edit_key(EditText& e, int key) {
  char* work = e.text;
  switch (key) {
    case CTRL_X:
    case CTRL_Y:
      work[0] = '\0';
      e.length = e.position = 0;
      break;
    case KEY_LEFT:
      e.position = previous_start(work, e.position);
      break;
    case KEY_RIGHT:
      while (e.position < e.length && continues(work[++e.position])) {
      }
      break;
    case KEY_HOME:
      e.position = 0;
      break;
    case KEY_END:
      e.position = e.length;
      break;
    case KEY_BACKSPACE:
    case KEY_DC: {
      if (key == KEY_BACKSPACE) {
        if (e.position == 0) break;
        e.position = previous_start(work, e.position);
      }
      int end = e.position;
      while (end < e.length && continues(work[++end])) {
      }
      std::memmove(&work[e.position], &work[end], e.length - end + 1);
      e.length -= end - e.position;
      break;
    }
    case KEY_F(1):
      MessageBox(EDIT_HELP, MB_SET_OK);
      break;
    default:
      if (key >= 32 && key < 256) {
        int need = continues(static_cast<char>(key)) ? 1 : sequence_length(key);
        if (e.length + need > e.size - 1) {
          e.skip = need - 1;  // a full field takes nothing more, not even part of a character
          beep();
          break;
        }
        std::memmove(&work[e.position + 1], &work[e.position], e.length - e.position + 1);
        work[e.position++] = static_cast<char>(key);
        ++e.length;
      }
      break;
  }
}

}  // namespace

int EditBox(const char* title, const char* prompt, char* buffer, int size) {
  if (size < 1) return 0;
  std::unique_ptr<char[]> work(new (std::nothrow) char[size]);
  if (!work) return 0;
  int length = static_cast<int>(strnlen(buffer, size - 1));
  std::memcpy(work.get(), buffer, length);
  work[length] = '\0';

  constexpr int LIFT = 0;
  const int least = columns_of(std::string_view(work.get(), length)) + 4;
  PANEL* panel = nullptr;
  WINDOW* window = nullptr;
  int row = 0, field = 0;
  // Opens the box for the screen's present size in place of the one open;
  // false (the old one kept) when the screen has no room for it.
  auto place = [&] {
    BoxShape shape = box_shape(prompt, least);
    if (shape.height > LINES || shape.width > COLS || shape.width < 5) return false;
    PANEL* next_panel = nullptr;
    WINDOW* next = open_box(shape.height, shape.width, LIFT, &next_panel);
    if (next == nullptr) return false;
    if (window != nullptr) close_box(window, panel);
    window = next;
    panel = next_panel;
    if (title != nullptr && title[0] != '\0') {
      wattron(window, A_REVERSE);
      mvwaddstr(window, 0, 2, screen_text(title, shape.width - 4).c_str());
      wattroff(window, A_REVERSE);
    }
    draw_lines(window, shape.lines, shape.width - 4);
    row = static_cast<int>(shape.lines.size()) + 2;
    field = std::min(size, shape.width - 4);
    return true;
  };
  if (!place()) return 0;
  curs_set(original_cursor);
  EditText e{work.get(), size, length};
  int result = -1;
  int size_seen = resize_count();
  for (int failed = 0; result < 0 && failed < MAX_FAILED_READS;) {
    if (size_seen != resize_count() && place()) size_seen = resize_count();
    scroll_to_cursor(e, field);
    draw_field(window, row, field, e);
    int key = wgetch(window);
    failed = key == ERR ? failed + 1 : 0;
    if (key == KEY_RESIZE) {
      follow_resize();
      continue;
    }
    if (key == 8 || key == 127) key = KEY_BACKSPACE;
    if (key >= 0x80 && key < 256 && continues(static_cast<char>(key)) && e.skip > 0) {
      --e.skip;
      continue;
    }
    e.skip = 0;
    if (is_enter_key(key) || is_cancel_key(key)) {
      result = is_enter_key(key) ? 1 : 0;
      break;
    }
    edit_key(e, key);
  }
  curs_set(0);
  close_box(window, panel);
  if (result == 1) std::memcpy(buffer, work.get(), e.length + 1);
  return result == 1 ? 1 : 0;
}

}  // namespace mirvo
