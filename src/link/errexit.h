// errexit.h — the one fatal exit of the main program: the port to rest, the
// terminal out of full-screen mode, the message, back to the start folder,
// a key press, status 255.
#pragma once

namespace mirvo {

// Set by MirvoShell while it has the terminal in full-screen mode; errexit
// calls it (when set) to give the terminal back before printing.
extern void (*leave_full_screen)();

// When set, errexit calls it first with the message; a harness that feeds a
// side from memory throws from it to end one run instead of the program.
extern void (*errexit_stand_in)(const char* message);

// port_reset, leave full-screen mode, print an empty line and `message` (or
// "An unknown error occurred." when null), change back to original_path,
// print "Press Return to exit.", read one character, exit with status 255.
// After a hang-up or termination signal (LEAVE_flag) it neither asks nor
// waits for the key.
[[noreturn]] void errexit(const char* message);

}  // namespace mirvo
