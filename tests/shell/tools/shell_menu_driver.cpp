// shell_menu_driver.cpp — runs MirvoShell's menu on a real terminal for the
// screen tests, over a screen full of dots so a test sees what the menu
// covered come back. The outcome goes into a result file, written whole
// once the menu has returned; the program then waits for one key and ends.
//
//   shell_menu_driver show COLUMN ROW [DISABLED_COMMAND...] RESULT
//       show_menu on the shell's tree at (ROW, COLUMN), check marks from the
//       default settings, the given commands disabled
//   shell_menu_driver interact CONFIG [SAVE_AS] RESULT
//       the settings read from CONFIG (both sections; saved to SAVE_AS when
//       given), then one F9 (interakce_menu) as a client on the virtual
//       cable of MIRVO_CABLE, end a; M_QUIT follows, so a scripted server
//       there sees the end
#include <curses.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/entry.h"
#include "link/lines.h"
#include "link/port.h"
#include "link/primitives.h"
#include "link/setup.h"
#include "protocol/words.h"
#include "shell/menu.h"
#include "shell/screen.h"
#include "shell/settings.h"
#include "tool_screen.h"

namespace {

std::string settings_text() {
  using namespace mirvo;
  return std::string("DirSort=") + _sort_jak + "\nShowSize=" + std::to_string(vypisovat_delku) +
         "\nShowDate=" + std::to_string(vypisovat_datum) + "\nShowTime=" + std::to_string(vypisovat_cas) +
         "\nCRC=" + std::to_string(_checksum) + "\nOverwritting=" + std::to_string(_default_overwrite) +
         "\nSmoothScroll=" + std::to_string(smoothscroll) + "\nViewer=" + path_to_viewer +
         "\nEditor=" + path_to_editor + "\nTempDir=" + path_to_temp + "\n";
}

// Disables every item but a separator that carries `command`, in this menu
// and its submenus: the menu disables none itself, yet draws and skips them.
void disable(mirvo::MenuItem* first, int command) {
  for (mirvo::MenuItem* item = first; item != nullptr; item = item->next) {
    if (item->command == command && !(item->flags & mirvo::MI_SEPARATOR)) item->flags &= ~mirvo::MI_ENABLED;
    disable(item->submenu, command);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mirvo;
  using namespace mirvo::testing;
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "show" && argc >= 5) {
    if (start_screen() != 0) return 2;
    backdrop();
    init_menu();
    marks_from_settings(pmenu);
    for (int i = 4; i < argc - 1; ++i) disable(pmenu, std::atoi(argv[i]));
    int result = show_menu(pmenu, std::atoi(argv[2]), std::atoi(argv[3]));
    write_result(argv[argc - 1], "result=" + std::to_string(result) + "\n");
    konec_menu();
    finish();
    return 0;
  }
  if (mode == "interact" && (argc == 4 || argc == 5)) {
    if (config_file(argv[2], 0) < 0 || shell_config_file(argv[2], 0) < 0) return 4;
    std::snprintf(cfg_fname, sizeof cfg_fname, "%s", argv[argc == 5 ? 3 : 2]);
    client = 1;
    if (open_port('a') < 0) return 5;
    set_input();
    strobe_low();
    if (start_screen() != 0) return 2;
    backdrop();
    init_menu();
    interakce_menu();
    write_result(argv[argc - 1], settings_text());
    write_word(M_QUIT);
    konec_menu();
    finish();
    port_reset();
    close_port();
    return 0;
  }
  std::fprintf(stderr, "usage: shell_menu_driver show|interact ...\n");
  return 1;
}
