// keys.h — single key presses from the console for the configuration
// dialogue. On a terminal a key is taken without waiting for Enter; from a
// pipe or file each byte is one key. Either way a line end (CR, LF or CR LF)
// right after a key answer belongs to that answer and is passed over, so
// "1" and Enter answer 1 and the Enter is not taken as the next answer; a
// line end on its own is an answer (the default of a Y/n question).
#pragma once

namespace mirvo {

// Reads one key without echo. Returns the key's byte value, or -1 at end of
// input (no answer).
int getch();

// Reads one key like getch and echoes it to standard output (on a terminal
// the terminal shows it). Returns the same values as getch.
int getche();

}  // namespace mirvo
