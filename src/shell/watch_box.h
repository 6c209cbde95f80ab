// watch_box.h — MirvoShell's "Send as you save": the watch of the client
// panel's folder into the server panel's folder, with a one-line box that
// counts what was sent until Escape.
#pragma once

namespace mirvo {

// Watches the client panel's folder (the client's current one) as "sync -w
// put" does, without its first comparison, and sends what changes there
// into the server panel's folder (the server's current one). A box says
// what is watched and counts the files sent (and failed); Escape or Ctrl-C
// ends it, and both panels are read again. A panel showing the drive list
// gets a box saying a folder is needed, and nothing is watched.
void watch_panels();

}  // namespace mirvo
