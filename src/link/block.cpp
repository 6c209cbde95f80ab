// block.cpp — the portable byte-wide block routines.
#include "link/block.h"

#include "config/global.h"
#include "link/block_walk.h"
#include "link/clock.h"
#include "link/laplink.h"
#include "link/lines.h"
#include "link/primitives.h"

namespace mirvo {

namespace {

// The longest wait the 32-bit tick clock can time: its whole range but a
// minute, so that a poll always finds the bound passed before the elapsed
// count wraps to 0.
constexpr uint32_t MAX_WAIT_TICKS = UINT32_MAX - 60 * CLOCK_TICKS_PER_SECOND;

// A failed wait leaves this side at rest.
int give_up() {
  set_input();
  strobe_low();
  return -1;
}

}  // namespace

int wait_for_peer(int high) {
  // Most waits end within a few polls: those never read the clock. The
  // clock moves in milliseconds, so reading it once the first polls have
  // missed, and then every few dozen polls, keeps the bound.
  constexpr int POLLS = 32;
  for (int k = 0; k < POLLS; ++k) {
    if (peer_strobe() == high) return 0;
  }
  // The bound is taken on elapsed ticks, held under the 32-bit clock's
  // range: a long Timeout must not wrap the deadline round to a time that
  // has already passed.
  const uint64_t wanted = time_out > 0 ? uint64_t(time_out) * CLOCK_TICKS_PER_SECOND : 0;
  const uint32_t limit = static_cast<uint32_t>(wanted < MAX_WAIT_TICKS ? wanted : MAX_WAIT_TICKS);
  const uint32_t start = clock_ticks();
  for (;;) {
    for (int k = 0; k < POLLS; ++k) {
      if (peer_strobe() == high) return 0;
    }
    if (clock_ticks() - start > limit || connect_broken()) return -1;
  }
}

int client_write_block(const uint8_t* block, int32_t n) {
  if (cable_type == 0) return laplink_client_write_block(block, n);
  BlockSource src{block, n};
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
    if (wait_for_peer(0)) return give_up();
    if (dst.got == wire) return 0;
    dst.store(get_byte());
  }
}

}  // namespace mirvo
