// entry.h — the main program's command line and configuration steps, and
// the little state they leave for the rest of the client.
#pragma once

#include <climits>

#include "config/global.h"

namespace mirvo {

// The configuration file in use, made absolute at start so that SAVE writes
// it whatever LCD did meanwhile: room for any current folder and the name.
constexpr int CFG_FNAME_SIZE = PATH_MAX + PATH_BUF;
extern char cfg_fname[CFG_FNAME_SIZE];
extern char remote_machine[PATH_BUF];  // the server's machine description

// "Version 3.01 (compiled on <build date>)", for the banner and STAT.
extern const char* const version_line;

// Reads (`write` 0) or rewrites (`write` 1) the "[MIRVO]" section of the
// file at `path`. Returns the reader's or writer's result: for reading the
// number of directives applied, negative on error.
int config_file(const char* path, int write);

// Parses the options "sf:b:" (setting `client`) and keeps -f and -b for
// read_configuration. Answers -h/--help and --version and exits 0; names a
// bad option or a path too long to hold, prints the usage text and exits 1
// (see next_option); a -b file that cannot be read (missing, a folder, not
// readable) is named with the reason on the error stream, exit 1. Returns the index of the first argument after the
// options.
int read_command_line(int argc, char** argv);

// Finds (or takes the -f file) and reads the configuration file, or creates
// it with the defaults, and applies -b. Its messages name the file by its
// absolute path, as cfg_fname keeps it. `program` is argv[0].
void read_configuration(const char* program);

// read_command_line, then read_configuration; returns the former's result.
// The two steps in one, as the tests drive them: main runs them apart, to
// clear the screen and print its banner between them.
int zpracovani_parametru(int argc, char** argv);

}  // namespace mirvo
