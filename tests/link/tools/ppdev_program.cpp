// ppdev_program.cpp — the suite's programs on a real port whose kernel is the
// model of fake_kernel.h, with the port's lines one end of a virtual cable:
// a test runs it through a link named mirvo, mirvocfg, mirvoout or mirvoin,
// and it runs that program's own entry with the model installed, so that
// the other end of the cable can be any program of the cable.
//
// Environment (besides the program's own):
//   FAKE_PARPORT_ROOT    the fake system tree (FakeSystem's ports, dev, io);
//                        the port is parport0, as its files there describe it
//   FAKE_PARPORT_CABLE   the cable file; FAKE_PARPORT_END its end (a or b)
//   FAKE_PARPORT_IRQ     1: the port has an interrupt line
//   FAKE_PARPORT_REPORT  a file that gets "interrupts N refused M" at the end:
//                        the port's interrupts, and the driver calls refused
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "base/console.h"
#include "client/entry.h"
#include "link/errexit.h"
#include "link/port.h"
#include "link/primitives.h"
#include "link/setup.h"
#include "mirvo/session.h"
#include "mirvocfg/dialogue.h"
#include "portstate/mirvoinout.h"
#include "protocol/handshake.h"
#include "server/server.h"

#include "../../support/fake_kernel.h"

// mirvo's own entry, renamed so that this program's main can put the
// model in place first.
#define main mirvo_entry
#include "mirvo/mirvo_main.cpp"
#undef main

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

void report_interrupts() {
  const std::string report = env("FAKE_PARPORT_REPORT");
  using mirvo::testing::FakeKernel;
  if (!report.empty()) {
    std::ofstream(report) << "interrupts " << FakeKernel::interrupts() << " refused " << FakeKernel::refused() << "\n";
  }
}

}  // namespace

// The model of the kernel's driver this process runs on; outside the
// unnamed namespace, so that the store to it stays and the leak checker
// finds the model still held.
extern mirvo::testing::FakeKernel* the_kernel;
mirvo::testing::FakeKernel* the_kernel = nullptr;

int main(int argc, char** argv) {
  using namespace mirvo;
  const std::string root = env("FAKE_PARPORT_ROOT");
  ppdev_paths = PpdevPaths{root + "/ports", root + "/dev", root + "/io", root + "/dev/usb"};
  const std::string folder = ppdev_paths.ports + "/parport0";
  testing::FakePort port;
  port.device = ppdev_paths.devices + "/parport0";
  port.io = ppdev_paths.io;
  unsigned long base = 0, base_hi = 0;
  std::sscanf(first_line(folder + "/base-addr").c_str(), "%lu %lu", &base, &base_hi);
  const std::string modes = "," + first_line(folder + "/modes") + ",";
  port.ecp = base_hi != 0 && modes.find(",ECP,") != std::string::npos;
  port.ecr_address = port.ecp ? static_cast<uint16_t>(base_hi + 2) : 0;
  port.turns = modes.find(",TRISTATE,") != std::string::npos;
  port.irq = env("FAKE_PARPORT_IRQ") == "1";
  port.keep_log = false;
  port.cable = env("FAKE_PARPORT_CABLE");
  port.end = env("FAKE_PARPORT_END") == "b" ? 'b' : 'a';
  // Lives to the end of the process: the programs end through exit. Held
  // by a global, so that the leak checker sees it as still in use.
  the_kernel = new testing::FakeKernel(port);
  if (!the_kernel->ready()) return 120;
  std::atexit(report_interrupts);

  const char* slash = std::strrchr(argv[0], '/');
  const std::string name = slash ? slash + 1 : argv[0];
  if (name == "mirvo") return mirvo_entry(argc, argv);
  if (name == "mirvocfg") return configure(argc, argv);
  if (name == "mirvoout") return mirvoinout(argc, argv, PortState::output);
  if (name == "mirvoin") return mirvoinout(argc, argv, PortState::input);
  std::fprintf(stderr, "ppdev_program: run it as mirvo, mirvocfg, mirvoout or mirvoin, not %s\n", name.c_str());
  return 2;
}
