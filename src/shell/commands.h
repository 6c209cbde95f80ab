// commands.h — MirvoShell's file commands: view, edit, make directory, copy,
// move and delete on panel entries, external commands and the command
// interpreter, and the progress box and overwrite question the transfer code
// shows while the shell runs.
#pragma once

#include "shell/panels.h"

namespace mirvo {

// An operation on entry `index` of `panel`; negative for a failure.
using EntryOperation = int (*)(Panel& panel, int index);

// Runs the external command line `command` with `argument` as one argument,
// or the command interpreter for "[ftp client]"; returns its status.
int execute_command(const char* command, const char* argument);
// Per-entry operations: copy to the other side, delete, move to the other side.
int kopirovat(Panel& panel, int index);
int mazat(Panel& panel, int index);
int presouvat(Panel& panel, int index);
// Applies `operation` to the selected entries, or to the entry under the
// cursor when none is selected.
void process_entries(Panel& panel, EntryOperation operation);
// F3, F4, F7 on the active panel.
void view_file(Panel& panel);
void edit_file(Panel& panel);
void make_directory(Panel& panel);
// Points the transfer code's progress and overwrite hooks at the shell's
// boxes (`on` true) or back to the console.
void set_shell_hooks(bool on);

}  // namespace mirvo
