// ppdev.h — the real parallel port on Linux, through the kernel's ppdev
// driver (/dev/parportN), with the system's list of ports standing in for
// the BIOS table.
//
// Register values are those of a PC port: data and status as the hardware
// has them; control bits 0-3 as written, bit 5 (data lines input) applied
// through the driver's direction call where the port can turn its lines
// around, bits 4, 6 and 7 reading 0. The ECR, where the port has one, is
// reached through the raw I/O port file where the system allows it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/backend.h"

namespace mirvo {

// Where the system shows its parallel ports.
struct PpdevPaths {
  std::string ports;    // one folder per port: parportN/base-addr ("base\tbase_hi"),
                        // parportN/modes, parportN/devices/active
  std::string devices;  // the device files parportN
  std::string io;       // raw I/O port access, for the ECR
  std::string usb;      // the USB printer devices lpN, which are no ports
};

// The paths open_port uses; tests point them at a fake tree.
extern PpdevPaths ppdev_paths;

// The system calls through which the backend reaches the kernel. They are
// the plain calls; tests put a stand-in for the driver here.
struct PpdevCalls {
  int (*open)(const char* path, int flags);
  int (*close)(int fd);
  int (*ioctl)(int fd, unsigned long request, void* argument);
  ssize_t (*pread)(int fd, void* buffer, size_t size, off_t offset);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t size, off_t offset);
};
extern PpdevCalls ppdev_calls;

// Fills table[0..2] with the base addresses of the first three ports by
// number (LPT1..LPT3), 0 where there are fewer; numbers[i] is the N of
// /dev/parportN for table[i] (-1 for none) and ecr[i] where its ECR sits
// (0: the port has none, for the system reports no high base for it).
// Returns how many ports the system lists (0 when it lists none).
int list_parports(const PpdevPaths& paths, uint16_t table[3], int numbers[3], uint16_t ecr[3]);

// The USB printer devices (lpN in paths.usb), full paths in order of N;
// none when the folder is missing.
std::vector<std::string> usb_printers(const PpdevPaths& paths);

// Opens and claims the port whose base address is `base` and puts its lines
// at rest for the link setup to come (see open_port: strobe released; data
// lines input on a port that can turn them around with the MIRVO cable and
// no adapter; the LapLink strobe bit released). Returns null with `why` set
// to one clause saying why there is none and what to do, and `none_listed`
// telling whether that is because the system lists no parallel port at all.
// A port held by another program is refused at once, naming the holder; a
// claim that still blocks is given up after a second. Unless `user` is
// PortUser::test, settings the port cannot serve are refused (PortType 1 or 2
// with the MIRVO cable and no adapter on a port that cannot turn its data
// lines around). Prints one line when `port_type` is 2 and the port has no
// ECR or its ECR is out of reach.
PortBackend* open_ppdev(const PpdevPaths& paths, uint16_t base, PortUser user, std::string* why,
                        bool* none_listed);

}  // namespace mirvo
