// peer.h — a scripted peer for protocol tests: a child process that holds
// one end of a virtual cable and runs a script of link operations against a
// real program (or another scripted peer) at the other end.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "config/global.h"
#include "link/lines.h"
#include "link/port.h"
#include "link/primitives.h"
#include "link/setup.h"
#include "protocol/strings.h"
#include "protocol/words.h"
#include "process.h"

namespace mirvo::testing {

// Ends a script with a message in the peer's output when `cond` is false.
#define PEER_CHECK(cond)                                                  \
  do {                                                                    \
    if (!(cond)) {                                                        \
      std::printf("peer check failed: %s (line %d)\n", #cond, __LINE__); \
      return 1;                                                           \
    }                                                                     \
  } while (0)

// Runs `script` in a child process that plays `side` (1 client, 0 server)
// on end `end` of the cable file `cable`, with Timeout 2 s, its output going
// to `output`. The child's exit code is the script's result (255 when the
// script ended the program through errexit).
inline Process fork_peer(const std::string& cable, char end, int side, const std::string& output,
                         const std::function<int()>& script) {
  Process p;
  p.output_path = output;
  std::fflush(stdout);
  p.pid = fork();
  if (p.pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    setenv("MIRVO_CABLE", cable.c_str(), 1);
    unsetenv("MIRVO_CABLE_END");
    client = side;
    time_out = 2;
    if (open_port(end) < 0) _exit(100);
    set_input();
    strobe_low();
    int result = script();
    port_reset();
    close_port();
    _exit(result);
  }
  return p;
}

// Announces a counted string of `length` bytes and returns the receiver's
// echo; a script that gets another value sends nothing more of it, as a
// well-behaved sender would.
inline uint16_t offer_length(uint16_t length) {
  write_word(length);
  return read_word();
}

// Writes the header of one file of a file sequence (M_PUT, `path`, `size`,
// a fixed modification time) and returns the receiver's answer.
inline uint16_t offer_header(const char* path, uint32_t size) {
  write_word(M_PUT);
  send_string(path);
  write_long(size);
  write_long(946782245);
  return read_word();
}

// Sends `data` (not empty) as one block of a file's data, CRC off, and
// returns the receiver's answer; 0 when the length echo differs.
inline uint16_t offer_block(const std::string& data) {
  uint32_t n = static_cast<uint32_t>(data.size());
  write_long(n);
  if (read_long() != n) return 0;
  write_block(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int32_t>(n));
  return read_word();
}

// Ends a file's data early as a sender's break does, with the length 0;
// returns whether it was echoed.
inline bool stop_data() {
  write_long(0);
  return read_long() == 0;
}

}  // namespace mirvo::testing
