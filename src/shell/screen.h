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
// switched on. Returns 0, or -1 (terminal untouched, a message printed) when the
// terminal cannot be driven.
int start_screen();

// Clears the screen and gives the terminal back in the state it had before
// start_screen. Does nothing when the screen is not started.
void end_screen();

// 1 between start_screen and end_screen.
bool screen_started();

constexpr int KEY_ESCAPE = 27;
// Ctrl-C arrives as a key while the screen is up: a box takes it as its
// Escape, a copy, move or delete asks whether to stop, the idle shell ends.
constexpr int KEY_CTRL_C = 3;

// A terminal whose input is gone answers every read at once: after this
// many failed reads in a row a reader stops waiting for keys.
constexpr int MAX_FAILED_READS = 100;

// Keys the curses library has no constant for: the keypad's operator keys
// as the terminal sends them in keypad mode (decoded by start_screen).
constexpr int KEY_PAD_SLASH = 459;
constexpr int KEY_PAD_STAR = 464;
constexpr int KEY_PAD_MINUS = 465;
constexpr int KEY_PAD_PLUS = 466;

// The code Shift+F10 arrives as, read from the terminal's description:
// KEY_F(22) where F13 to F24 are the shifted F1 to F12 (xterm and its kind,
// tmux), KEY_F(20) where the shifted keys go on from F11 (the Linux
// console, rxvt, vt220). Shift+F8 is then F20 or F18, never the other.
int shift_f10_key();
// The code Shift+F`n` arrives as, by the same reading: KEY_F(n + 12) or
// KEY_F(n + 10) (Shift+F5 and Shift+F6: F17 and F18 on xterm and tmux).
int shift_f_key(int n);

// The smallest terminal the frame is drawn on; a smaller one gets a line
// saying so instead.
constexpr int MIN_COLUMNS = 40;
constexpr int MIN_LINES = 10;
bool frame_fits();

// Draws on the cleared main screen the banner (row 0), the function-key bar
// (last row) and the frame of the two boxes around the panels, for the
// terminal's present size.
void draw_frame();

// Clears the main screen and writes the one line that says the terminal is
// too small, cut to its width.
void show_too_small();

// Follows a new terminal size seen by a box's or menu's own key loop: the
// screen under the boxes is laid out again at once (the front end's
// lay_out, link/front_end.h: MirvoShell's lays out the whole screen under
// any box that is open), and resize_count goes
// up, so every open box centres itself again when it next draws.
void follow_resize();

// How many new terminal sizes have been followed so far.
int resize_count();

// Puts everything drawn so far on the terminal: the main screen with the
// panel windows and boxes over it. `whole` repaints every window into the
// picture first (after the main screen was cleared or the size changed).
void update_screen(bool whole = false);

}  // namespace mirvo
