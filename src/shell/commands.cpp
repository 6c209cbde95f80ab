// commands.cpp — placeholder until the file commands are built: each says so.
#include "shell/commands.h"

#include "shell/dialogs.h"

namespace mirvo {

namespace {
int not_built() { return MessageBox("This command is not built yet.", mb_type(MB_SET_OK, 0)), -1; }
}  // namespace

int execute_command(const char*, const char*) { return not_built(); }
int kopirovat(Panel&, int) { return not_built(); }
int mazat(Panel&, int) { return not_built(); }
int presouvat(Panel&, int) { return not_built(); }
void process_entries(Panel&, EntryOperation) { not_built(); }
void view_file(Panel&) { not_built(); }
void edit_file(Panel&) { not_built(); }
void make_directory(Panel&) { not_built(); }
void set_shell_hooks(bool) {}

}  // namespace mirvo
