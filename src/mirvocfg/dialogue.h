// dialogue.h — the configuration dialogue of mirvocfg: it lists the machine's
// parallel ports, tests the chosen one, asks for adapter and cable, and
// writes Port, PortType, CableType and TWINBOX into the "[MIRVO]" section.
#pragma once

#include <cstdint>

namespace mirvo {

// Prints a line end, `message` and a line end, then ends the program with
// status 1.
[[noreturn]] void EXIT(const char* message);

// The read-back test: writes 0x7F, 0x3F, ..., 0x01 to the data register of
// the port at `base`, reading it back after each. True at the first value
// that does not read back (the port let go of its data lines), false when
// all seven did.
bool is_bidir(uint16_t base);

// Tests whether the port at `base` can receive on its data lines: first in
// the mode it is in, then with its ECR switched to EPP mode (0x80). Returns
// the PortType: 1, 2, or 0 when both fail. The control register and the ECR
// get their values back; `old_ecp_val` keeps the ECR read for the second test.
int32_t test_port(uint16_t base);

// Runs the whole dialogue, opening the chosen port once it is known.
// `argc`/`argv` are the program's: -h/--help, --version and a bad option
// are answered as next_option says, before the screen is cleared; exactly
// one other argument names the configuration file. Returns the exit status (0); wrong answers, a machine
// without a parallel port (unless $MIRVO_CABLE names a virtual cable), a port
// that cannot be opened and a failed rewrite end the program with status 1.
int configure(int argc, char** argv);

}  // namespace mirvo
