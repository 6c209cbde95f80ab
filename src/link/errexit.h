// errexit.h — the one fatal exit of the main program: the port to rest, the
// terminal out of full-screen mode, the message, back to the start folder,
// a key press, status 255.
#pragma once

namespace mirvo {

// The front end's before_exit with the message (link/front_end.h; a
// harness may throw from it), port_reset, the front end's
// leave_full_screen, print an empty line and `message` (or
// "An unknown error occurred." when null), change back to original_path,
// print "Press Return to exit.", read one character, exit with status 255.
// After a hang-up or termination signal (LEAVE_flag) it neither asks nor
// waits for the key.
[[noreturn]] void errexit(const char* message);

}  // namespace mirvo
