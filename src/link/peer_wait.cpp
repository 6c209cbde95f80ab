// peer_wait.cpp — polling the other side's strobe under the Timeout bound.
#include "link/peer_wait.h"

#include <cstdint>

#include "config/global.h"
#include "link/clock.h"
#include "link/lines.h"
#include "link/state.h"

namespace mirvo {

namespace {

// The longest wait the 32-bit tick clock can time: its whole range but a
// minute, so that a poll always finds the bound passed before the elapsed
// count wraps to 0.
constexpr uint32_t MAX_WAIT_TICKS = UINT32_MAX - 60 * CLOCK_TICKS_PER_SECOND;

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

}  // namespace mirvo
