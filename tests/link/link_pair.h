// link_pair.h — running both ends of the link for real in tests: a virtual
// cable file in a temporary folder, written with the hardware the test needs,
// and one forked process per end with its own settings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mirvo::test {

constexpr uint16_t TEST_BASE = 0x378;

// The hardware of one end of the cable.
struct EndHardware {
  uint8_t kind = 1;  // 0 SPP, 1 PS/2, 2 ECP
  bool twinbox = false;
};

// One end's settings, as its configuration file would give them.
struct EndSettings {
  int client = 1;
  int fast = 1;       // FastRoutines
  int port_type = 1;  // PortType
  int cable = 1;      // CableType
  int twinbox = 0;    // TWINBOX
  int timeout = 10;   // Timeout
};

// The registers an end last wrote, as the cable file holds them.
struct EndRegisters {
  uint8_t data, control, ecr, latch;
};

// A temporary folder holding one cable file; removed with everything in it.
class CableBench {
 public:
  // wiring: 0 LapLink, 1 MIRVO cable.
  CableBench(int wiring, EndHardware a, EndHardware b);
  ~CableBench();
  const std::string& cable() const { return cable_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  EndRegisters end(char which) const;
  // Stores `value` at `offset` of end `which`'s block, as if its program had
  // (0 data, 1 control, 3 latch).
  void poke(char which, int offset, uint8_t value) const;

 private:
  std::string dir_, cable_;
};

// What a finished end left behind.
struct EndResult {
  int status;          // exit status, or -1 when it did not exit normally
  std::string output;  // everything it printed
};

// Starts a process holding end `which` of the bench's cable with `settings`
// (standard input empty, output to a file). It opens the port, runs `body`,
// closes the port and exits with body's result. With `trace`, its register
// accesses are traced into that file.
int start_end(const CableBench& bench, char which, const EndSettings& settings,
              const std::function<int()>& body, const std::string& trace = "");

// Waits for a process from start_end.
EndResult finish_end(const CableBench& bench, int pid);

// Runs two ends at once and waits for both.
std::pair<EndResult, EndResult> run_pair(const CableBench& bench, const EndSettings& a,
                                         const std::function<int()>& body_a, const EndSettings& b,
                                         const std::function<int()>& body_b);

// The accesses of kind `op` ("out" or "in") in a trace file, each as
// {register offset from the base, value}, in order.
std::vector<std::pair<int, int>> traced(const std::string& trace_file, const std::string& op = "out");

// Bytes that differ from block to block: a pattern from `seed`.
std::vector<uint8_t> pattern(size_t n, uint32_t seed);

}  // namespace mirvo::test
