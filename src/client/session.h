// session.h — what the client does once connected: parameters, the
// server's machine description, the autoexec batch, then the interactive
// part.
#pragma once

namespace mirvo {

// The exit status of a drop-file run in which a file failed to arrive
// (0 normal, 1 usage and 255 fatal are taken).
constexpr int EXIT_DROP_FAILED = 2;

// Runs the client's side of a connection after the handshake. `files`
// (`count` of them) are the names given after the options. Returns the
// program's exit status: EXIT_DROP_FAILED when one of them failed (not
// when the user skipped or quit), else 0.
int run_client(int count, char** files);

}  // namespace mirvo
