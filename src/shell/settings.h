// settings.h — MirvoShell's own settings, the "[MIRVOSHELL]" section of the
// configuration file: the variables with their defaults and the reading and
// rewriting of the section through the generic configuration reader.
#pragma once

#include "config/global.h"

namespace mirvo {

extern int use_colors;                  // UseColors: colour pairs on a colour screen
extern int use_marks;                   // UseMarks: "*" and "#" beside selected entries
extern int smoothscroll;                // SmoothScroll: scroll by one row at a panel's edge
extern int vypisovat_delku;             // ShowSize: size column in the panels
extern int vypisovat_datum;             // ShowDate: date column
extern int vypisovat_cas;               // ShowTime: time column
extern char path_to_viewer[PATH_BUF];   // Viewer: external viewer command, empty for the internal one
extern char path_to_editor[PATH_BUF];   // Editor: external editor command
extern char path_to_temp[PATH_BUF];     // TempDir: where a server file is copied for viewing

constexpr const char* SHELL_SECTION = "[MIRVOSHELL]";

// The folder for temporary copies: TempDir when set, else $TMPDIR, else
// /tmp.
const char* temp_folder();

// The editor to run: Editor when set, else $VISUAL, else $EDITOR; an empty
// text when none of them is set.
const char* editor_command();

// Puts every setting above back to its default.
void reset_shell_settings();

// Reads (`write` 0) or rewrites (`write` 1) the "[MIRVOSHELL]" section of the
// configuration file at `path` with the settings above; returns what
// input_config or update_config returns.
int shell_config_file(const char* path, int write);

// Reads the section; when that applies nothing (no file, no section, an
// empty one) writes the section at once with the current values, so the
// file then holds the defaults. Returns the reading's result.
int load_shell_settings(const char* path);

}  // namespace mirvo
