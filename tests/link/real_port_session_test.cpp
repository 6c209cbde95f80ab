// Whole sessions between a computer on a real port (the real-port backend
// over the model of the kernel's driver) and one on the virtual cable, for
// each cable and port, with the real port as the server and as the client:
// the handshake, a listing, files both ways compared byte for byte, a
// deletion and the end of both.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>

#include "../support/turns.h"
#include "real_port_bench.h"

namespace mirvo::testing {
namespace {

// The real port's bench: wiring, port kind (also PortType), TWINBOX, base,
// high base (its ECR at + 2), interrupt line; the other end has the same.
const Hardware HARDWARE[] = {
    {"PS2", 1, 1, false, 0x378, 0, false},
    {"ECP", 1, 2, false, 0x378, 0x778, true},
    {"SPP_TWINBOX", 1, 0, true, 0x278, 0, true},
    {"LapLink_PCI_card", 0, 2, false, 0xd010, 0xd000, true},
};

std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

// Empty, one byte, one whole block, a block and a byte go both ways; the
// file of a few MB goes from the client (it is sent by the real port in one
// role and received by it in the other, which keeps the sessions short).
const size_t SIZES[] = {0, 1, 51200, 51201};
const size_t BIG = 2 * 1024 * 1024 + 7;

class RealPortSession : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(RealPortSession, MovesFilesBothWaysAndEnds) {
  const Turn turn;  // both ends spin: one such pair at a time
  const auto [which, real_is_server] = GetParam();
  const Hardware& hw = HARDWARE[which];
  RealPortBench bench(hw);
  std::string sent[2][std::size(SIZES)];
  for (int side = 0; side < 2; ++side) {
    for (size_t i = 0; i < std::size(SIZES); ++i) {
      sent[side][i] = random_bytes(SIZES[i], static_cast<unsigned>(which * 100 + side * 10 + i));
      const std::string dir = side ? bench.server_dir() : bench.client_dir();
      write_file(dir + (side ? "/s" : "/c") + std::to_string(SIZES[i]), sent[side][i]);
    }
  }
  const std::string big = random_bytes(BIG, static_cast<unsigned>(which));
  write_file(bench.client_dir() + "/cbig", big);
  Process& server = bench.start_server(real_is_server);
  Process& client = bench.start(!real_is_server, false, "mirvo", {}, "dir\nput c*\nGET s*\ndel s0\nquit\n");
  // Generous: beside busy processes the model's register calls crawl.
  EXPECT_EQ(wait_for(client, 900), 0) << client.output();
  EXPECT_EQ(wait_for(server, 120), 0) << server.output();
  const std::string out = client.output();
  EXPECT_TRUE(contains(server.output(), "QUIT command received\n")) << server.output();

  // The listing came whole: a file's line with its size.
  EXPECT_TRUE(contains(out, "s51201" + std::string(94, ' ') + "     51201")) << out;
  EXPECT_TRUE(read_file(bench.server_dir() + "/cbig") == big) << "put cbig";
  for (size_t i = 0; i < std::size(SIZES); ++i) {
    const std::string size = std::to_string(SIZES[i]);
    EXPECT_TRUE(read_file(bench.server_dir() + "/c" + size) == sent[0][i]) << "put c" << size;
    EXPECT_TRUE(read_file(bench.client_dir() + "/s" + size) == sent[1][i]) << "GET s" << size;
  }
  EXPECT_FALSE(path_exists(bench.server_dir() + "/s0")) << "del s0";
  EXPECT_TRUE(contains(out, "Received 51201 bytes OK (")) << out;
  EXPECT_EQ(bench.refused(), 0) << "driver calls before the claim or unknown to it";

  // With an interrupt line the driver enables the acknowledge interrupt
  // at the claim: where nAck carries data (the TWINBOX adapter's nibbles,
  // the LapLink cable's), the port receiving takes one per rising edge.
  const long interrupts = bench.interrupts();
  ::testing::Test::RecordProperty("interrupts", std::to_string(interrupts));
  const bool ack_carries_data = hw.twinbox || hw.wiring == 0;
  if (!hw.irq || !ack_carries_data) EXPECT_EQ(interrupts, 0);
  if (hw.irq && ack_carries_data && real_is_server) EXPECT_GT(interrupts, static_cast<long>(BIG / 4));
}

INSTANTIATE_TEST_SUITE_P(EachPortEachRole, RealPortSession,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(HARDWARE))),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& p) {
                           return std::string(HARDWARE[std::get<0>(p.param)].name) +
                                  (std::get<1>(p.param) ? "_real_server" : "_real_client");
                         });

}  // namespace
}  // namespace mirvo::testing
