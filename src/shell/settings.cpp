// settings.cpp — the "[MIRVOSHELL]" settings, their defaults and their table.
#include "shell/settings.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace mirvo {

int use_colors;
int use_marks;
int smoothscroll;
int vypisovat_delku;
int vypisovat_datum;
int vypisovat_cas;
char path_to_viewer[PATH_BUF];
char path_to_editor[PATH_BUF];
char path_to_temp[PATH_BUF];

void reset_shell_settings() {
  use_colors = 1;
  use_marks = 0;
  smoothscroll = 1;
  vypisovat_delku = 1;
  vypisovat_datum = 1;
  vypisovat_cas = 0;
  std::memset(path_to_viewer, 0, sizeof path_to_viewer);
  std::memset(path_to_editor, 0, sizeof path_to_editor);
  std::memset(path_to_temp, 0, sizeof path_to_temp);
}

namespace {

// A setting or variable counts as set when it holds more than blanks.
bool is_set(const char* text) { return text != nullptr && text[std::strspn(text, " \t")] != '\0'; }

// The first of `choices` that is set, or `fallback`.
const char* first_set(std::initializer_list<const char*> choices, const char* fallback) {
  for (const char* choice : choices)
    if (is_set(choice)) return choice;
  return fallback;
}

// The defaults hold from the first instruction of the program.
const bool defaults_set = (reset_shell_settings(), true);

// The rewriter marks entries as written, so each call works on a copy.
const config_item shell_configs[] = {
    {"UseColors", CT_BOOL, &use_colors, 0},
    {"UseMarks", CT_BOOL, &use_marks, 0},
    {"SmoothScroll", CT_BOOL, &smoothscroll, 0},
    {"ShowSize", CT_BOOL, &vypisovat_delku, 0},
    {"ShowDate", CT_BOOL, &vypisovat_datum, 0},
    {"ShowTime", CT_BOOL, &vypisovat_cas, 0},
    {"Viewer", CT_STRING, path_to_viewer, 0},
    {"Editor", CT_STRING, path_to_editor, 0},
    {"TempDir", CT_STRING, path_to_temp, 0},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

const char* temp_folder() { return first_set({path_to_temp, std::getenv("TMPDIR")}, "/tmp"); }

const char* editor_command() { return first_set({path_to_editor, std::getenv("VISUAL"), std::getenv("EDITOR")}, ""); }

int shell_config_file(const char* path, int write) {
  config_item table[sizeof shell_configs / sizeof shell_configs[0]];
  std::memcpy(table, shell_configs, sizeof table);
  return write ? update_config(path, table, SHELL_SECTION) : input_config(path, table, SHELL_SECTION);
}

int load_shell_settings(const char* path) {
  int read = shell_config_file(path, 0);
  if (read < 1) shell_config_file(path, 1);
  return read;
}

}  // namespace mirvo
