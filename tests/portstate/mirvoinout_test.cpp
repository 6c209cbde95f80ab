// mirvoinout_test.cpp — mirvoout and mirvoin run against a virtual cable:
// the registers they write for every cable, adapter and port type, and the
// failures that stop them before any register is touched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "link/port.h"
#include "../support/command_line.h"
#include "portstate/mirvoinout.h"
#include "../support/fake_parport.h"
#include "../support/programs.h"

namespace mirvo::testing {
namespace {

// A folder with a cable whose end a matches the settings, and a mirvo.cfg.
struct Bench {
  // Members are initialised in the order they are declared: `dir` is taken from `scratch`, then
  // `cable` and `trace` are built from `dir`. Moving `scratch` below them would read it before it
  // is constructed.
  ScratchDir scratch;
  std::string dir = scratch.path();
  std::string cable = dir + "/cable";
  std::string trace = dir + "/trace";
  CableEnd end;

  // Writes the cable before any tool runs, so end a already has its registers when the tool opens
  // it. A register the tool leaves alone still has its starting value afterwards: control 0x04,
  // data 0x00 and the ecr chosen here.
  Bench(int port_type, int twinbox) {
    end.kind = static_cast<uint8_t>(port_type);
    // Port type 2 starts at 0x15, the value the table expects to be read and put back ("in 77a 15
    // ... out 77a 15"). The other types start at 0xFF, which must still be there at the end.
    end.ecr = port_type == 2 ? 0x15 : 0xFF;
    end.twinbox = static_cast<uint8_t>(twinbox);
    CableEnd peer;
    peer.control = 0x24;
    write_cable(cable, 1, end, peer);
  }
  // Optional: a bench on which this is not called has no mirvo.cfg, which the failure test uses as
  // a case of its own.
  void config(const std::string& text) { write_file(dir + "/mirvo.cfg", text); }
  Result run(const char* tool, const std::vector<std::string>& args = {}) {
    return run_program(tool, dir, args, "", {{"MIRVO_CABLE", cable}, {"MIRVO_TRACE", trace}});
  }
  // Parses the trace and prints it again, so that an expected string passed through the same two
  // functions compares by content and not by spelling.
  std::string accesses() { return describe(parse_accesses(read_file(trace))); }
};

// The port is given in hexadecimal without a prefix: 378 is shown by the tools as $378 and equals
// the 888 in the fake system's port listing.
std::string settings(int port_type, int cable_type, int twinbox) {
  return "[MIRVO]\nPort = 378\nTWINBOX = " + std::string(twinbox ? "Yes" : "No") +
         "\nPortType = " + std::to_string(port_type) + "\nCableType = " + std::to_string(cable_type) + "\n";
}

// The last three fields follow from the trace: the last value written to a register, or its
// starting value if none was. With "out 378 10" only data changes, so control stays 0x04.
struct Case {
  const char* tool;
  int cable_type;
  int twinbox;
  int port_type;
  const char* accesses;  // the register trace, in order
  uint8_t control;       // end a's registers afterwards
  uint8_t data;
  uint8_t ecr;
};

TEST(PortState, RegisterWritesForEveryCableAdapterAndPortType) {
  // Two tools, cable types, adapter settings and port types give 16 rows. CableType 0 puts 10 on
  // data for both tools. CableType 1 writes control: 4 for output and 24 for input, where 0x20 is
  // the direction bit, or 6 and 4 with TWINBOX. The ecr at 77a is touched only for port type 2
  // without TWINBOX; mirvoout restores its 15, while mirvoin leaves 80.
  const Case cases[] = {
      {"mirvoout", 1, 0, 1, "out 37a 4; out 37a 4", 0x04, 0x00, 0xFF},
      {"mirvoout", 1, 1, 1, "out 37a 6; out 37a 6", 0x06, 0x00, 0xFF},
      {"mirvoout", 1, 0, 2, "in 77a 15; out 77a 80; out 37a 4; out 77a 15; out 37a 4", 0x04, 0x00, 0x15},
      {"mirvoout", 1, 1, 2, "out 37a 6; out 37a 6", 0x06, 0x00, 0x15},
      {"mirvoout", 0, 0, 1, "out 378 10", 0x04, 0x10, 0xFF},
      {"mirvoout", 0, 1, 1, "out 378 10", 0x04, 0x10, 0xFF},
      {"mirvoout", 0, 0, 2, "in 77a 15; out 77a 80; out 77a 15; out 378 10", 0x04, 0x10, 0x15},
      {"mirvoout", 0, 1, 2, "out 378 10", 0x04, 0x10, 0x15},
      {"mirvoin", 1, 0, 1, "out 37a 24; out 37a 24", 0x24, 0x00, 0xFF},
      {"mirvoin", 1, 1, 1, "out 37a 4; out 37a 4", 0x04, 0x00, 0xFF},
      {"mirvoin", 1, 0, 2, "out 77a 80; out 37a 24; out 37a 24", 0x24, 0x00, 0x80},
      {"mirvoin", 1, 1, 2, "out 37a 4; out 37a 4", 0x04, 0x00, 0x15},
      {"mirvoin", 0, 0, 1, "out 378 10", 0x04, 0x10, 0xFF},
      {"mirvoin", 0, 1, 1, "out 378 10", 0x04, 0x10, 0xFF},
      {"mirvoin", 0, 0, 2, "out 77a 80; out 378 10", 0x04, 0x10, 0x80},
      {"mirvoin", 0, 1, 2, "out 378 10", 0x04, 0x10, 0x15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " CableType " + std::to_string(c.cable_type) + " TWINBOX " +
                 std::to_string(c.twinbox) + " PortType " + std::to_string(c.port_type));
    Bench bench(c.port_type, c.twinbox);
    bench.config(settings(c.port_type, c.cable_type, c.twinbox));
    Result run = bench.run(c.tool);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(bench.accesses(), describe(parse_accesses(c.accesses)));
    // Reads the registers from the cable itself, a check independent of the trace.
    CableEnd after = read_cable_end(bench.cable, END_A);
    EXPECT_EQ(after.control, c.control);
    EXPECT_EQ(after.data, c.data);
    EXPECT_EQ(after.ecr, c.ecr);

    // Both port types of the table, 1 and 2, are reported as bidirectional. The lines are joined
    // into one string, so their order is checked too, and the TWINBOX line must be absent when the
    // adapter is off.
    std::string expected = "Configuration file used: " + bench.dir + "/mirvo.cfg\n" +
                           "Parallel port base address: $378\n" + "Parallel port type: bidirectional\n" +
                           (c.twinbox ? "Using TWINBOX HW parallel adapter\n" : "") + "Virtual cable: " +
                           bench.cable + " (end a), in place of a parallel port\n" +
                           (std::string(c.tool) == "mirvoout" ? "Parallel port is set to output (standard) state.\n"
                                                              : "Parallel port is set to input (safe) state.\n");
    EXPECT_TRUE(run.out.ends_with(expected)) << run.out;
  }
}

TEST(PortState, UnidirectionalPortTypeIsShown) {
  Bench bench(0, 1);
  bench.config(settings(0, 1, 1));
  Result run = bench.run("mirvoout");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(contains(run.out, "Parallel port type: unidirectional\n")) << run.out;
  // The same writes as port type 1 with these settings.
  EXPECT_EQ(bench.accesses(), describe(parse_accesses("out 37a 6; out 37a 6")));
}

TEST(PortState, FailuresEndWith255BeforeAnyRegister) {
  struct Failure {
    const char* config;  // null: no configuration file at all
    const char* message;
  };
  // An empty [MIRVO] section counts as a reading error, like a file without that section. A
  // section that has some keys but lacks PortType or Port gets the message about mirvocfg instead.
  const Failure cases[] = {
      {nullptr, "Fatal error - can't find MIRVO config file.\n"},
      {"[OTHER]\nPort = 378\nPortType = 1\n", "Error while reading/processing the config file.\n\n"},
      {"[MIRVO]\n", "Error while reading/processing the config file.\n\n"},
      {"[MIRVO]\nPort = 378\nCableType = 1\n",
       "Invalid MIRVO configuration file. Please run mirvocfg to update it.\n"},
      {"[MIRVO]\nPortType = 1\n", "Invalid MIRVO configuration file. Please run mirvocfg to update it.\n"},
  };
  for (const char* tool : {"mirvoout", "mirvoin"}) {
    for (const Failure& c : cases) {
      SCOPED_TRACE(std::string(tool) + ": " + c.message);
      Bench bench(1, 0);
      if (c.config) bench.config(c.config);
      Result run = bench.run(tool);
      EXPECT_EQ(run.status, 255);
      EXPECT_TRUE(run.out.ends_with(c.message)) << run.out;
      EXPECT_EQ(bench.accesses(), "");
      // An empty trace shows no recorded access; the starting values 0x04 and 0x00 show that the
      // registers did not change either.
      CableEnd after = read_cable_end(bench.cable, END_A);
      EXPECT_EQ(after.control, 0x04);
      EXPECT_EQ(after.data, 0x00);
    }
  }
}

// Without MIRVO_CABLE the tools use the real port or nothing: a machine
// without one, or a port that cannot be had, ends them before any register.
TEST(PortState, NoUsablePortEndsWith255TouchingNothing) {
  struct Machine {
    const char* what;
    bool listed;  // the system lists a port at 378, whose device is missing
  };
  const std::pair<const char*, PortState> tools[] = {{"mirvoout", PortState::output}, {"mirvoin", PortState::input}};
  for (const Machine m : {Machine{"no port", false}, Machine{"port without device", true}}) {
    for (const auto& [tool, tool_state] : tools) {
      const PortState state = tool_state;  // a lambda may not capture a binding (clang 14)
      SCOPED_TRACE(std::string(tool) + ", " + m.what);
      FakeSystem sys;
      if (m.listed) sys.add_port(0, "888\t1912\n");
      sys.use();
      ScratchDir scratch;
      // Only a name for argv[0], in the folder of mirvo.cfg. No such program is created, because
      // `mirvoinout` is called directly.
      const std::string program = scratch / tool;
      write_file(scratch / "mirvo.cfg", settings(1, 1, 0));
      Result run = run_in_child(scratch.path(), "", {}, [&] {
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        return mirvoinout(1, argv, state);
      });
      EXPECT_EQ(run.status, 255);
      // The reason must come straight after the port type line, so no cable or state line may
      // stand between them.
      const std::string why = m.listed ? "The parallel port at 378 cannot be used: " + sys.paths.devices +
                                             "/parport0 is missing (load the ppdev module: modprobe ppdev)."
                                       : no_parallel_port_message();
      EXPECT_TRUE(run.out.ends_with("Parallel port type: bidirectional\n" + why + "\n")) << run.out;
      EXPECT_FALSE(contains(run.out, "Parallel port is set to")) << run.out;
      struct stat st;
      EXPECT_NE(stat((sys.root + "/run/mirvo").c_str(), &st), 0) << "no default cable made";
      EXPECT_EQ(read_file(scratch / "mirvo.cfg"), settings(1, 1, 0));
    }
  }
}

// On a real port, through a stand-in for the kernel's driver: the lines go
// to rest at the claim, then the tool's writes; the tool says how long the
// state lasts.
TEST(PortState, RealPortStateLastsUntilTheNextClaim) {
  struct ClaimCase {
    const char* tool;
    PortState state;
    const char* calls;
    const char* said;
  };
  // Both logs open with the claim's "datadir 1; control 4". The settings are those for which
  // mirvoin writes 24 on a cable; here the direction travels separately, so it appears as control
  // 4 with datadir left at 1. mirvoout has to turn it round with "datadir 0".
  const ClaimCase cases[] = {
      {"mirvoout", PortState::output, "claim; datadir 1; control 4; control 4; datadir 0; control 4; release",
       "Parallel port is set to output (standard) state.\n"},
      {"mirvoin", PortState::input, "claim; datadir 1; control 4; control 4; control 4; release",
       "Parallel port is set to input (safe) state.\n"},
  };
  for (const ClaimCase& c : cases) {
    SCOPED_TRACE(c.tool);
    FakeSystem sys;
    sys.add_port(0, "888\t1912\n");
    sys.use();
    FakePort port;
    port.device = sys.paths.devices + "/parport0";
    port.io = sys.paths.io;
    // 0x378 + 0x402, which is also the listed second address 1912 (0x778) plus 2.
    port.ecr_address = 0x77A;
    FakeKernel kernel(port);
    ScratchDir scratch;
    const std::string program = scratch / c.tool;
    write_file(scratch / "mirvo.cfg", settings(1, 1, 0));
    Result run = run_in_child(scratch.path(), "", {}, [&] {
      char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
      const int status = mirvoinout(1, argv, c.state);
      // Printed inside the child, where the calls were recorded, and after `mirvoinout` returns,
      // so that the release is included and the log is the last line of the output.
      std::printf("%s\n", FakeKernel::log_text().c_str());
      return status;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.ends_with(std::string(c.said) + "The port keeps this state until the next program claims it.\n" +
                                  c.calls + "\n"))
        << run.out;
  }
}

TEST(PortState, OneArgumentNamesTheFileTwoAreIgnored) {
  Bench bench(1, 0);
  bench.config(settings(1, 1, 0));
  // The files differ only in CableType, so the trace tells which one was used: "out 378 10" for
  // other.cfg, two writes of 24 to 37a for mirvo.cfg.
  write_file(bench.dir + "/other.cfg", settings(1, 0, 0));

  Result one = bench.run("mirvoin", {"other.cfg"});
  EXPECT_EQ(one.status, 0);
  EXPECT_TRUE(contains(one.out, "Configuration file used: other.cfg\n")) << one.out;
  EXPECT_EQ(bench.accesses(), describe(parse_accesses("out 378 10")));

  // Clears the first run's accesses, so the next comparison covers the second run alone.
  std::remove(bench.trace.c_str());
  Result two = bench.run("mirvoin", {"other.cfg", "more"});
  EXPECT_EQ(two.status, 0);
  EXPECT_TRUE(contains(two.out, "Configuration file used: " + bench.dir + "/mirvo.cfg\n")) << two.out;
  EXPECT_EQ(bench.accesses(), describe(parse_accesses("out 37a 24; out 37a 24")));

  // A named file that does not exist is an error, even though a good mirvo.cfg is present.
  Result missing = bench.run("mirvoin", {"missing.cfg"});
  EXPECT_EQ(missing.status, 255);
  EXPECT_TRUE(missing.out.ends_with("Fatal error - can't find MIRVO config file.\n")) << missing.out;
}

// -h/--help, --version and bad options, before anything is read.
TEST(PortState, HelpVersionAndBadOptions) {
  check_common_options("mirvoout", "");
  check_common_options("mirvoin", "");
}

// "--" ends the options, so a file whose name begins with "-" can be named.
TEST(PortState, DoubleDashLetsAFileNameBeginWithADash) {
  Bench bench(1, 0);
  bench.config(settings(1, 1, 0));
  // CableType 0 again, so a trace of "out 378 10" proves that this file was read and not
  // mirvo.cfg.
  write_file(bench.dir + "/-other.cfg", settings(1, 0, 0));
  Result run = bench.run("mirvoin", {"--", "-other.cfg"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(contains(run.out, "Configuration file used: -other.cfg\n")) << run.out;
  EXPECT_EQ(bench.accesses(), describe(parse_accesses("out 378 10")));
}

}  // namespace
}  // namespace mirvo::testing
