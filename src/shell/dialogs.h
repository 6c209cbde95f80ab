// dialogs.h — MirvoShell's modal boxes: the message box with its buttons,
// the edit box with its one-line field, and the text wrapping they share.
// Each box floats centred over the screen on a panel of its own, reads the
// keyboard itself and returns only when the user has decided.
#pragma once

#include <curses.h>
#include <panel.h>

#include <string>
#include <string_view>
#include <vector>

namespace mirvo {

// Values a message box returns for its buttons, whatever the set.
enum : int { MB_OK = 1, MB_CANCEL = 2, MB_YES = 3, MB_NO = 4, MB_RETRY = 5, MB_ABORT = 6, MB_IGNORE = 7 };

// True for the keys that accept what is highlighted or typed: Enter,
// Return and the keypad's Enter.
bool is_enter_key(int key);
// True for the keys that close a box or a menu without a choice: Escape
// (and Ctrl-C, which acts as it), F9, F10 and Undo.
bool is_cancel_key(int key);

// Button sets (the low four bits of a message box type).
enum : int { MB_SET_OK = 1, MB_SET_OKCANCEL = 2, MB_SET_YESNO = 3, MB_SET_YESNOCANCEL = 4, MB_SET_RETRYCANCEL = 5,
             MB_SET_ABORTRETRYIGNORE = 6 };

// A message box type: button set `set` with button `index` (from 0)
// highlighted first.
constexpr int mb_type(int set, int index) { return set | (index << 4); }

// The message box on screen, null while none is open.
extern WINDOW* pwinalert;
extern PANEL* ppanalert;

// A named oracle for the tests: the in-place wrapping the design names,
// which the boxes' own wrap_text shares its line breaking with; no box
// calls it. Splits the zero-terminated `text` in place into consecutive
// zero-terminated lines of at most `width` characters and returns their
// number; the caller walks them by stepping over each terminator. A text
// no longer than `width` stays one line, as it is. Otherwise lines end at a
// newline, or at the last blank, tab, "/" or backslash that keeps them
// within `width` (that character is dropped); a longer word is cut hard at
// `width`, dropping the character there. No empty line follows the last.
// Widths count screen columns of whole characters (UTF-8), and no cut
// falls inside a character.
int FormatTextToBox(char* text, int width);

// The lines `text` wraps into at `width` columns, as FormatTextToBox makes
// them, except that a hard cut loses nothing (the over-long word goes on
// in the next line) and that a newline always ends a line, even in a text
// that fits whole. The boxes show these.
std::vector<std::string> wrap_text(std::string_view text, int width);

// Writes `n` blanks at (`row`, `column`) of `window` with its current
// attributes.
void display_N_spaces(WINDOW* window, int row, int column, int n);

// Shows `text` (wrapped, at most 60 columns and the screen wide; lines the
// screen has no rows for give way to a last one "and N more") with the buttons of
// `type` (see mb_type; an index out of range highlights the first), waits
// for a choice and removes the box. Tab and Right move the highlight on,
// Left back, both wrapping; Enter takes the highlighted button; a button's
// letter takes it at once; Escape means Cancel where there is one.
// Returns the chosen button's value, or 0 (showing nothing) for a set
// outside 1 to 6 or a screen too small for the box.
int MessageBox(const char* text, int type);

// Lets the user edit the text in `buffer` (`size` bytes with the
// terminator, so at most size - 1 characters) under `prompt`, with `title`
// (null or empty: none) on the top border. Enter accepts; Escape, F9, F10
// and Undo cancel; F1 shows the keys. Returns 1 with the edited text in
// `buffer`, or 0 with `buffer` exactly as it was (cancelled, no memory, or a
// screen too small for the box).
int EditBox(const char* title, const char* prompt, char* buffer, int size);

}  // namespace mirvo
