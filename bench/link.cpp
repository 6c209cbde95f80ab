// link.cpp — how fast the block routines move data over the virtual cable,
// next to the bare handshake limit of this machine: two processes passing one
// byte per strobe phase through a shared file mapping and nothing else. The
// machine is shared and noisy, so the figures that count are the ratios.
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "config/global.h"
#include "handshake_limit.h"
#include "link/port.h"
#include "link/primitives.h"
#include "link/vcable_regs.h"

using namespace mirvo;
using namespace mirvo::bench;

namespace {

constexpr int32_t BLOCK = 51200;
constexpr int ROUNDS = 5;   // blocks per direction and run
constexpr int TRIALS = 9;   // runs of each kind; the best one counts

std::string folder;

// Counts the register accesses of the backend it wraps.
class CountingBackend : public PortBackend {
 public:
  explicit CountingBackend(PortBackend* inner) : inner_(inner) {}
  uint8_t in(uint16_t address) override { return ++count, inner_->in(address); }
  void out(uint16_t address, uint8_t value) override { ++count, inner_->out(address, value); }
  void lpt_table(uint16_t table[3]) override { inner_->lpt_table(table); }
  PortBackend* inner() const { return inner_; }
  uint64_t count = 0;

 private:
  PortBackend* inner_;
};

struct Figures {
  double to_server_s, to_client_s;  // seconds per direction
  double accesses_per_byte;         // this end's register accesses
};

// Runs one end: ROUNDS blocks to the server, then ROUNDS back; reports its
// figures through `report`.
void run_end(bool is_client, int wiring, int fast, bool count, int report) {
  pin(is_client ? 0 : 1);
  std::string cable = folder + (wiring ? "/mirvo" : "/laplink");
  setenv("MIRVO_CABLE", cable.c_str(), 1);
  setenv("MIRVO_CABLE_END", is_client ? "a" : "b", 1);
  client = is_client;
  cable_type = wiring;
  port_type = wiring ? 1 : 0;
  _assembler = fast;
  if (open_port(is_client ? 'a' : 'b') != 0) _exit(1);
  CountingBackend counter(port_backend);
  VirtualCable* const direct = direct_cable;
  if (count) {
    port_backend = &counter;
    direct_cable = nullptr;  // every access through the counter
  }
  std::vector<uint8_t> block(BLOCK, 0x5A);
  for (int i = 0; i < BLOCK; ++i) block[i] = static_cast<uint8_t>(i * 7);
  Figures f{};
  write_word(0);  // both ends in step before the clock starts
  read_word();
  double t0 = now();
  for (int r = 0; r < ROUNDS; ++r) is_client ? write_block(block.data(), BLOCK) : read_block(block.data(), BLOCK);
  double t1 = now();
  for (int r = 0; r < ROUNDS; ++r) is_client ? read_block(block.data(), BLOCK) : write_block(block.data(), BLOCK);
  double t2 = now();
  f.to_server_s = t1 - t0;
  f.to_client_s = t2 - t1;
  f.accesses_per_byte = static_cast<double>(counter.count) / (2.0 * ROUNDS * BLOCK);
  if (write(report, &f, sizeof f) != static_cast<ssize_t>(sizeof f)) _exit(2);
  if (count) {
    port_backend = counter.inner();
    direct_cable = direct;
  }
  close_port();
  _exit(0);
}

// Both ends of one run; returns the client's and the server's figures.
std::pair<Figures, Figures> run_pair(int wiring, int fast, bool count) {
  int pipes[2][2];
  int pids[2];
  for (int side = 0; side < 2; ++side) {
    if (pipe(pipes[side]) != 0) std::exit(1);
    std::fflush(nullptr);
    pids[side] = fork();
    if (pids[side] == 0) run_end(side == 0, wiring, fast, count, pipes[side][1]);
    close(pipes[side][1]);
  }
  Figures f[2]{};
  for (int side = 0; side < 2; ++side) {
    if (read(pipes[side][0], &f[side], sizeof f[side]) != static_cast<ssize_t>(sizeof f[side])) {
      std::fprintf(stderr, "a bench end failed\n");
      std::exit(1);
    }
    waitpid(pids[side], nullptr, 0);
  }
  return {f[0], f[1]};
}

double rate(double seconds) { return ROUNDS * BLOCK / seconds; }

// Bytes per second that compute_CRC32 checks in one file block.
double crc_rate() {
  init_CRC32();
  std::vector<uint8_t> block(BLOCK, 0xA5);
  volatile uint32_t sink = 0;
  const int blocks = 2000;
  double t0 = now();
  for (int i = 0; i < blocks; ++i) sink = sink + compute_CRC32(block.data(), block.size());
  return static_cast<double>(blocks) * BLOCK / (now() - t0);
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/mirvo_bench_XXXXXX";
  folder = mkdtemp(tmpl);
  write_cable(folder + "/mirvo", 1);
  write_cable(folder + "/laplink", 0);
  time_out = 10;
  print_port = 0x378;

  struct Mode {
    const char* name;
    int wiring, fast;
    double share, target;  // of the limit
  } modes[] = {{"fast", 1, 1, 1.0, 0.9}, {"ordinary", 1, 0, 1.0, 0.7}, {"laplink", 0, 0, 0.5, 0.9}};
  // Trials interleave the kinds, so that a burst of load elsewhere on the
  // machine hurts them alike; each keeps its best run.
  double limit = 0, up[3] = {}, down[3] = {};
  for (int t = 0; t < TRIALS; ++t) {
    limit = std::max(limit, handshake_limit(folder, 2L * ROUNDS * BLOCK));
    for (int m = 0; m < 3; ++m) {
      Figures c = run_pair(modes[m].wiring, modes[m].fast, false).first;
      up[m] = std::max(up[m], rate(c.to_server_s));
      down[m] = std::max(down[m], rate(c.to_client_s));
    }
  }
  std::printf("handshake limit: %.0f kB/s, %.0f ns a phase (best of %d)\n", limit / 1e3, 1e9 / limit, TRIALS);
  std::printf("%-9s %12s %12s %7s %7s %7s %18s\n", "routines", "to server", "to client", "ratio", "target", "",
              "accesses/byte");
  for (int m = 0; m < 3; ++m) {
    const Mode& mode = modes[m];
    auto [c, s] = run_pair(mode.wiring, mode.fast, true);
    double ratio = std::min(up[m], down[m]) / (limit * mode.share);
    std::printf("%-9s %7.0f kB/s %7.0f kB/s %7.2f %7.2f %7s  client %.1f server %.1f\n", mode.name, up[m] / 1e3,
                down[m] / 1e3, ratio, mode.target, ratio >= mode.target ? "met" : "MISSED", c.accesses_per_byte,
                s.accesses_per_byte);
  }
  double crc = crc_rate();
  std::printf("CRC-32: %.0f MB/s, %.2f%% of a transfer at the handshake limit\n", crc / 1e6, 100 * limit / crc);
  std::filesystem::remove_all(folder);
  return 0;
}
