// screen.h — MirvoShell's hold on the terminal: starting and ending the
// full-screen mode, the colour pairs and what the screen can show. Every
// other piece of the shell draws only between start_screen and end_screen.
#pragma once

namespace mirvo {

extern int curses_initialized;  // 1 from the first start of the screen on
extern int original_cursor;     // cursor visibility before the shell hid it
extern int has_bold;            // the bold attribute can be shown
extern int has_dim;             // the dim attribute can be shown

// Colour pairs, defined when colours are used.
constexpr short PAIR_TEXT = 1;      // white on blue: ordinary text
constexpr short PAIR_SELECTED = 2;  // yellow on blue: selected entries

// Takes the terminal into full-screen mode: the user's character set, no
// echo, hidden cursor (its former visibility kept in original_cursor),
// single keys with the keypad decoded. use_colors becomes "the screen has
// colours and UseColors is on" for the rest of the run, and the two colour
// pairs are defined when it holds; without colours or bold, use_marks is
// switched on. errexit leaves the mode through end_screen from now on.
// Returns 0, or -1 (terminal untouched, a message printed) when the
// terminal cannot be driven.
int start_screen();

// Clears the screen and gives the terminal back in the state it had before
// start_screen. Does nothing when the screen is not started.
void end_screen();

// 1 between start_screen and end_screen.
bool screen_started();

}  // namespace mirvo
