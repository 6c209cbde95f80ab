// link_ends.h — both ends of the link for real in protocol tests: each end
// a forked process on one virtual cable in a scratch folder, running a body
// of protocol calls (the code under test, or a scripted peer) and reporting
// through its exit code and what it printed.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "../support/process.h"
#include "base/crc32.h"
#include "config/global.h"
#include "link/buffers.h"
#include "link/lines.h"
#include "link/port.h"
#include "link/primitives.h"
#include "link/setup.h"

namespace mirvo::testing {

// Random bytes, the same for the same seed.
inline std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

struct EndResult {
  int status;          // the body's result, 255 after errexit, -1 when killed
  std::string output;  // everything the end printed
};

class LinkEnds {
 public:
  // Starts the end of `side` (1 client on end a, 0 server on end b) with
  // default settings, Timeout 2 s, its buffers allocated, in the scratch
  // folder; `body` runs after that and its result is the exit code.
  void start(int side, const std::function<int()>& body) {
    Process& p = side ? client_ : server_;
    p.output_path = dir_ / (side ? "client.out" : "server.out");
    std::fflush(nullptr);
    p.pid = fork();
    if (p.pid != 0) return;
    int in = open("/dev/null", O_RDONLY);
    int out = open(p.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (chdir(dir_.path().c_str()) != 0) _exit(120);
    setenv("MIRVO_CABLE", (dir_ / "cable").c_str(), 1);
    unsetenv("MIRVO_CABLE_END");
    reset_settings();
    client = side;
    time_out = 2;
    if (open_port(side ? 'a' : 'b') < 0) _exit(121);
    set_input();
    strobe_low();
    init_CRC32();
    allocate_buffers();
    int result = body();
    port_reset();
    close_port();
    _exit(result);
  }

  // Waits for both ends (killing one that runs too long).
  std::pair<EndResult, EndResult> finish(double seconds = 60) {
    int c = wait_for(client_, seconds);
    int s = wait_for(server_, seconds);
    return {{c, client_.output()}, {s, server_.output()}};
  }

  std::string path(const std::string& name) const { return dir_ / name; }

  ~LinkEnds() {
    stop(client_);
    stop(server_);
  }

 private:
  ScratchDir dir_;
  Process client_, server_;
};

}  // namespace mirvo::testing
