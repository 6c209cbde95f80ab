// server.h — the server's command loop: wait for the client's next command
// word, carry it out on this machine, answer, wait again.
#pragma once

#include <cstdint>

namespace mirvo {

// Runs the loop after a successful handshake; returns after M_QUIT. M_LQUIT
// leads through a new handshake back into the loop; M_HELLO_SERVER is a
// client starting over and is answered in place.
void do_server();

// The server's part of the file-moving commands M_PUT, M_GET and M_DEL.
// Returns 1 when it carried `word` out, 0 when it does not know the word
// (the loop then treats it as unrecognized).
int serve_file_command(uint16_t word);

}  // namespace mirvo
