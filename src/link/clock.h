// clock.h — time for the link: a monotonic clock of 91 ticks per second for
// time-outs and transfer rates, a nanosecond reading cheap enough for the
// fast transfer loops, and the program's sleeps.
#pragma once

#include <cstdint>
#include <ctime>

namespace mirvo {

constexpr uint32_t CLOCK_TICKS_PER_SECOND = 91;

// Monotonic nanoseconds at a resolution of a few milliseconds. Never blocks
// or yields (a vDSO read), so the fast loops may call it on every poll.
inline int64_t fast_clock_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// Monotonic time in 1/91 s. Wraps after about 1.5 years: compare readings by
// their difference, never by their order.
uint32_t clock_ticks();

// Sleeps for `ms` milliseconds (100 ms and 200 ms pauses, whole seconds).
void sleep_ms(uint32_t ms);

}  // namespace mirvo
