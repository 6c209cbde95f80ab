// timeout_test.cpp — a silent or stalled peer: the waiting end gives up after
// about Timeout seconds, ends with the time-out message and status 255, and
// leaves its lines at rest.
#include <gtest/gtest.h>

#include <ostream>

#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "link/block.h"
#include "link/lines.h"
#include "link/peer_wait.h"
#include "link/primitives.h"
#include "link_pair.h"

namespace mirvo::test {
namespace {

constexpr const char* TIMEOUT_END =
    "\nTimeout. Please increase Timeout value in MIRVO config file.\nPress Return to exit.\n";

enum class Op { Read, Write };

struct Silent {
  const char* name;
  int wiring;  // and CableType
  int client, fast;
  Op op;
};

void PrintTo(const Silent& c, std::ostream* os) { *os << c.name; }

const Silent SILENT[] = {
    {"client_write_fast", 1, 1, 1, Op::Write},   {"client_write", 1, 1, 0, Op::Write},
    {"client_read_fast", 1, 1, 1, Op::Read},     {"client_read", 1, 1, 0, Op::Read},
    {"server_read_fast", 1, 0, 1, Op::Read},     {"server_read", 1, 0, 0, Op::Read},
    {"server_write_fast", 1, 0, 1, Op::Write},   {"server_write", 1, 0, 0, Op::Write},
    {"laplink_client_write", 0, 1, 1, Op::Write}, {"laplink_client_read", 0, 1, 1, Op::Read},
    {"laplink_server_read", 0, 0, 1, Op::Read},  {"laplink_server_write", 0, 0, 1, Op::Write},
};

// Checks how an end that timed out finished, `seconds` after it started.
void expect_timed_out(const CableBench& bench, char which, int wiring, const EndResult& end, double seconds) {
  EXPECT_EQ(end.status, 255);
  EXPECT_NE(end.output.find(TIMEOUT_END), std::string::npos) << end.output;
  EXPECT_GE(seconds, 0.9);  // it waited rather than failing at once
  EndRegisters regs = bench.end(which);
  if (wiring) {
    EXPECT_EQ(regs.control, 0x24);
  } else {
    EXPECT_EQ(regs.data, 0x10);
  }
}

class SilentPeerTest : public testing::TestWithParam<Silent> {};

TEST_P(SilentPeerTest, EndsAfterTimeoutWithLinesAtRest) {
  const Silent& c = GetParam();
  CableBench bench(c.wiring, {1, false}, {1, false});
  EndSettings s{.client = c.client, .fast = c.fast, .cable = c.wiring, .timeout = 1};
  auto start = std::chrono::steady_clock::now();
  int pid = start_end(bench, 'a', s, [&] {
    uint8_t block[3] = {1, 2, 3};
    if (c.op == Op::Read)
      read_block(block, 3);
    else
      write_block(block, 3);
    return 0;
  });
  EndResult end = finish_end(bench, pid);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  expect_timed_out(bench, 'a', c.wiring, end, took.count());
}

INSTANTIATE_TEST_SUITE_P(EveryRoutine, SilentPeerTest, testing::ValuesIn(SILENT),
                         [](const auto& p) { return std::string(p.param.name); });

// The client stops after the first byte of the second pair of a block; the
// fast server loop, waiting for the next byte, gives up. The client's own
// waits are answered, however late the server starts on a busy machine.
TEST(StalledPeerTest, FastServerGivesUpInTheMiddleOfABlock) {
  CableBench bench(1, {1, false}, {1, false});
  EndSettings client{.client = 1, .fast = 0, .timeout = 60};
  EndSettings server{.client = 0, .fast = 1, .timeout = 1};
  int client_pid = start_end(bench, 'a', client, [] {
    set_output();
    put_byte(0x11);
    strobe_high();
    if (wait_for_peer(1)) return 1;
    put_byte(0x22);
    strobe_low();
    return wait_for_peer(0) ? 2 : 0;
  });
  auto start = std::chrono::steady_clock::now();
  int server_pid = start_end(bench, 'b', server, [] {
    uint8_t block[4];
    read_block(block, 4);
    return 0;
  });
  EXPECT_EQ(finish_end(bench, client_pid).status, 0);
  EndResult end = finish_end(bench, server_pid);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  expect_timed_out(bench, 'b', 1, end, took.count());
}

// A client that starts its block before the server reads still gets it
// through when the server comes within Timeout, also when Timeout is as long
// as the setting can hold.
struct Late {
  const char* name;
  int wiring;  // and CableType
  int fast;
  int timeout;
};

void PrintTo(const Late& c, std::ostream* os) { *os << c.name; }

const Late LATE[] = {
    {"five_seconds", 1, 0, 5},
    {"a_year", 1, 0, 30000000},  // more ticks than a signed 32-bit count holds
    {"a_year_fast", 1, 1, 30000000},
    {"a_year_laplink", 0, 1, 30000000},
    {"longest_timeout", 1, 0, INT32_MAX},
};

class LateServerTest : public testing::TestWithParam<Late> {};

TEST_P(LateServerTest, BlockWaitsForTheServer) {
  const Late& c = GetParam();
  CableBench bench(c.wiring, {1, false}, {1, false});
  EndSettings client{.client = 1, .fast = c.fast, .cable = c.wiring, .timeout = c.timeout};
  EndSettings server{.client = 0, .fast = c.fast, .cable = c.wiring, .timeout = c.timeout};
  auto [cl, sv] = run_pair(
      bench, client, [] { write_word(0x4853); return 0; }, server,
      [] {
        sleep(1);
        return read_word() == 0x4853 ? 0 : 1;
      });
  EXPECT_EQ(cl.status, 0) << cl.output;
  EXPECT_EQ(sv.status, 0) << sv.output;
}

INSTANTIATE_TEST_SUITE_P(Timeouts, LateServerTest, testing::ValuesIn(LATE),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace mirvo::test
