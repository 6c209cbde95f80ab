// session.h — what the client does once connected: parameters, the
// server's machine description, the autoexec batch, then the interactive
// part.
#pragma once

namespace mirvo {

// Runs the client's side of a connection after the handshake. `files`
// (`count` of them) are the names given after the options.
void run_client(int count, char** files);

}  // namespace mirvo
