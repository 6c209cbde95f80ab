// ppdev.h — the real parallel port on Linux, through the kernel's ppdev
// driver (/dev/parportN), with the system's list of ports standing in for
// the BIOS table.
//
// Register values are those of a PC port: data and status as the hardware
// has them; control bits 0-3 as written, bit 5 (data lines input) applied
// through the driver's direction call, bits 4, 6 and 7 reading 0. The ECR
// is reached through the raw I/O port file where the system allows it.
#pragma once

#include <cstdint>
#include <string>

#include "link/port.h"

namespace mirvo {

// Where the system shows its parallel ports.
struct PpdevPaths {
  std::string ports;    // one folder per port, parportN/base-addr ("base\tbase_hi")
  std::string devices;  // the device files parportN
  std::string io;       // raw I/O port access, for the ECR
};

// The paths open_port uses; tests point them at a fake tree.
extern PpdevPaths ppdev_paths;

// Fills table[0..2] with the base addresses of the first three ports by
// number (LPT1..LPT3), 0 where there are fewer; numbers[i] is the N of
// /dev/parportN for table[i] (-1 for none) and ecr[i] where its ECR sits.
// Returns how many ports the system lists (0 when it lists none).
int list_parports(const PpdevPaths& paths, uint16_t table[3], int numbers[3], uint16_t ecr[3]);

// Opens and claims the port whose base address is `base`. Returns null with
// `why` set to one clause saying why there is none and what to do, and
// `none_listed` telling whether that is because the system lists no parallel
// port at all. Prints one line when the port works but its ECR is out of
// reach and `port_type` is 2.
PortBackend* open_ppdev(const PpdevPaths& paths, uint16_t base, std::string* why, bool* none_listed);

}  // namespace mirvo
