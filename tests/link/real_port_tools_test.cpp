// mirvoout, mirvoin and mirvocfg on a real port (the real-port backend over
// the model of the kernel's driver, its lines one end of a virtual cable):
// the state each leaves on the lines, and what the port test finds there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "real_port_bench.h"

namespace mirvo::testing {
namespace {

const Hardware PS2 = {"PS/2", 1, 1, false, 0x378, 0, false};
const Hardware ECP = {"ECP", 1, 2, false, 0x378, 0x778, true};
const Hardware SPP_TWINBOX = {"SPP with TWINBOX", 1, 0, true, 0x278, 0, true};
const Hardware LAPLINK_PCI = {"LapLink on a PCI card", 0, 2, false, 0xd010, 0xd000, true};

// The state outlives the tool: the driver leaves the lines as the last
// write had them until the next claim. Bit 4 is the driver's (an interrupt
// line); an ECP port's ECR keeps the chip's own low bits (the claim gives
// 0x34), and on the PCI card it is reached at the high base + 2.
TEST(RealPortTools, PortStateStaysOnTheLines) {
  struct Case {
    const Hardware& hw;
    const char* tool;
    uint8_t control, data, ecr;  // the real end afterwards
  };
  const Case cases[] = {
      {PS2, "mirvoout", 0x04, 0x00, 0xFF},         {PS2, "mirvoin", 0x24, 0x00, 0xFF},
      {ECP, "mirvoout", 0x14, 0x00, 0x34},         {ECP, "mirvoin", 0x34, 0x00, 0x94},
      {SPP_TWINBOX, "mirvoout", 0x16, 0x00, 0xFF}, {SPP_TWINBOX, "mirvoin", 0x14, 0x00, 0xFF},
      {LAPLINK_PCI, "mirvoout", 0x14, 0x10, 0x34}, {LAPLINK_PCI, "mirvoin", 0x14, 0x10, 0x94},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hw.name) + ", " + c.tool);
    RealPortBench bench(c.hw);
    Process& tool = bench.start(true, false, c.tool, {});
    EXPECT_EQ(wait_for(tool, 120), 0) << tool.output();
    const std::string state = std::string(c.tool) == "mirvoout" ? "output (standard)" : "input (safe)";
    EXPECT_TRUE(tool.output().ends_with("Parallel port base address: $" + hex_text(c.hw.base) + "\n" +
                                        "Parallel port type: " + (c.hw.kind ? "bidirectional" : "unidirectional") +
                                        "\n" + (c.hw.twinbox ? "Using TWINBOX HW parallel adapter\n" : "") +
                                        "Parallel port is set to " + state +
                                        " state.\nThe port keeps this state until the next program claims it.\n"))
        << tool.output();
    const CableEnd end = bench.real_end(false);
    EXPECT_EQ(end.control, c.control);
    EXPECT_EQ(end.data, c.data);
    EXPECT_EQ(end.ecr, c.ecr);
    EXPECT_EQ(bench.refused(), 0);
  }
}

// The port test on the lines as the driver gives them: an ECP port comes
// in PS/2 mode from the claim, so it reads as bidirectional; the port is
// given back as the claim and the rest state left it.
TEST(RealPortTools, MirvocfgTestsThePortItIsOn) {
  struct Case {
    const Hardware& hw;
    const char* keys;
    const char* type_text;
    int port_type, cable_type;
    const char* twinbox;
    uint8_t control;  // the real end afterwards
  };
  const Case cases[] = {
      {PS2, "y11y", "bidirectional/EPP", 1, 1, "No", 0x24},
      {ECP, "y11y", "bidirectional/EPP", 1, 1, "No", 0x34},
      {SPP_TWINBOX, "y1yy", "unidirectional/ECP unable to switch to EPP", 0, 1, "Yes", 0x14},
      {LAPLINK_PCI, "y10y", "bidirectional/EPP", 1, 0, "No", 0x14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hw.name);
    RealPortBench bench(c.hw);
    Process& cfg = bench.start(true, false, "mirvocfg", {}, c.keys);
    EXPECT_EQ(wait_for(cfg, 120), 0) << cfg.output();
    const std::string out = cfg.output();
    EXPECT_TRUE(contains(out, "1 ... parallel port LPT1 (base address: " + hex_text(c.hw.base) + ")\n")) << out;
    EXPECT_TRUE(contains(out, std::string("Parallel port type: ") + c.type_text + "\n")) << out;
    EXPECT_TRUE(contains(out, "\nUpdating MIRVO configuration file...Done.\n")) << out;
    const std::vector<std::string> section = mirvo_section(bench.path("clicfg/mirvo.cfg"));
    for (const std::string& line : {"Port = " + hex_text(c.hw.base), "PortType = " + std::to_string(c.port_type),
                                    "CableType = " + std::to_string(c.cable_type), std::string("TWINBOX = ") + c.twinbox}) {
      EXPECT_NE(std::find(section.begin(), section.end(), line), section.end()) << line;
    }
    EXPECT_EQ(bench.real_end(false).control, c.control);
    EXPECT_EQ(bench.refused(), 0);
  }
}

}  // namespace
}  // namespace mirvo::testing
