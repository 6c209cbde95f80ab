// real_port_test.cpp — mirvocfg's port test on a real port, through a
// stand-in for the kernel's driver: the driver's word on whether the port
// can turn its data lines around decides what the test finds.
#include <gtest/gtest.h>

#include "config/global.h"
#include "link/port.h"
#include "mirvocfg/dialogue.h"

#include "../support/fake_parport.h"

namespace mirvo::testing {
namespace {

TEST(MirvocfgRealPort, PortTypeFollowsTristate) {
  struct Case {
    const char* modes;
    const char* base_addr;
    bool turns;
    int port_type;
  };
  const Case cases[] = {
      {"PCSPP,TRISTATE,COMPAT,ECP", "888\t1912\n", true, 1},
      {"PCSPP,COMPAT", "888\t0\n", false, 0},      // the driver ignores the direction call
      {"PCSPP,COMPAT,ECP", "888\t1912\n", false, 0},  // EPP mode does not help a port without PS/2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modes);
    FakeSystem sys;
    sys.add_port(0, c.base_addr, c.modes);
    sys.use();
    FakePort port;
    port.device = sys.paths.devices + "/parport0";
    port.io = sys.paths.io;
    port.ecr_address = 0x77A;
    port.turns = c.turns;
    FakeKernel kernel(port);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(open_port('a', PortUser::test), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(test_port(0x378), c.port_type);
    close_port();
  }
}

}  // namespace
}  // namespace mirvo::testing
