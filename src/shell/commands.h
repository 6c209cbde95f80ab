// commands.h — MirvoShell's file commands: view, edit, make directory, copy,
// copy under a new name, move and delete on panel entries, external commands
// and the command interpreter, and the switch that points the transfer
// code's overwrite question and progress at the shell's boxes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/outcome.h"
#include "shell/panels.h"

namespace mirvo {

// What process_entries does to each entry: kopirovat, kopirovat_jako,
// presouvat or mazat.
enum class EntryVerb { COPY, COPY_AS, MOVE, DELETE };

// Runs the external command line `command` with `argument` as one argument,
// or the command interpreter for "[ftp client]"; returns its status. The
// shell's screen is handed back to the terminal meanwhile and repainted
// whole afterwards. An absent or blank command: "Command is not defined."
// and -1. After the interpreter, INTERPRETER_LEFT tells that it ended the
// connection (a hang-up or termination signal): nothing more may be sent.
int execute_command(const char* command, const char* argument);
constexpr int INTERPRETER_LEFT = -2;
// Per-entry operations: copy to the other side, delete, move to the other
// side. Each records in the outcome what it did not do, with the reason; a
// copy that handled nothing at all fails. A move copies, then deletes at the
// source only what now exists on the other side (files that arrived,
// folders that arrived and are empty then); its result is the copy's when
// that was not 0, else the deletion's. Each returns 0 when all went, a
// positive number when the user skipped or quit, negative for a failure.
int kopirovat(Panel& panel, int index);
int mazat(Panel& panel, int index);
int presouvat(Panel& panel, int index);
// The copy to the other side under the name `copy_name`: sent under it to
// the server; from the server, received whole into a private folder here
// and then renamed to it (an existing file there replaced only after the
// overwrite question, a folder of that name never). Recorded as kopirovat.
extern std::string copy_name;
int kopirovat_jako(Panel& panel, int index);
// The text of the box that names what an operation did not do (`verb`:
// "copied", "moved", "deleted"): for the one entry `name` that failed
// alone, "'NAME' not copied: reason."; otherwise "3 of 12 not copied:" and
// a line "path: reason" for each of `misses`. `failed` counts the failures,
// `handled` the entries tried.
std::string failure_report(const char* name, const char* verb, int failed, int handled,
                           const std::vector<Missed>& misses);
// Does `verb` to the selected entries, or to the entry under the cursor
// when none is selected.
void process_entries(Panel& panel, EntryVerb verb);
// The name of entry `index` when it can stand for that one entry (not
// blanks alone, no "/", a server row that names exactly its entry); else
// an empty text, after telling the user why in a box, or, with
// `told_later`, recording it in the outcome for the operation's report.
std::string entry_name(Panel& panel, int index, bool told_later = false);
// True, after saying so in a box, when `panel` shows the drive list.
bool refused_in_drive_list(const Panel& panel);
// The first entry from index 1 on named `name` by the case rule, or -1.
int find_entry(Panel& panel, const char* name);
// Puts the cursor of `panel` on its entry `name` (by the case rule), on
// the page, and redraws it; nothing when there is none.
void cursor_onto(Panel& panel, const char* name);
// The names of the server's listing of exactly `name` in its current
// folder (as the lines show them, blanks at the end dropped).
std::vector<std::string> server_names_like(const std::string& name);
// F3, F4, F7 on the active panel.
void view_file(Panel& panel);
void edit_file(Panel& panel);
void make_directory(Panel& panel);
// The shell's overwrite question in its front-end table: a box asks it
// over the work (1 overwrite, 0 skip, -1 Cancel: the work stops); 0
// without asking while a server file is fetched for viewing.
int ask_overwrite(const char* path);

// Runs `command` through the system's command processor, with `argument`
// (when not empty) as its one last argument, never read by the command
// processor itself; an argument starting with "-" goes as "./" and the
// argument, so that no program takes it for an option. The interrupt and
// quit keys reach the command, not this process, while it runs. Returns the
// command's exit status, 128 + the signal that ended it, or -1 when it could
// not be started.
int run_command_line(const char* command, const char* argument);

// Makes a fresh folder, readable only by this user, inside `temp_dir` for
// one viewing of a server file; its path goes into `folder` (`size` bytes).
// Returns 0, or -1 when none could be made.
int make_view_folder(const char* temp_dir, char* folder, size_t size);
// Removes the folder `folder` with everything in it, never following a link
// out of it.
void remove_view_folder(const char* folder);

}  // namespace mirvo
