// laplink.h — moving one block over the LapLink cable, four bits per strobe
// phase: each side writes only its data register (bits 0-3 a nibble, bit 4
// its strobe, 0 = raised) and reads the other's through its status lines.
//
// A byte goes as its low nibble on a raised phase and its high nibble on a
// released one; after the block one more raised phase carries a terminating
// nibble the reader discards, then the writer releases (end phase). The
// client's strobe opens every block. Each routine returns 0 when the block
// has gone through, or -1 when a wait ran out, its strobe then released.
#pragma once

#include <cstdint>

namespace mirvo {

int laplink_client_write_block(const uint8_t* block, int32_t n);
int laplink_server_read_block(uint8_t* block, int32_t n);
int laplink_server_write_block(const uint8_t* block, int32_t n);
int laplink_client_read_block(uint8_t* block, int32_t n);

}  // namespace mirvo
