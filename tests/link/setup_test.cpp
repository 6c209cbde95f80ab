// setup_test.cpp — link setup reports and refuses the right combinations,
// switches an ECP port to EPP and back, and prepares the program's state;
// port_reset leaves the lines at rest.
#include <gtest/gtest.h>

#include <ostream>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/crc32.h"
#include "link/buffers.h"
#include "link/lines.h"
#include "link/setup.h"
#include "link_pair.h"

namespace mirvo::test {
namespace {

using Writes = std::vector<std::pair<int, int>>;

// Hardware on the cable and settings of the program are given apart, so they may disagree: the
// laplink row configures an end of hardware kind 0 as port type 1, and the expected report follows
// the setting.
struct Combination {
  const char* name;
  EndHardware hw;
  EndSettings settings;
  int status;
  const char* output;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Combination; without it a failing parameter prints as raw bytes.
void PrintTo(const Combination& c, std::ostream* os) { *os << c.name; }

const Combination COMBINATIONS[] = {
    {"twinbox",
     {0, true},
     {.port_type = 0, .twinbox = 1},
     0,
     "Parallel port type: unidirectional/ECP unable to switch to EPP\n"
     "Cable type: MIRVO bidirectional\nTWINBOX HW parallel adapter has to be plugged-in.\n"},
    {"bidirectional",
     {1, false},
     {.port_type = 1},
     0,
     "Parallel port type: bidirectional/EPP\n"
     "Cable type: MIRVO bidirectional\nNo HW adapter - MIRVO cable is enough.\n"},
    {"port_type_3",
     {2, false},
     {.port_type = 3},
     0,
     "Parallel port type: \nCable type: MIRVO bidirectional\n"
     "No HW adapter - MIRVO cable is enough.\n"},
    {"port_type_7",
     {2, false},
     {.port_type = 7},
     0,
     "Parallel port type: \nCable type: MIRVO bidirectional\n"
     "No HW adapter - MIRVO cable is enough.\n"},
    {"port_type_minus_1",
     {2, false},
     {.port_type = -1},
     0,
     "Parallel port type: \nCable type: MIRVO bidirectional\n"
     "No HW adapter - MIRVO cable is enough.\n"},
    {"mirvo_cable_on_unidirectional_port",
     {0, false},
     {.port_type = 0},
     255,
     "Parallel port type: unidirectional/ECP unable to switch to EPP\n"
     "Cable type: MIRVO bidirectional\n\nBidirectional routines on unidirectional port? Never!\n"
     "Run mirvocfg in order to correct your MIRVO setup.\nPress Return to exit.\n"},
    {"laplink_with_twinbox",
     {0, true},
     {.port_type = 0, .cable = 0, .twinbox = 1},
     255,
     "Parallel port type: unidirectional/ECP unable to switch to EPP\n"
     "Cable type: LapLink\n\nTWINBOX HW parallel adapter and LapLink parallel cable? Bad idea!\n"
     "Choose either TWINBOX adapter or LapLink cable - run mirvocfg.\nPress Return to exit.\n"},
    {"laplink",
     {0, false},
     {.port_type = 1, .cable = 0},
     0,
     "Parallel port type: bidirectional/EPP\nCable type: LapLink\n"},
};

class CombinationTest : public testing::TestWithParam<Combination> {};

TEST_P(CombinationTest, ReportsOrRefuses) {
  const Combination& c = GetParam();
  CableBench bench(c.settings.cable, c.hw, {1, false});
  std::string trace = bench.path("trace");
  // The body returns 0 itself, so a status of 255 has to come from inside inicializace, which then
  // did not return.
  int pid = start_end(bench, 'a', c.settings, [] { inicializace(); return 0; }, trace);
  EndResult end = finish_end(bench, pid);
  EXPECT_EQ(end.status, c.status);
  // On a virtual cable the first line names its file, not a port address.
  EXPECT_EQ(end.output, "Virtual cable: " + bench.path("cable") + " (end a), in place of a parallel port\n" + c.output);
  // Only an ECP port without adapter has its ECR touched.
  for (const char* op : {"in", "out"})
    for (auto [offset, value] : traced(trace, op)) EXPECT_NE(offset, REG_ECR) << op;
}

// GoogleTest accepts only letters, digits and underscores in these names, so a new row's name must
// keep to them, as port_type_minus_1 does.
INSTANTIATE_TEST_SUITE_P(AllCombinations, CombinationTest, testing::ValuesIn(COMBINATIONS),
                         [](const auto& p) { return std::string(p.param.name); });

struct Rest {
  const char* name;
  int wiring;
  EndHardware hw;
  EndSettings settings;
  int control, data, ecr;  // -1: not checked
};

void PrintTo(const Rest& c, std::ostream* os) { *os << c.name; }

// 0x24 is the input direction bit 0x20 with strobe bit 0x01 clear. TWINBOX rests at 0x04, where
// bit 0x02, which makes the adapter drive, is clear. LapLink carries its strobe inverted on data
// bit 4, so 0x10 means strobe low and a zero nibble. ECR 0x15 is what the bench's ECP port starts
// with, so the switch to EPP must have been undone.
const Rest RESTS[] = {
    {"mirvo", 1, {1, false}, {.port_type = 1}, 0x24, -1, -1},
    {"twinbox", 1, {0, true}, {.port_type = 0, .twinbox = 1}, 0x04, -1, -1},
    {"ecp", 1, {2, false}, {.port_type = 2}, 0x24, -1, 0x15},
    {"laplink", 0, {0, false}, {.port_type = 0, .cable = 0}, -1, 0x10, -1},
    {"laplink_ecp", 0, {2, false}, {.port_type = 2, .cable = 0}, -1, 0x10, 0x15},
};

class PortResetTest : public testing::TestWithParam<Rest> {};

TEST_P(PortResetTest, LeavesTheLinesAtRest) {
  const Rest& c = GetParam();
  CableBench bench(c.wiring, c.hw, {1, false});
  int pid = start_end(bench, 'a', c.settings, [] {
    inicializace();
    // An ECP port without adapter works in EPP mode until the reset.
    bool epp = port_type != 2 || port_in(ecr_reg()) == 0x80;
    // These three calls move the lines away from rest, so a port_reset that did nothing could not
    // pass on what setup left behind.
    set_output();
    strobe_high();
    put_byte(0x0A);
    port_reset();
    // The body runs in another process, so the EPP check travels back as the exit status instead
    // of as an expectation.
    return epp ? 0 : 1;
  });
  EXPECT_EQ(finish_end(bench, pid).status, 0);
  // The registers stay in the cable file after the end has exited; read before finish_end, they
  // could still be changing.
  EndRegisters regs = bench.end('a');
  if (c.control >= 0) {
    EXPECT_EQ(regs.control, c.control);
  }
  if (c.data >= 0) {
    EXPECT_EQ(regs.data, c.data);
  }
  if (c.ecr >= 0) {
    EXPECT_EQ(regs.ecr, c.ecr);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCable, PortResetTest, testing::ValuesIn(RESTS),
                         [](const auto& p) { return std::string(p.param.name); });

// An end before setup has saved no ECR value, so a reset then must not write
// one into the port.
TEST(PortResetTest, BeforeSetupLeavesTheEcrAlone) {
  CableBench bench(1, {2, false}, {1, false});
  std::string trace = bench.path("trace");
  int pid = start_end(bench, 'a', {.port_type = 2}, [] { port_reset(); return 0; }, trace);
  EXPECT_EQ(finish_end(bench, pid).status, 0);
  // Pairs are register offset and value: two writes of 0x24 to control and nothing to the ECR.
  EXPECT_EQ((Writes{{2, 0x24}, {2, 0x24}}), traced(trace));
  EXPECT_EQ(bench.end('a').ecr, 0x15);
}

// The rest of the setup needs no port; it runs in this test's own process.
TEST(SetupStateTest, PreparesTheProgramState) {
  setenv("LINES", "40", 1);
  setenv("COLUMNS", "132", 1);
  filebuffers = 3;
  inicializace();
  char cwd[PATH_BUF];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_STREQ(original_path, cwd);
  EXPECT_EQ(page_length, 40);
  EXPECT_EQ(page_width, 132);
  EXPECT_EQ(block_buffer, nullptr);
  EXPECT_EQ(dir_buffer, nullptr);
  ASSERT_NE(file_buffer, nullptr);
  EXPECT_EQ(file_buffer_size, 3u * 51200u);
  utsname id;
  ASSERT_EQ(uname(&id), 0);
  EXPECT_EQ(std::string(local_machine), std::string(id.machine) + "/" + id.sysname);
  // 0xCBF43926 is the standard CRC-32 check value for these nine digits, so the checksum must be
  // usable once setup has run.
  EXPECT_EQ(compute_CRC32("123456789", 9), 0xCBF43926u);
}

TEST(SetupStateTest, DefaultsWithoutTerminalSize) {
  // Both variables may come from the shell or from the test above, since setenv lasts as long as
  // the process.
  unsetenv("LINES");
  unsetenv("COLUMNS");
  inicializace();
  EXPECT_EQ(page_length, 25);
  EXPECT_EQ(page_width, 80);
  EXPECT_EQ(file_buffer_size, 51200u);
}

// No file buffers asked for: the small buffer still serves the file streams.
TEST(SetupStateTest, NoFileBuffersGetsTheSmallBuffer) {
  filebuffers = 0;
  inicializace();
  ASSERT_NE(file_buffer, nullptr);
  // A plain product would give 0 * 51200 = 0; a fixed size is expected here instead.
  EXPECT_EQ(file_buffer_size, 16384u);
}

}  // namespace
}  // namespace mirvo::test
