// The real-port backend against a stand-in for the kernel's driver: where
// the ECR is and how it is written, a busy port, the lines right after the
// claim, and a port that cannot turn its data lines around.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "config/global.h"
#include "link/port.h"
#include "link/ppdev.h"

#include "../support/fake_parport.h"
#include "../support/programs.h"

namespace mirvo::testing {
namespace {

// One port, parport0 at 378, on a fake system and a fake driver.
struct RealPort {
  // Tests change fields of port before they build a FakeKernel from it, and they build the kernel
  // before open_port, which then talks to the fake driver.
  FakeSystem sys;
  FakeKernel::Port port;

  explicit RealPort(const std::string& base_addr = "888\t1912", const std::string& modes = "PCSPP,TRISTATE,COMPAT,ECP",
                    const std::string& active = "none") {
    sys.add_port(0, base_addr + "\n", modes, active);
    port.device = sys.paths.devices + "/parport0";
    port.io = sys.paths.io;
    // High base 1912 is 0x778, and the ECR is 2 above it. The address stays the same when a test
    // passes a base_addr without a high base.
    port.ecr_address = 0x77A;
    sys.use();
  }
};

// Opens the port for `user` with these CableType, TWINBOX and PortType;
// `said` gets what it printed.
int open_with(PortUser user, int cable, int twinbox, int type, std::string* said) {
  // These are global settings that open_port reads, so they have to be in place before the call.
  cable_type = cable;
  PCunidirect = twinbox;
  port_type = type;
  ::testing::internal::CaptureStdout();
  const int opened = open_port('a', user);
  *said = ::testing::internal::GetCapturedStdout();
  return opened;
}

TEST(RealPort, NoHighBaseMeansNoEcr) {
  // A high base of 0 and a missing second field must be treated alike.
  for (const char* base_addr : {"888\t0", "888"}) {
    SCOPED_TRACE(base_addr);
    RealPort real(base_addr);
    FakeKernel kernel(real.port);
    // PortType 2 wants the ECR, which is what brings up the message; the open succeeds all the
    // same.
    port_type = 2;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(open_port('a'), 0);
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(said,
              "The port at 378 has no ECR (the system reports no high base for it), so it keeps the mode the "
              "system gave it. Set PortType to 1, or run mirvocfg to test the port.\n");
    // Drops the calls made by the open, so the log shows only what the two accesses below cause.
    // Reading an absent ECR gives 0xFF.
    kernel.clear_log();
    port_out(0x77A, 0x80);
    EXPECT_EQ(port_in(0x77A), 0xFF);
    EXPECT_EQ(kernel.log_text(), "") << "nothing written at base + 0x400 or anywhere";
    close_port();
  }
}

TEST(RealPort, EcrWriteChangesTheModeBitsOnly) {
  // The register's content beforehand, the value the program writes, and the writes that must
  // reach the hardware.
  struct Case {
    uint8_t before, value;
    const char* writes;
  };
  // The result takes bits 7-5 from the new value and bits 4-0 from the register: 0x80 over 0x34
  // gives 0x80 + 0x14 = 0x94. Between two modes above PS/2, mode 1 is written first: 0x75 becomes
  // 0x35 and then 0x95.
  const Case cases[] = {
      {0x34, 0x80, "ecr 94"},           // PS/2 to EPP, as the kernel leaves probed ports
      {0x35, 0x80, "ecr 95"},           // the chip's own bits 4-0 kept
      {0x94, 0x34, "ecr 34"},           // back to PS/2
      {0x95, 0x15, "ecr 15"},           // to SPP
      {0x75, 0x80, "ecr 35; ecr 95"},   // ECP to EPP goes through PS/2
      {0x54, 0x60, "ecr 34; ecr 74"},   // FIFO to ECP too
      {0x74, 0x60, "ecr 74"},           // no change of mode, no detour
  };
  RealPort real;
  FakeKernel kernel(real.port);
  ASSERT_EQ(open_port('a'), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " <- " + std::to_string(c.value));
    // Changed behind the backend's back, so each write must start from the register as it is now.
    // A remembered 0x94 from the first case would turn the second result into 94 instead of 95.
    kernel.registers().ecr = c.before;
    kernel.clear_log();
    port_out(0x77A, c.value);
    EXPECT_EQ(kernel.log_text(), c.writes);
    EXPECT_EQ(port_in(0x77A), kernel.registers().ecr);
  }
  close_port();
}

TEST(RealPort, EcrOutOfReachSaysLockdownAndPortType1) {
  RealPort real;
  // Only the ECR is lost by this. The open still succeeds, and the ECR then reads as 0xFF, just as
  // on a port that has none.
  real.port.io_allowed = false;
  FakeKernel kernel(real.port);
  port_type = 2;
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(open_port('a'), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "The ECR of the port at 378 cannot be reached (" + real.sys.paths.io +
                ": Operation not permitted; kernel lockdown can refuse it even to root), so the port keeps the "
                "mode the system gave it. Run as root where that is allowed, or set PortType to 1, which needs "
                "no ECR.\n");
  EXPECT_EQ(port_in(0x77A), 0xFF);
  close_port();
}

// Opens the port in a child (a hang there fails the test instead of the
// run); returns what it said and the time it took.
std::pair<Result, double> open_in_child(const std::string& dir) {
  // The steady clock is not moved by changes to the system time, so the limits on the seconds
  // hold.
  const auto start = std::chrono::steady_clock::now();
  Result run = run_in_child(dir, "", {}, [] { return open_port('a') == 0 ? 0 : 1; });
  return {run, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

TEST(RealPort, BusyPortIsRefusedAtOnceNamingItsHolder) {
  RealPort real("888\t1912", "PCSPP,TRISTATE,COMPAT,ECP", "ppdev0");
  // The claim would hang if it were reached. An answer within a second therefore shows that the
  // holder named by the system is looked up first.
  real.port.claim_blocks = true;
  FakeKernel kernel(real.port);
  ScratchDir scratch;
  auto [run, seconds] = open_in_child(scratch.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "The parallel port at 378 cannot be used: " + real.port.device +
                         " is busy: the system names ppdev0 as its holder (end the program that uses the port, "
                         "then try again).\n");
  EXPECT_LT(seconds, 1.0);
}

TEST(RealPort, AClaimThatBlocksIsGivenUp) {
  RealPort real;  // free when looked at, taken before the claim
  // The system names no holder here, so the early check passes and the claim itself has to be cut
  // short; that is why this limit is longer than the one for a known holder.
  real.port.claim_blocks = true;
  FakeKernel kernel(real.port);
  ScratchDir scratch;
  auto [run, seconds] = open_in_child(scratch.path());
  EXPECT_EQ(run.status, 1) << "the claim must not hang";
  EXPECT_EQ(run.out, "The parallel port at 378 cannot be used: " + real.port.device +
                         " is busy: another program claimed it first (try again when it is free).\n");
  EXPECT_LT(seconds, 3.0);
}

TEST(RealPort, AGoodClaimLeavesNoTimerBehind) {
  RealPort real;
  FakeKernel kernel(real.port);
  ASSERT_EQ(open_port('a'), 0);
  // A timer left running would later raise SIGALRM, whose default action ends the program. Both
  // the handler and the timer must therefore be back as they were.
  struct sigaction now;
  // With a null new action the call only reads the current one.
  sigaction(SIGALRM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  itimerval timer;
  getitimer(ITIMER_REAL, &timer);
  EXPECT_EQ(timer.it_value.tv_sec, 0);
  EXPECT_EQ(timer.it_value.tv_usec, 0);
  close_port();
}

TEST(RealPort, LinesAreAtRestRightAfterTheClaim) {
  struct Case {
    const char* name;
    int cable, twinbox, type;
    const char* calls;  // the driver calls of the open
    bool reverse;       // the data lines let go
    uint8_t control;    // as the program reads it
    uint8_t data;
  };
  // With the MIRVO cable and no adapter the data lines are let go before the control write; with
  // the adapter they keep driving. LapLink also puts 0x10 on the data lines, its released state.
  // PortType 2 adds no ECR write to the open.
  const Case cases[] = {
      {"MIRVO cable", 1, 0, 1, "claim; datadir 1; control 4", true, 0x24, 0x00},
      {"MIRVO cable on an ECP port", 1, 0, 2, "claim; datadir 1; control 4", true, 0x24, 0x00},
      {"TWINBOX adapter", 1, 1, 0, "claim; control 4", false, 0x04, 0x00},
      {"LapLink cable", 0, 0, 1, "claim; control 4; data 10", false, 0x04, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RealPort real;
    real.port.irq = true;
    FakeKernel kernel(real.port);
    std::string said;
    ASSERT_EQ(open_with(PortUser::link, c.cable, c.twinbox, c.type, &said), 0);
    EXPECT_EQ(kernel.log_text(), c.calls);
    EXPECT_EQ(kernel.registers().reverse, c.reverse);
    // 0x14 is the 0x04 that was written plus the driver's 0x10. The program must not see that bit:
    // it reads 0x04, with 0x20 added when the lines are reversed, which makes 0x24.
    EXPECT_EQ(kernel.registers().control, 0x14) << "strobe released; bit 4 is the driver's";
    EXPECT_EQ(kernel.registers().data, c.data);
    EXPECT_EQ(port_in(0x37A), c.control);
    close_port();
  }
}

TEST(RealPort, WithoutTristateBit5ReadsAsTheHardwareLeavesIt) {
  RealPort real("888\t0", "PCSPP,COMPAT");
  real.port.turns = false;
  FakeKernel kernel(real.port);
  ASSERT_EQ(open_port('a', PortUser::test), 0);
  EXPECT_EQ(kernel.log_text(), "claim; control 4") << "no direction call on a port that ignores it";
  // Asks for bit 5, the direction bit, and gets only 0x04 back, so a test of the port can tell
  // that it does not turn.
  port_out(0x37A, 0x24);
  EXPECT_EQ(port_in(0x37A), 0x04);
  port_out(0x378, 0x7F);
  EXPECT_EQ(port_in(0x378), 0x7F) << "the port keeps driving its lines";
  close_port();
}

TEST(RealPort, WithoutTristateTheMirvoCableWithoutAdapterIsRefused) {
  struct Case {
    PortUser user;
    int cable, twinbox, type;
    bool opens;
  };
  // The refusal needs four things at once: a user other than test, cable 1, no TWINBOX and a
  // PortType other than 0. Each of the four rows that open changes just one of them.
  const Case cases[] = {
      {PortUser::link, 1, 0, 1, false}, {PortUser::state, 1, 0, 2, false}, {PortUser::test, 1, 0, 1, true},
      {PortUser::link, 1, 1, 1, true},  {PortUser::link, 0, 0, 1, true},   {PortUser::link, 1, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.user)) + " cable " + std::to_string(c.cable) + " twinbox " +
                 std::to_string(c.twinbox) + " type " + std::to_string(c.type));
    RealPort real("888\t0", "PCSPP,COMPAT");
    real.port.turns = false;
    FakeKernel kernel(real.port);
    std::string said;
    EXPECT_EQ(open_with(c.user, c.cable, c.twinbox, c.type, &said), c.opens ? 0 : -1);
    if (!c.opens) {
      EXPECT_EQ(said, "The parallel port at 378 cannot be used: it cannot turn its data lines around (the system "
                      "lists no TRISTATE among its modes), so PortType " + std::to_string(c.type) +
                          " with the MIRVO cable and no adapter cannot work on it (run mirvocfg to test it and "
                          "choose the TWINBOX adapter or the LapLink cable).\n");
      // An empty log means that the modes were checked before the driver was asked for anything,
      // so a refused port is left untouched.
      EXPECT_EQ(kernel.log_text(), "") << "the port is not even claimed";
    }
    close_port();
  }
}

}  // namespace
}  // namespace mirvo::testing
