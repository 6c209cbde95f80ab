// viewer.h — MirvoShell's internal text viewer.
#pragma once

namespace mirvo {

// Shows the file `name` (relative to the current directory) full screen and
// returns when the user leaves.
void viewer(const char* name);

}  // namespace mirvo
