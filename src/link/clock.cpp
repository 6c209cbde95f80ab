// clock.cpp — the 91 Hz clock and the sleeps.
#include "link/clock.h"

#include <cerrno>

namespace mirvo {

uint32_t clock_ticks() {
  // The coarse clock is plenty for a 11 ms tick and the cheapest to read,
  // which matters because the ordinary waits read it on every poll.
  int64_t ns = fast_clock_ns();
  return static_cast<uint32_t>(ns / 1000000000 * CLOCK_TICKS_PER_SECOND +
                               ns % 1000000000 * CLOCK_TICKS_PER_SECOND / 1000000000);
}

void sleep_ms(uint32_t ms) {
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace mirvo
