// rest.h — what every end of the program restores, the fatal exit's
// included: the port at rest with its ECR as found, and the folder the
// program started in.
#pragma once

#include <cstdint>

#include "config/global.h"

namespace mirvo {

// The current folder at start; the program returns to it at its end.
extern char original_path[PATH_BUF];

// The ECR value found at start, written back by port_reset.
extern uint8_t old_ecp_val;

// For an ECP port without adapter: keeps the ECR as found (for port_reset)
// and switches the port to EPP mode. Does nothing for any other port.
void switch_ecp_to_epp();

// Data lines to input, own strobe released, the ECR back as it was found.
// Safe at any time, also before the port is open.
void port_reset();

}  // namespace mirvo
