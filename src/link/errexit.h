// errexit.h — the one fatal exit of the main program.
#pragma once

namespace mirvo {

// Prints `message` and ends the program with status 255. Never returns.
[[noreturn]] void errexit(const char* message);

}  // namespace mirvo
