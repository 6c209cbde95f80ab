// shell.cpp — placeholder until MirvoShell's frame and key loop are built.
#include "shell/shell.h"

namespace mirvo {

void do_shell() {}

}  // namespace mirvo
