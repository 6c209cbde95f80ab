// menu.h — MirvoShell's pull-down menu: a generic menu of items built from a
// flat array, and the shell's own menu that turns choices into settings.
#pragma once

namespace mirvo {

// Builds the shell's menu once (kept in pmenu).
void init_menu();
// One use of the menu (F9): opens it with check marks taken from the
// settings and carries out the chosen command.
void interakce_menu();
// Releases the shell's menu.
void konec_menu();

}  // namespace mirvo
