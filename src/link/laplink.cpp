// laplink.cpp — the LapLink block routines, built on the line operations
// (put_byte writes a nibble and strobe bit, get_byte reads a nibble).
#include "link/laplink.h"

#include "link/block_walk.h"
#include "link/lines.h"
#include "link/peer_wait.h"

namespace mirvo {

namespace {

constexpr uint8_t RAISED = 0x00;
constexpr uint8_t RELEASED = 0x10;

int give_up() {
  put_byte(RELEASED);
  return -1;
}

}  // namespace

int laplink_client_write_block(const uint8_t* block, int32_t n) {
  BlockSource src{block, n};
  for (;;) {
    // Taken before next() advances the count; once all n bytes are out, next() yields the zero for
    // the terminating nibble, so n = 0 sends that phase alone.
    bool terminating = src.put == n;
    uint8_t value = src.next();
    put_byte(value & 0x0F);
    if (wait_for_peer(1)) return give_up();
    if (terminating) {
      put_byte(RELEASED);
      return wait_for_peer(0) ? give_up() : 0;
    }
    // Bit 4 releases the strobe in the same write that brings the high nibble: 0xA7 goes out as
    // 0x07, then 0x1A.
    put_byte(static_cast<uint8_t>(value >> 4 | RELEASED));
    if (wait_for_peer(0)) return give_up();
  }
}

int laplink_server_read_block(uint8_t* block, int32_t n) {
  BlockSink dst{block, n};
  for (;;) {
    if (wait_for_peer(1)) return give_up();
    uint8_t low = get_byte();
    put_byte(RAISED);
    // The count is checked between the nibbles: at n, the low nibble just read was the terminating
    // one and no high nibble follows.
    if (dst.got == n) {
      if (wait_for_peer(0)) return give_up();
      put_byte(RELEASED);
      return 0;
    }
    if (wait_for_peer(0)) return give_up();
    dst.store(static_cast<uint8_t>(get_byte() << 4 | low));
    put_byte(RELEASED);
  }
}

int laplink_server_write_block(const uint8_t* block, int32_t n) {
  BlockSource src{block, n};
  if (wait_for_peer(1)) return give_up();
  for (;;) {
    bool terminating = src.put == n;
    uint8_t value = src.next();
    put_byte(value & 0x0F);
    // The client answers with the opposite level: it releases once it has the low nibble and
    // raises once it has the high one.
    if (wait_for_peer(0)) return give_up();
    if (terminating) {
      put_byte(RELEASED);
      return 0;
    }
    put_byte(static_cast<uint8_t>(value >> 4 | RELEASED));
    if (wait_for_peer(1)) return give_up();
  }
}

int laplink_client_read_block(uint8_t* block, int32_t n) {
  BlockSink dst{block, n};
  for (;;) {
    put_byte(RAISED);
    if (wait_for_peer(1)) return give_up();
    uint8_t low = get_byte();
    put_byte(RELEASED);
    if (wait_for_peer(0)) return give_up();
    // Tested only after the server's release has been seen, so that the end phase is not left
    // pending when the next block starts.
    if (dst.got == n) return 0;
    dst.store(static_cast<uint8_t>(get_byte() << 4 | low));
  }
}

}  // namespace mirvo
