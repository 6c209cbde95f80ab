// terminal_check.h — whether the terminal MirvoShell runs on can show its
// screen at all, asked of the terminal's description before the screen is
// started.
#pragma once

#include <string>

namespace mirvo {

// Empty when the terminal named by TERM can place the cursor anywhere on
// the screen; else why MirvoShell cannot run on it, short enough to begin
// a line ("MirvoShell: TERM=dumb cannot move the cursor"): no TERM, a type
// the system does not describe, a terminal without cursor addressing.
// Writes nothing to the terminal.
std::string terminal_refusal();

}  // namespace mirvo
