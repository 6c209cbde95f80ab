// session.h — what the client does once connected: parameters, the
// server's machine description, the autoexec batch, then the interactive
// part.
#pragma once

namespace mirvo {

// The exit status of a run in which a drop file failed to arrive or a
// command of the batch file failed (0 normal, 1 usage and 255 fatal are
// taken).
constexpr int EXIT_FAILED = 2;

// Runs the client's side of a connection after the handshake. `files`
// (`count` of them) are the names given after the options. Returns the
// program's exit status: EXIT_FAILED when one of them failed (not when the
// user skipped or quit; a name that matches nothing is a failure) or a
// command of the batch file failed, else 0.
int run_client(int count, char** files);

}  // namespace mirvo
