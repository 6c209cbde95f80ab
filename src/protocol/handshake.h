// handshake.h — the connection handshake: both sides check that the cable
// works, that the other end plays the other role, and that both speak the
// same protocol revision.
#pragma once

#include <cstdint>

namespace mirvo {

// Runs the handshake for `side` (1 client, 0 server). Returns only after a
// successful exchange; every failure ends the program through errexit, the
// server first sending M_QUIT so that its peer learns of it. Until the
// server has answered its hello, a client ends at once on a break
// ("Connecting interrupted by user.", or "ended by SIGTERM.") and, after
// Timeout seconds without an answer, says that no server answered and what
// to do. The server
// waits without a time limit for a client, after waiting out a strobe that a
// previous client left raised.
void client_server_handshaking(int side);

// The server's answer to a client that starts over while the server is in
// its command loop (M_HELLO_SERVER already read): M_HELLO_CLIENT, the
// revision check, M_OK. Ends the program on a wrong revision.
void answer_reconnect();

}  // namespace mirvo
