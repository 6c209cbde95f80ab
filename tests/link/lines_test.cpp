// lines_test.cpp — the line operations write exactly the registers they
// should on each cable, and read the byte and strobe the other end drives.
#include <gtest/gtest.h>

#include <ostream>

#include "link/lines.h"
#include "link_pair.h"

namespace mirvo::test {
namespace {

using Writes = std::vector<std::pair<int, int>>;

// A case pairs one cable setup with the exact trace it must leave. Each pair in `writes` is a
// register offset from TEST_BASE and the value stored there, the form traced() returns.
struct LineCase {
  const char* name;
  int wiring;
  EndHardware hw;
  EndSettings settings;
  Writes writes;  // of set_output, strobe_high, put_byte(0x5A), strobe_low, set_input
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of raw
// bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// The number of writes differs by cable: five calls leave five writes on mirvo, seven on twinbox
// and three on laplink, which touches only register 0. On mirvo, 0x04 to 0x05 raises the strobe,
// bit 0.
const LineCase LINE_CASES[] = {
    {"mirvo", 1, {1, false}, {}, {{2, 0x04}, {2, 0x05}, {0, 0x5A}, {2, 0x04}, {2, 0x24}}},
    {"twinbox",
     1,
     {0, true},
     {.port_type = 0, .twinbox = 1},
     {{2, 0x06}, {2, 0x07}, {0, 0x5A}, {2, 0x0F}, {2, 0x07}, {2, 0x06}, {2, 0x04}}},
    {"laplink", 0, {0, false}, {.port_type = 0, .cable = 0}, {{0, 0x00}, {0, 0x5A}, {0, 0x10}}},
};

class LineTest : public testing::TestWithParam<LineCase> {};

TEST_P(LineTest, WritesTheRegistersInOrder) {
  const LineCase& c = GetParam();
  CableBench bench(c.wiring, c.hw, {1, false});
  std::string trace = bench.path("trace");
  int pid = start_end(
      bench, 'a', c.settings,
      [] {
        set_output();
        strobe_high();
        put_byte(0x5A);
        strobe_low();
        set_input();
        return 0;
      },
      trace);
  // The child must have ended before the trace is read, or the list could be cut short.
  EXPECT_EQ(finish_end(bench, pid).status, 0);
  EXPECT_EQ(traced(trace), c.writes);
}

INSTANTIATE_TEST_SUITE_P(EveryCable, LineTest, testing::ValuesIn(LINE_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

struct ReadCase {
  const char* name;
  int wiring;
  EndHardware hw;
  EndSettings settings;
  uint8_t peer_data, peer_control;  // what end b drives
  int byte, strobe;                 // what end a's get_byte and peer_strobe give
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// On the LapLink rows data bit 4 is the strobe, inverted, and the low four bits are the data: 0x13
// has bit 4 set, so it reads as byte 0x03 with strobe 0, while 0x0C reads as 0x0C with strobe 1.
const ReadCase READ_CASES[] = {
    {"mirvo", 1, {1, false}, {}, 0xA7, 0x05, 0xA7, 1},
    {"mirvo_released", 1, {1, false}, {}, 0x3C, 0x04, 0x3C, 0},
    {"twinbox_nibbles", 1, {0, true}, {.port_type = 0, .twinbox = 1}, 0xA7, 0x05, 0xA7, 1},
    {"laplink_raised", 0, {0, false}, {.port_type = 0, .cable = 0}, 0x0C, 0x04, 0x0C, 1},
    {"laplink_released", 0, {0, false}, {.port_type = 0, .cable = 0}, 0x13, 0x04, 0x03, 0},
};

class ReadLineTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadLineTest, ReadsWhatThePeerDrives) {
  const ReadCase& c = GetParam();
  CableBench bench(c.wiring, c.hw, {1, false});
  // End b has no process here; its registers are set in the file before end a starts.
  bench.poke('b', 0, c.peer_data);
  bench.poke('b', 1, c.peer_control);
  int pid = start_end(bench, 'a', c.settings, [&] {
    set_input();
    int byte = get_byte(), strobe = peer_strobe();
    // The exit status tells which read failed: 1 the byte, 2 the strobe, 3 both.
    return (byte == c.byte ? 0 : 1) | (strobe == c.strobe ? 0 : 2);
  });
  EXPECT_EQ(finish_end(bench, pid).status, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryCable, ReadLineTest, testing::ValuesIn(READ_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace mirvo::test
