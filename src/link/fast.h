// fast.h — the block routines the link uses by default: the same signals as
// the portable routines of block.h, from a tight loop that moves two bytes
// per cycle with one data access, one control write and a poll of status and
// clock per phase. They run on a port whose data lines turn to input, with
// the MIRVO cable and no adapter; anywhere else they hand the call to the
// portable routine and pass its result on.
//
// Each returns 0 when the block has gone through and -1 when a wait ran out
// (about Timeout seconds). On a time-out inside the loop the strobe is left
// as it was; the caller's port_reset puts the lines at rest.
#pragma once

#include <cstdint>

namespace mirvo {

int fast_client_write_block(const uint8_t* block, int32_t n);
int fast_server_read_block(uint8_t* block, int32_t n);
int fast_server_write_block(const uint8_t* block, int32_t n);
int fast_client_read_block(uint8_t* block, int32_t n);

}  // namespace mirvo
