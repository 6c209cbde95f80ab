// porttrace.h — an optional record of every register access of this end,
// for tests and debugging: a backend that writes one line per access to a
// file and passes the access on. Only a traced run pays for it.
#pragma once

#include "link/backend.h"

namespace mirvo {

// Returns a backend that forwards to `inner` (and owns it) and appends each
// access to the file at `path` as "in <addr> <value>" or "out <addr> <value>"
// (see port.h). The file is flushed when the backend is deleted, at a normal
// exit and before a fork. Returns null, leaving `inner` to the caller, when
// the file cannot be opened.
PortBackend* trace_port(PortBackend* inner, const char* path);

}  // namespace mirvo
