// block.h — moving one block of bytes over the MIRVO cable, one byte per
// strobe phase: the portable routines, which any peer of the wire protocol
// pairs with. On the LapLink cable each hands the call to its LapLink twin.
//
// On the wire a block of n bytes takes n | 1 byte phases (an even block is
// followed by a pad byte the reader discards), then an end phase. The client's
// strobe opens every block. Each routine returns 0 when the block has gone
// through and -1 when a wait ran out (Timeout seconds), its own lines then at
// rest (data lines in, strobe released).
#pragma once

#include <cstdint>

namespace mirvo {

// The client sends n bytes; pairs with server_read_block.
int client_write_block(const uint8_t* block, int32_t n);

// The server receives n bytes into block.
int server_read_block(uint8_t* block, int32_t n);

// The server sends n bytes once the client has raised its strobe (ready);
// pairs with client_read_block.
int server_write_block(const uint8_t* block, int32_t n);

// The client receives n bytes into block.
int client_read_block(uint8_t* block, int32_t n);

}  // namespace mirvo
