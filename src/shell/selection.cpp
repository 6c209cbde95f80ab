// selection.cpp — selecting and unselecting the entries that fit a template.
#include "shell/selection.h"

#include <string>

#include "config/global.h"
#include "files/match.h"
#include "shell/dialogs.h"

namespace mirvo {

void select_by_template(Panel& panel, bool select) {
  char pattern[PATH_BUF] = "*";
  if (!EditBox(select ? "Select" : "Unselect", select ? "Select the entries that match" : "Unselect the entries that match",
               pattern, sizeof pattern) ||
      pattern[0] == '\0')
    return;
  // Checked before the loop, so a malformed template leaves every mark as it was.
  if (!is_well_formed(pattern)) {
    std::string message = std::string("'") + pattern + "' is not a valid template.";
    MessageBox(message.c_str(), mb_type(MB_SET_OK, 0));
    return;
  }
  // Marks are set, not toggled, and entries that don't fit keep theirs: selecting "a*" and then
  // "b*" leaves both groups selected.
  for (int i = 0; i < panel.count; ++i)
    if (!is_parent_entry(panel, i) && match(pattern, vyjisti_jmeno(panel, i))) panel.selected[i] = select ? 1 : 0;
  // Any row may have changed, so the whole page is redrawn.
  prekresli_stranku(panel);
  vypis_podpis(panel);
}

}  // namespace mirvo
