// real_port_bench.h — two computers joined by a cable, one of them on a
// real port: its programs run through ppdev_program, on the model of the
// kernel's driver whose lines are one end of a virtual cable; the other
// computer's programs hold the cable's other end themselves. Folders as in
// Bench: "srv", "cli", "srvcfg", "clicfg" and the cable file "cable"; "sys"
// is the fake system tree of the real port, "real" holds the programs that
// run on it.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../support/fake_parport.h"
#include "../support/process.h"
#include "../support/programs.h"

namespace mirvo::testing {

// The hardware of both computers, and the settings that go with it.
struct Hardware {
  const char* name;
  uint8_t wiring;    // 0 LapLink cable, 1 MIRVO cable
  uint8_t kind;      // both ports: 0 SPP, 1 PS/2, 2 ECP (also PortType)
  bool twinbox;      // both ends
  uint16_t base;     // the real port's base address
  uint16_t base_hi;  // its high base, where its ECR is (0: none)
  bool irq;          // the real port has an interrupt line

  // What the system lists among the real port's modes.
  std::string modes() const {
    std::string m = "PCSPP";
    if (kind != 0) m += ",TRISTATE";
    m += ",COMPAT";
    if (base_hi) m += ",ECP";
    return m;
  }
};

// The virtual cable's end sits at 378 whatever the real port's base.
constexpr uint16_t VIRTUAL_BASE = 0x378;

inline std::string hex_text(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", v);
  return buf;
}

// The "[MIRVO]" lines of a computer of `hw` whose port is at `base`.
inline std::string port_settings(const Hardware& hw, uint16_t base) {
  return "Port = " + hex_text(base) + "\nPortType = " + std::to_string(hw.kind) +
         "\nCableType = " + std::to_string(hw.wiring) + "\nTWINBOX = " + (hw.twinbox ? "Yes" : "No") + "\n";
}

class RealPortBench {
 public:
  // `settings` are extra "[MIRVO]" lines for both computers.
  explicit RealPortBench(const Hardware& hw, const std::string& settings = "") : hw_(hw) {
    for (const std::string& d : {server_dir(), client_dir(), path("srvcfg"), path("clicfg"), path("real")})
      mkdir(d.c_str(), 0755);
    sys_.add_port(0, std::to_string(hw.base) + "\t" + std::to_string(hw.base_hi) + "\n", hw.modes());
    CableEnd end;
    end.kind = hw.kind;
    end.ecr = hw.kind == 2 ? 0x15 : 0xFF;
    end.twinbox = hw.twinbox ? 1 : 0;
    settings_ = "Timeout = 2\nShell = No\n" + settings;
    write_cable(cable(), hw.wiring, end, end);
    for (const char* program : {"mirvo", "mirvocfg", "mirvoout", "mirvoin"}) {
      const std::string built = std::string(MIRVO_BUILD_DIR) + "/ppdev_program";
      if (link(built.c_str(), path("real/" + std::string(program)).c_str()) != 0) {
        std::filesystem::copy_file(built, path("real/" + std::string(program)));
      }
    }
  }
  ~RealPortBench() {
    for (Process& p : started_) stop(p);
  }

  std::string server_dir() const { return dir_ / "srv"; }
  std::string client_dir() const { return dir_ / "cli"; }
  std::string cable() const { return dir_ / "cable"; }
  std::string path(const std::string& name) const { return dir_ / name; }
  std::string report() const { return dir_ / "interrupts"; }

  // The cable end the real port's lines are, as it stands in the file.
  CableEnd real_end(bool real_is_server) const { return read_cable_end(cable(), real_is_server ? END_B : END_A); }

  // Starts `program` of the computer with the real port (`real`) or the
  // other one, as the server (`server`) or a client, in its folder, its
  // configuration in the folder beside it; standard input from `input`.
  Process& start(bool real, bool server, const std::string& program, const std::vector<std::string>& args,
                 const std::string& input = "") {
    const std::string cfg = path(server ? "srvcfg" : "clicfg");
    write_file(cfg + "/mirvo.cfg", "[MIRVO]\n" + port_settings(hw_, real ? hw_.base : VIRTUAL_BASE) + settings_);
    std::vector<std::pair<std::string, std::string>> env = {
        {"MIRVO_CABLE_END", ""}, {"MIRVODIR", cfg}, {"LINES", ""}, {"COLUMNS", ""}, {"MIRVO_TRACE", ""}};
    if (real) {
      env.insert(env.end(), {{"MIRVO_CABLE", ""},
                             {"FAKE_PARPORT_ROOT", sys_.root},
                             {"FAKE_PARPORT_CABLE", cable()},
                             {"FAKE_PARPORT_END", server ? "b" : "a"},
                             {"FAKE_PARPORT_IRQ", hw_.irq ? "1" : ""},
                             {"FAKE_PARPORT_REPORT", report()}});
    } else {
      env.push_back({"MIRVO_CABLE", cable()});
    }
    std::vector<std::string> argv{real ? path("real/" + program) : std::string(MIRVO_BUILD_DIR) + "/" + program};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string n = std::to_string(started_.size());
    const std::string in = path("run" + n + ".in");
    write_file(in, input);
    started_.push_back(spawn(argv, server ? server_dir() : client_dir(), env, in, path("run" + n + ".out")));
    return started_.back();
  }

  // Starts `mirvo -s` and waits until it listens.
  Process& start_server(bool real) {
    Process& server = start(real, true, "mirvo", {"-s"});
    EXPECT_TRUE(wait_until([&] { return contains(server.output(), "Connecting"); }, 120)) << server.output();
    return server;
  }

  // What the real port's last program reported at its end (-1 when none
  // did): the interrupts the port took, and the driver calls refused.
  long interrupts() const { return reported().first; }
  long refused() const { return reported().second; }

 private:
  std::pair<long, long> reported() const {
    long interrupts = -1, refused = -1;
    std::sscanf(read_file(report()).c_str(), "interrupts %ld refused %ld", &interrupts, &refused);
    return {interrupts, refused};
  }

  Hardware hw_;
  ScratchDir dir_;
  FakeSystem sys_;
  std::string settings_;
  std::deque<Process> started_;  // a deque keeps references to earlier ones valid
};

}  // namespace mirvo::testing
