// selection.h — choosing entries by a template: every entry whose name
// fits the template typed in an edit box is selected or unselected.
#pragma once

#include "shell/panels.h"

namespace mirvo {

// Asks for a template (an edit box holding "*") and selects (`select`
// true) or unselects the entries of `panel` whose names fit it under the
// case rule, ".." never; then redraws the page and the footer. Escape or
// an empty template changes nothing; a malformed one is named in a box
// and changes nothing.
void select_by_template(Panel& panel, bool select);

}  // namespace mirvo
