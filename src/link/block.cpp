// block.cpp — the portable byte-wide block routines.
#include "link/block.h"

#include "config/global.h"
#include "link/block_walk.h"
#include "link/laplink.h"
#include "link/lines.h"
#include "link/peer_wait.h"

namespace mirvo {

namespace {

// A failed wait leaves this side at rest.
int give_up() {
  set_input();
  strobe_low();
  return -1;
}

}  // namespace

int client_write_block(const uint8_t* block, int32_t n) {
  if (cable_type == 0) return laplink_client_write_block(block, n);
  BlockSource src{block, n};
  // The odd count puts the last byte on a raised strobe, which leaves the falling edge free as the
  // end phase: for n = 4, bytes 0 and 2 and the pad go out raised, 1 and 3 released. An empty
  // block still sends one pad byte.
  const int32_t wire = wire_count(n);
  set_output();
  for (;;) {
    put_byte(src.next());
    strobe_high();
    if (wait_for_peer(1)) return give_up();
    if (src.put == wire) {
      strobe_low();
      if (wait_for_peer(0)) return give_up();
      set_input();
      return 0;
    }
    put_byte(src.next());
    strobe_low();
    if (wait_for_peer(0)) return give_up();
  }
}

int server_read_block(uint8_t* block, int32_t n) {
  if (cable_type == 0) return laplink_server_read_block(block, n);
  BlockSink dst{block, n};
  const int32_t wire = wire_count(n);
  set_input();
  for (;;) {
    if (wait_for_peer(1)) return give_up();
    // The byte must be taken before the strobe answers, since the client puts its next byte on the
    // lines as soon as it sees that edge.
    dst.store(get_byte());
    strobe_high();
    if (dst.got == wire) {
      if (wait_for_peer(0)) return give_up();
      strobe_low();
      return 0;
    }
    if (wait_for_peer(0)) return give_up();
    dst.store(get_byte());
    strobe_low();
  }
}

int server_write_block(const uint8_t* block, int32_t n) {
  if (cable_type == 0) return laplink_server_write_block(block, n);
  BlockSource src{block, n};
  const int32_t wire = wire_count(n);
  // The client turns its data lines to input before it raises its strobe, so this wait keeps both
  // sides from driving them at once.
  if (wait_for_peer(1)) return give_up();
  set_output();
  for (;;) {
    put_byte(src.next());
    strobe_high();
    if (wait_for_peer(0)) return give_up();
    if (src.put == wire) {
      strobe_low();
      set_input();
      return 0;
    }
    put_byte(src.next());
    strobe_low();
    if (wait_for_peer(1)) return give_up();
  }
}

int client_read_block(uint8_t* block, int32_t n) {
  if (cable_type == 0) return laplink_client_read_block(block, n);
  BlockSink dst{block, n};
  const int32_t wire = wire_count(n);
  set_input();
  for (;;) {
    strobe_high();
    if (wait_for_peer(1)) return give_up();
    dst.store(get_byte());
    strobe_low();
    // With the count reached, this falling edge is the end phase and carries nothing; otherwise it
    // announces the next byte, which strobe_high at the top of the loop acknowledges.
    if (wait_for_peer(0)) return give_up();
    if (dst.got == wire) return 0;
    dst.store(get_byte());
  }
}

}  // namespace mirvo
