// options.h — the options every program takes (-h/--help, --version) and
// the message for an option it does not know, so that all four programs
// answer them alike.
#pragma once

namespace mirvo {

// The version every program reports.
constexpr const char* MIRVO_VERSION = "3.01";

// Reads the next option of `argv` with getopt_long, the program's own
// short options being `shorts` (getopt's syntax, e.g. "sf:b:"; the options
// end at the first other argument). Handles the common ones itself, before
// the program has printed anything or cleared the screen:
// -h/--help print `usage` to standard output and exit 0; --version prints
// "<program> <version>" and exits 0; an unknown option ("unknown option -x")
// or one without its argument ("option -f needs an argument") is named on
// the error stream, followed by `usage`, and the program exits with 1.
// Returns the program's next option character, or -1 after the last option
// (optind then indexes the first other argument).
int next_option(int argc, char** argv, const char* shorts, const char* program, const char* usage);

// For the programs whose only argument is an optional configuration file:
// reads the common options as next_option does (the program has no others)
// and returns the one argument after them, or null when there is none or
// more than one (then they are all ignored).
const char* config_argument(int argc, char** argv, const char* program, const char* usage);

// Names `problem` and then `usage` on the error stream and exits with 1.
[[noreturn]] void bad_command_line(const char* problem, const char* usage);

}  // namespace mirvo
