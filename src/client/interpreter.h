// interpreter.h — the client's command interpreter: one command per line,
// typed (interactive mode) or read from a batch file (batch mode), and the
// settings display.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace mirvo {

// Runs the interpreter on `input` (standard input when null; any other
// stream means batch mode). `flag` is nonzero when MirvoShell calls it.
// Returns 0 after quit, LQUIT or bye (the connection is over; also when
// standard input ends in interactive mode, which counts as LQUIT, and after
// a hang-up or termination signal, which sends LQUIT before the next
// command), and 1 at the end of a batch file or after EXIT from MirvoShell.
// A signal while a line is typed drops that line; a Ctrl-C there is then
// forgotten.
int do_client(int flag, FILE* input);

// The number of commands of batch files that failed: an error message, a
// name or template that matched nothing ("No file matches 'NAME'"), a
// transfer in which a file did not arrive, a folder not changed, an
// unknown or refused line.
extern int batch_failures;

// Prints the settings display: every line for `which` 0, otherwise only the
// line of that number (1 hash, 2 case, 3 overwrite, 4 subdirectories,
// 5 time stamps, 6 page length, 7 sort order, 8 CRC); then an empty line.
void print_status(int which);

// The command words the interpreter knows, aliases included, in the order
// they are tested (for documentation checks).
std::vector<std::string> command_words();

}  // namespace mirvo
