// shell.h — MirvoShell, the client's full-screen two-panel front end.
#pragma once

namespace mirvo {

// Runs MirvoShell over the open connection until F10 (the server waits for
// its next client) or Shift+F10 (the server ends too); returns with the
// terminal given back.
void do_shell();

}  // namespace mirvo
