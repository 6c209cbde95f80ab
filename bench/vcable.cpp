// bench_vcable — how fast two processes can hand bytes over the virtual
// cable: a strobe-acknowledged byte stream from end a to end b, and the cost
// of one register read. Prints bytes per second and nanoseconds per read.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "link/vcable.h"

using namespace mirvo;

namespace {

void wait_strobe(PortBackend& port, bool phase) {
  while (((port.in(0x379) & 0x80) != 0) != phase) {
  }
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int bytes = argc > 1 ? std::atoi(argv[1]) : 200000;
  char tmpl[] = "/tmp/mirvo-bench-XXXXXX";
  const std::string path = std::string(mkdtemp(tmpl)) + "/cable";
  std::unique_ptr<PortBackend> a(open_vcable(path.c_str(), 'a'));
  if (!a) return 1;

  const int reads = 10'000'000;
  auto t0 = std::chrono::steady_clock::now();
  unsigned sum = 0;
  for (int i = 0; i < reads; ++i) sum += a->in(0x378);
  std::printf("register read: %.1f ns (%u)\n", seconds_since(t0) * 1e9 / reads, sum & 1);

  const pid_t kid = fork();
  if (kid == 0) {
    std::unique_ptr<PortBackend> b(open_vcable(path.c_str(), 'b'));
    if (!b) _exit(2);
    b->out(0x37a, 0x24);
    unsigned got = 0;
    for (int i = 0; i < bytes; ++i) {
      const bool phase = (i + 1) & 1;
      wait_strobe(*b, phase);
      got += b->in(0x378);
      b->out(0x37a, 0x24 | phase);
    }
    _exit(got == 0 ? 3 : 0);
  }
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < bytes; ++i) {
    const bool phase = (i + 1) & 1;
    a->out(0x378, static_cast<uint8_t>(i | 1));
    a->out(0x37a, 0x04 | phase);
    wait_strobe(*a, phase);
  }
  const double s = seconds_since(t0);
  int status = 0;
  waitpid(kid, &status, 0);
  std::printf("handshake: %d bytes in %.3f s, %.0f bytes/s, %.2f us per byte (peer status %d)\n", bytes, s,
              bytes / s, s * 1e6 / bytes, status);
  unlink(path.c_str());
  return 0;
}
