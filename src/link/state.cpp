// state.cpp — the side, the signal flags and the connection under way.
#include "link/state.h"

namespace mirvo {

int client = 1;
std::atomic<int> INT_flag{0};
std::atomic<int> LEAVE_flag{0};
std::atomic<int> ending_signal{0};
const ConnectFailure* connecting = nullptr;

static_assert(std::atomic<int>::is_always_lock_free, "INT_flag is set from a signal handler");

}  // namespace mirvo
