// viewer.cpp — placeholder until the internal viewer is built.
#include "shell/viewer.h"

#include "shell/dialogs.h"

namespace mirvo {

void viewer(const char*) { MessageBox("The internal viewer is not built yet.", mb_type(MB_SET_OK, 0)); }

}  // namespace mirvo
