// Opening this program's port from the environment: the cable and its end,
// the per-user default cable, and the register trace.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "config/global.h"
#include "../support/process.h"
#include "link/port.h"
#include "link/vcable.h"

namespace mirvo {
namespace {

std::string temp_folder() { return mirvo::testing::scratch_folder(); }

// A file that cannot be opened gives an empty string, so a missing trace shows up as a mismatch in
// the comparison and not as an error of its own.
std::string read_text(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Each test starts from the default settings and a plain environment.
class OpenPort : public ::testing::Test {
 protected:
  // Environment variables belong to the whole process and outlive a test, so what one test sets
  // would otherwise steer the next one's open_port.
  void SetUp() override {
    reset_settings();
    for (const char* name : {"MIRVO_CABLE", "MIRVO_CABLE_END", "MIRVO_TRACE"}) unsetenv(name);
  }
};

TEST_F(OpenPort, TakesTheNamedCableAndEnd) {
  const std::string path = temp_folder() + "/cable";
  setenv("MIRVO_CABLE", path.c_str(), 1);
  unsetenv("MIRVO_CABLE_END");
  ASSERT_EQ(open_port('b'), 0);
  // 0x37a is the control register, base 0x378 plus 2, and bit 0 of 0x05 is the strobe. The value
  // must outlive the close, because the next open looks at it from the other end.
  port_out(0x37a, 0x05);
  close_port();
  EXPECT_EQ(port_backend, nullptr);

  // The variable wins over the argument: open_port is asked for b but must take a. Only end a can
  // see b's strobe as 0xFF; in the trace test, where no strobe is set, the same register reads
  // 0x7F.
  setenv("MIRVO_CABLE_END", "a", 1);
  ASSERT_EQ(open_port('b'), 0);
  EXPECT_EQ(port_in(0x379), 0xFF) << "end a sees b's strobe";
  uint16_t table[3];
  read_bios_lpt_table(table);
  EXPECT_EQ(table[0], 0x378);
  EXPECT_EQ(table[1], 0);
  close_port();
  close_port();  // harmless when closed
}

TEST_F(OpenPort, RefusesAnEndOtherThanAOrB) {
  setenv("MIRVO_CABLE", (temp_folder() + "/cable").c_str(), 1);
  // The whole string must match: "A" shows that case counts, "ab" that the first letter is not
  // enough, and " b" that blanks are not trimmed.
  for (const char* bad : {"c", "A", "ab", " b"}) {
    setenv("MIRVO_CABLE_END", bad, 1);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(open_port('a'), -1) << bad;
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, std::string("MIRVO_CABLE_END must be a or b, not \"") + bad + "\".\n");
    EXPECT_EQ(port_backend, nullptr);
  }
}

TEST_F(OpenPort, ATakenEndFailsTheOpen) {
  const std::string path = temp_folder() + "/cable";
  setenv("MIRVO_CABLE", path.c_str(), 1);
  unsetenv("MIRVO_CABLE_END");
  // The holder is this same process, so an end is refused even to its own holder and the message
  // must carry our own pid.
  PortBackend* held = open_vcable(path.c_str(), 'a');
  ASSERT_NE(held, nullptr);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(open_port('a'), -1);
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("is held by process " + std::to_string(getpid())), std::string::npos) << said;
  delete held;
}

TEST_F(OpenPort, TraceRecordsEveryAccessInOrder) {
  const std::string folder = temp_folder();
  setenv("MIRVO_CABLE", (folder + "/cable").c_str(), 1);
  setenv("MIRVO_TRACE", (folder + "/trace").c_str(), 1);
  unsetenv("MIRVO_CABLE_END");
  ASSERT_EQ(open_port('a'), 0);
  port_out(0x378, 0x00);
  port_out(0x37a, 0x24);
  EXPECT_EQ(port_in(0x37a), 0x24);
  EXPECT_EQ(port_in(0x379), 0x7F);
  EXPECT_EQ(port_in(0x77a), 0xFF);
  uint16_t table[3];
  read_bios_lpt_table(table);  // not a register access
  close_port();
  // Each line is direction, address and value, in lower-case hex without padding, so 0x00 is
  // written as 0. The table read leaves no line.
  const std::string first =
      "out 378 0\n"
      "out 37a 24\n"
      "in 37a 24\n"
      "in 379 7f\n"
      "in 77a ff\n";
  EXPECT_EQ(read_text(folder + "/trace"), first);
  // A second run appends.
  ASSERT_EQ(open_port('b'), 0);
  port_out(0x378, 0xAB);
  close_port();
  EXPECT_EQ(read_text(folder + "/trace"), first + "out 378 ab\n");
}

TEST_F(OpenPort, TraceIsFlushedAtExit) {
  const std::string folder = temp_folder();
  setenv("MIRVO_CABLE", (folder + "/cable").c_str(), 1);
  setenv("MIRVO_TRACE", (folder + "/trace").c_str(), 1);
  const pid_t kid = fork();
  if (kid == 0) {
    if (open_port('a') != 0) _exit(2);
    port_out(0x37a, 0x0C);
    // std::exit runs the exit handlers, which is what gets the trace to disk here; _exit, used
    // above for the failed open, would skip them.
    std::exit(0);  // no close_port
  }
  int status = 0;
  // The child must be gone before its trace is read and its end is opened again.
  waitpid(kid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_text(folder + "/trace"), "out 37a c\n");
  // The end was released with the process.
  PortBackend* again = open_vcable((folder + "/cable").c_str(), 'a');
  EXPECT_NE(again, nullptr);
  delete again;
}

TEST_F(OpenPort, DefaultCableLivesInAPrivateFolder) {
  const std::string run = temp_folder();
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  EXPECT_EQ(default_cable_path(), run + "/mirvo/cable");
  unsetenv("XDG_RUNTIME_DIR");
  // Without a runtime folder the effective user id keeps the paths of different users apart under
  // /tmp.
  EXPECT_EQ(default_cable_path(), "/tmp/mirvo-" + std::to_string(geteuid()) + "/cable");
}

}  // namespace
}  // namespace mirvo
