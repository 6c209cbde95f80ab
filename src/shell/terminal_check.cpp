// terminal_check.cpp — reading the terminal's description for the one
// capability the screen cannot do without: cursor addressing.
#include "shell/terminal_check.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

namespace mirvo {

std::string terminal_refusal() {
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') return "MirvoShell: TERM is not set";
  std::string name = type;
  // The description is read into a terminal record of its own, dropped
  // again: the screen reads its own when it starts.
  TERMINAL* before = cur_term;
  int error = 0;
  if (setupterm(name.c_str(), 1, &error) != OK) {
    set_curterm(before);
    return "MirvoShell: TERM=" + name + " is unknown here";
  }
  char capability[] = "cup";
  const char* address = tigetstr(capability);
  bool addressable = address != nullptr && address != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  set_curterm(before);
  if (addressable) return {};
  return "MirvoShell: TERM=" + name + " cannot move the cursor";
}

}  // namespace mirvo
