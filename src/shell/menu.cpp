// menu.cpp — placeholder until the menu is built: F9 says so.
#include "shell/menu.h"

#include "shell/dialogs.h"

namespace mirvo {

void init_menu() {}
void interakce_menu() { MessageBox("The menu is not built yet.", mb_type(MB_SET_OK, 0)); }
void konec_menu() {}

}  // namespace mirvo
