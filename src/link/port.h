// port.h — reaching the parallel port's registers: read or write one byte at
// an I/O address (base + 0 data, + 1 status, + 2 control, + 0x402 ECR), and
// the table of the machine's ports (LPT1..LPT3).
//
// Two implementations sit behind PortBackend: the virtual cable (a small
// shared file that two programs on one machine map, see vcable.h) and the
// real parallel port through the kernel's ppdev driver (ppdev.h). Everything
// above this file sees only port_in, port_out and read_bios_lpt_table.
#pragma once

#include <cstdint>
#include <string>

#include "link/backend.h"

namespace mirvo {

// Opens this program's port: the virtual cable named by $MIRVO_CABLE (end
// from $MIRVO_CABLE_END, else `default_end`, 'a' or 'b'), or else the real
// port at `print_port`. Only where the machine has no parallel port at all,
// and only for `PortUser::link`, it falls back to the per-user default cable
// with one line saying so; a port that exists but cannot be had is never
// replaced by a cable. Returns 0, or -1 after printing why the port cannot
// be had and what to do (also for a $MIRVO_CABLE_END other than "a" or "b").
// A real port is claimed for the whole run and its lines put at once into the
// rest state the link setup expects (strobe released; data lines input on
// the MIRVO cable without adapter), whatever state the claim gave them.
//
// When $MIRVO_TRACE names a file, every register access of this end is
// appended to it, one line each, in program order:
//   in <address> <value>      a read and the value it returned
//   out <address> <value>     a write
// both numbers in lower-case hexadecimal without prefix or leading zeros,
// e.g. "out 37a 24", "in 379 87", "out 378 0". Table look-ups are not
// recorded. The file is flushed by close_port, at a normal exit and before
// a fork; give each process its own file.
int open_port(char default_end, PortUser user = PortUser::link);

// True while the open port is a real one (not a virtual cable).
bool real_port_open();

// While a virtual cable is open, the line that names it in place of a port
// address ("Virtual cable: FILE (end a), in place of a parallel port",
// no line end); else "".
std::string virtual_cable_line();

// The sentence that tells the user this machine has no parallel port, what
// may be missing and how to use a virtual cable instead (no line end); with
// usb_printer_note first when there is a USB printer device.
std::string no_parallel_port_message();

// Where the system lists no parallel port but has a USB printer device
// (/dev/usb/lpN): one sentence saying that it cannot be used, why, and what
// can (no line end); "" without one.
std::string usb_printer_note();

// Releases the port (and the cable end's lock) and flushes the trace. Safe
// to call when not open. A normal exit calls it too.
void close_port();

// Fills table[0..2] with the base addresses of LPT1..LPT3 (0: no port): the
// open port's table; before open_port, what a port tool would find: with
// $MIRVO_CABLE set, the cable's base (from its file when there is one, else
// `print_port`), otherwise the machine's real ports (all 0 without any).
void read_bios_lpt_table(uint16_t table[3]);

// Where the programs keep the virtual cable when $MIRVO_CABLE is unset and
// there is no real port: $XDG_RUNTIME_DIR/mirvo/cable, or without that
// variable /tmp/mirvo-<uid>/cable. The folder is created private (0700).
std::string default_cable_path();

}  // namespace mirvo
