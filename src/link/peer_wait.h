// peer_wait.h — the bounded wait of the block routines on the other side's
// strobe, shared by the routines of both cables.
#pragma once

namespace mirvo {

// Polls the peer's strobe until it shows `high` (1 raised, 0 released).
// Returns 0, or -1 when Timeout seconds have passed on the 91 Hz clock, or
// at once when a break came while the client connects (connect_broken).
int wait_for_peer(int high);

}  // namespace mirvo
