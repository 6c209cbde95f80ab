// block_test.cpp — blocks of every kind of length cross the cable intact,
// both ways, on every cable, port and adapter, whether each end uses the fast
// or the portable routines.
#include <gtest/gtest.h>

#include <cstdio>

#include "link/primitives.h"
#include "link/setup.h"
#include "link_pair.h"
#include "../support/turns.h"

namespace mirvo::test {
namespace {

struct Hardware {
  const char* name;
  int wiring;
  EndHardware a, b;
  EndSettings settings_a, settings_b;  // `client` and `fast` are set per case
};

const Hardware HARDWARE[] = {
    {"ps2", 1, {1, false}, {1, false}, {.port_type = 1}, {.port_type = 1}},
    {"ecp", 1, {2, false}, {2, false}, {.port_type = 2}, {.port_type = 2}},
    {"twinbox", 1, {0, true}, {0, true}, {.port_type = 0, .twinbox = 1}, {.port_type = 0, .twinbox = 1}},
    {"twinbox_to_ps2", 1, {0, true}, {1, false}, {.port_type = 0, .twinbox = 1}, {.port_type = 1}},
    {"twinbox_on_ps2", 1, {1, true}, {1, true}, {.port_type = 1, .twinbox = 1}, {.port_type = 1, .twinbox = 1}},
    {"laplink", 0, {0, false}, {0, false}, {.port_type = 0, .cable = 0}, {.port_type = 0, .cable = 0}},
    {"laplink_ecp", 0, {2, false}, {1, false}, {.port_type = 2, .cable = 0}, {.port_type = 1, .cable = 0}},
};

// Every short length, one with every byte value, a full file block, and a
// large odd one.
const int32_t SIZES[] = {0, 1, 2, 3, 4, 5, 256, 51200, 123457};

std::vector<uint8_t> block_for(int32_t size) {
  if (size != 256) return pattern(static_cast<size_t>(size), static_cast<uint32_t>(size));
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  return all;
}

// Sends every block of SIZES, then receives them all from the other side.
// The server does it the other way round. Returns the number of bad blocks.
int exchange() {
  inicializace();
  int bad = 0;
  auto receive_all = [&] {
    for (int32_t size : SIZES) {
      std::vector<uint8_t> got(static_cast<size_t>(size) + 8, 0xEE);
      read_block(got.data(), size);
      std::vector<uint8_t> want = block_for(size);
      want.resize(want.size() + 8, 0xEE);  // nothing may be stored past the block
      if (got != want) {
        std::printf("block of %d bytes arrived changed\n", size);
        ++bad;
      }
    }
  };
  auto send_all = [] {
    for (int32_t size : SIZES) write_block(block_for(size).data(), size);
  };
  if (client) {
    send_all();
    receive_all();
  } else {
    receive_all();
    send_all();
  }
  return bad;
}

class BlockTest : public ::testing::TestWithParam<std::tuple<int, bool, bool>> {};

TEST_P(BlockTest, EveryBlockArrivesUnchangedBothWays) {
  const mirvo::testing::Turn turn;  // both ends spin: one such pair at a time
  const auto [index, client_fast, server_fast] = GetParam();
  const Hardware& hw = HARDWARE[index];
  CableBench bench(hw.wiring, hw.a, hw.b);
  EndSettings a = hw.settings_a, b = hw.settings_b;
  a.client = 1;
  a.fast = client_fast;
  b.client = 0;
  b.fast = server_fast;
  auto [client_end, server_end] = run_pair(bench, a, exchange, b, exchange);
  EXPECT_EQ(client_end.status, 0) << client_end.output;
  EXPECT_EQ(server_end.status, 0) << server_end.output;
}

INSTANTIATE_TEST_SUITE_P(AllCables, BlockTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(HARDWARE))),
                                          ::testing::Bool(), ::testing::Bool()),
                         [](const auto& p) {
                           return std::string(HARDWARE[std::get<0>(p.param)].name) +
                                  (std::get<1>(p.param) ? "_fastclient" : "_client") +
                                  (std::get<2>(p.param) ? "_fastserver" : "_server");
                         });

}  // namespace
}  // namespace mirvo::test
