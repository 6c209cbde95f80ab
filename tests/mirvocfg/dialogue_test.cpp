// dialogue_test.cpp — mirvocfg run as a user would, keys on standard input,
// against virtual cables whose end a is the port under test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/port.h"
#include "mirvocfg/dialogue.h"
#include "../support/fake_parport.h"
#include "../support/command_line.h"
#include "../support/programs.h"
#include "../support/terminal.h"

namespace mirvo::testing {
namespace {

// It differs from the Port = 3bc in EXISTING_CONFIG, so a "Port = 278" found afterwards can only
// have been written by mirvocfg. The control register is then at 27a (base + 2) and the ECR at 67a
// (base + 402), as the register trace below shows.
constexpr uint16_t BASE = 0x278;

// The peer end: a bidirectional port with its lines let go, as if nothing
// were attached.
CableEnd idle_peer() {
  CableEnd b;
  // 0x24 is 0x04 with the direction bit 0x20 set. This end then does not drive the data lines, so
  // what end a reads back depends on end a alone.
  b.control = 0x24;
  b.base = BASE;
  return b;
}

// The case names below show what `kind` stands for: 0 is unidirectional, 1 bidirectional, 2 an ECP
// port. Only the ECP cases pass an ECR value of their own. `control` is what the port holds before
// the run and must hold again after it.
CableEnd port_end(uint8_t kind, uint8_t ecr = 0xFF, uint8_t twinbox = 0, uint8_t control = 0x04) {
  CableEnd a;
  a.kind = kind;
  a.ecr = ecr;
  a.twinbox = twinbox;
  a.control = control;
  a.base = BASE;
  return a;
}

// The first four settings are the ones the dialogue decides. The comment line, the remaining
// settings and the second section are there to show that a rewrite keeps what it does not own.
const char* const EXISTING_CONFIG =
    "# bench settings\n"
    "[MIRVO]\n"
    "Port = 3bc\n"
    "TWINBOX = No\n"
    "PortType = 1\n"
    "CableType = 1\n"
    "Timeout = 33\n"
    "DirSort = S\n"
    "Autoexec = start.bat\n"
    "\n"
    "[MIRVOSHELL]\n"
    "Colors = Yes\n";

const char* const ECP_MESSAGE = "This port is in the ECP mode and can't be switched into the EPP mode.";

// A folder with a cable whose end a is `end`, and the environment to use it.
struct Bench {
  // Must stay the first member: members are initialised in the order of declaration, and every
  // path below is built from `dir`, which comes from this folder.
  ScratchDir scratch;
  std::string dir = scratch.path();
  std::string cable = dir + "/cable";
  std::string trace = dir + "/trace";
  std::string config = dir + "/mirvo.cfg";

  explicit Bench(const CableEnd& end) { write_cable(cable, 1, end, idle_peer()); }
  // `keys` is the whole standard input, so a string that is too short makes a later question meet
  // the end of input. `config` is not passed on: with no argument mirvocfg has to find that file
  // itself, which the outcomes test checks by the path it reports.
  Result run(const std::string& keys, const std::vector<std::string>& args = {}) {
    return run_program("mirvocfg", dir, args, keys, {{"MIRVO_CABLE", cable}, {"MIRVO_TRACE", trace}});
  }
};

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// One run: the port at end a and the keys typed, then the settings and messages expected from
// them.
struct Outcome {
  const char* name;
  CableEnd end;
  // The third question depends on the port test. With port type 1 or 2 it asks for the cable, 0 or
  // 1; with type 0 it asks for the adapter, and that answer also settles the cable. So "y1Ny"
  // means go on, LPT1, no adapter, update, and gives TWINBOX = No with CableType = 0. In "y1\n\ny"
  // the first line end goes with the 1 and the second accepts the adapter.
  const char* keys;
  int port_type;
  const char* twinbox;
  int cable_type;
  bool ecp_message;
  const char* type_text;  // the summary's port type
};

TEST(Mirvocfg, OutcomesOfPortTestAdapterAndCable) {
  const Outcome cases[] = {
      {"bidirectional, MIRVO cable", port_end(1), "y11y", 1, "No", 1, false, "bidirectional/EPP"},
      {"bidirectional, LapLink cable", port_end(1), "Y10Y", 1, "No", 0, false, "bidirectional/EPP"},
      {"direction bit already set", port_end(1, 0xFF, 0, 0x24), "y11y", 1, "No", 1, false, "bidirectional/EPP"},
      {"ECP port switched to EPP", port_end(2, 0x15), "y11y", 2, "No", 1, false, "ECP switched to EPP"},
      // A line end right after a key belongs to it: only a second one
      // answers the next question (with its default).
      {"unidirectional, adapter by Enter", port_end(0), "y1\n\ny", 0, "Yes", 1, false,
       "unidirectional/ECP unable to switch to EPP"},
      {"each answer with Enter", port_end(1), "y\n1\n1\ny\n", 1, "No", 1, false, "bidirectional/EPP"},
      {"each answer with CR LF", port_end(1), "y\r\n1\r\n0\r\ny\r\n", 1, "No", 0, false, "bidirectional/EPP"},
      {"each answer with CR, adapter by Enter", port_end(0), "y\r1\r\ry\r", 0, "Yes", 1, false,
       "unidirectional/ECP unable to switch to EPP"},
      {"unidirectional, no adapter", port_end(0), "y1Ny", 0, "No", 0, false,
       "unidirectional/ECP unable to switch to EPP"},
      // The adapter holds the lines, so even EPP mode reads back: an ECP
      // port that cannot be switched.
      {"ECP port that stays unidirectional", port_end(2, 0x15, 1), "y1yy", 0, "Yes", 1, true,
       "unidirectional/ECP unable to switch to EPP"},
  };
  for (const Outcome& c : cases) {
    SCOPED_TRACE(c.name);
    // A new bench for each case, so neither register values nor a rewritten file carry over to the
    // next one.
    Bench bench(c.end);
    write_file(bench.config, EXISTING_CONFIG);
    Result run = bench.run(c.keys);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(contains(run.out, "Reading configuration file: " + bench.config + "\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "1 ... parallel port LPT1 (base address: 278)\n")) << run.out;
    EXPECT_FALSE(contains(run.out, "LPT2"));
    // Compared with the flag rather than only looked for, so the message must also be absent from
    // the cases that do not expect it, such as the ECP port that does switch.
    EXPECT_EQ(contains(run.out, ECP_MESSAGE), c.ecp_message) << run.out;
    EXPECT_TRUE(contains(run.out, std::string("Parallel port type: ") + c.type_text + "\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "\nUpdating MIRVO configuration file...Done.\n")) << run.out;
    // Without an adapter a unidirectional port is left with the LapLink cable. Only the
    // "unidirectional, no adapter" case meets both conditions; in all others the advice must not
    // appear.
    EXPECT_EQ(contains(run.out, "OK, but now you have to use LapLink cable only"),
              c.port_type == 0 && std::string(c.twinbox) == "No");

    auto section = mirvo_section(bench.config);
    EXPECT_TRUE(has_line(section, "Port = 278"));
    EXPECT_TRUE(has_line(section, "PortType = " + std::to_string(c.port_type)));
    EXPECT_TRUE(has_line(section, std::string("TWINBOX = ") + c.twinbox));
    EXPECT_TRUE(has_line(section, "CableType = " + std::to_string(c.cable_type)));
    // Everything else is kept.
    EXPECT_TRUE(has_line(section, "Timeout = 33"));
    EXPECT_TRUE(has_line(section, "DirSort = S"));
    EXPECT_TRUE(has_line(section, "Autoexec = start.bat"));
    // The section holds only the [MIRVO] lines, so the leading comment and the other section are
    // looked for in the raw text.
    std::string file = read_file(bench.config);
    EXPECT_TRUE(contains(file, "# bench settings\n"));
    EXPECT_TRUE(contains(file, "[MIRVOSHELL]\nColors = Yes\n"));

    // The port is given back as found.
    CableEnd after = read_cable_end(bench.cable, END_A);
    // The case that starts at 0x24 must end at 0x24, so putting back a fixed 0x04 would fail here.
    EXPECT_EQ(after.control, c.end.control);
    EXPECT_EQ(after.ecr, c.end.ecr);
  }
}

TEST(Mirvocfg, EcpPortRegisterSequence) {
  Bench bench(port_end(2, 0x15));
  // Answering n to the last question still ends with status 0, and the port test has run by then,
  // so the trace is complete without a rewrite.
  Result run = bench.run("y11n");
  ASSERT_EQ(run.status, 0) << run.out;
  // First test in the port's own mode (all seven values read back), then in
  // EPP mode, with control and ECR written back at the end.
  EXPECT_EQ(describe(parse_accesses(read_file(bench.trace))),
            describe(parse_accesses("in 27a 4; out 27a 24;"
                                    "out 278 7f; in 278 7f; out 278 3f; in 278 3f; out 278 1f; in 278 1f;"
                                    "out 278 f; in 278 f; out 278 7; in 278 7; out 278 3; in 278 3;"
                                    "out 278 1; in 278 1; out 27a 4;"
                                    "in 67a 15; out 67a 80; out 27a 24; out 278 7f; in 278 ff; out 27a 4;"
                                    "out 67a 15")));
}

TEST(Mirvocfg, WrongAnswersEndWithStatusOneAndLeaveTheFile) {
  struct Wrong {
    const char* keys;
    const char* message;
  };
  // "y2" and "y4" fail differently: 2 is a possible port number that this machine lacks, while 4
  // is not a port number at all. "y" and "y1" run out of input at the port and cable questions,
  // which counts as a wrong answer there.
  const Wrong cases[] = {
      {"n", "\n\nSo disconnect it and rerun mirvocfg.\n"},
      {"N", "\n\nSo disconnect it and rerun mirvocfg.\n"},
      {"y4", "\nWrong parallel port number.\n"},
      {"ya", "\nWrong parallel port number.\n"},
      {"y", "\nWrong parallel port number.\n"},  // no key at all
      {"y\n\n", "\nWrong parallel port number.\n"},  // Enter alone, after the one of "y"
      {"y2", "\nNo such parallel port on this machine.\n"},
      {"y12", "\nWrong parallel cable type.\n"},
      {"y1", "\nWrong parallel cable type.\n"},
  };
  for (const Wrong& c : cases) {
    SCOPED_TRACE(c.keys);
    Bench bench(port_end(1));
    write_file(bench.config, EXISTING_CONFIG);
    Result run = bench.run(c.keys);
    EXPECT_EQ(run.status, 1);
    // The message must be the last output, which shows that no further question was asked after
    // the wrong answer.
    EXPECT_TRUE(run.out.ends_with(c.message)) << run.out;
    EXPECT_FALSE(contains(run.out, "Updating"));
    EXPECT_EQ(read_file(bench.config), EXISTING_CONFIG);
  }
}

// Without MIRVO_CABLE mirvocfg tests the real port or nothing.
TEST(Mirvocfg, NoUsablePortEndsWithStatusOneTouchingNothing) {
  struct Machine {
    const char* what;
    bool listed;  // the system lists a port at 378, whose device is missing
    bool usb;     // a USB printer adapter is plugged in
  };
  for (const Machine m : {Machine{"no port", false, false}, Machine{"port without device", true, false},
                          Machine{"a USB printer adapter only", false, true}}) {
    SCOPED_TRACE(m.what);
    FakeSystem sys;
    // The driver lists addresses in decimal: 888 is 0x378, the base, and 1912 is 0x778, the base +
    // 0x400.
    if (m.listed) sys.add_port(0, "888\t1912\n");
    if (m.usb) sys.add_usb_printer(0);
    sys.use();
    ScratchDir scratch;
    const std::string program = scratch / "mirvocfg";
    write_file(scratch / "mirvo.cfg", EXISTING_CONFIG);
    // configure() is called in a child of this process instead of starting the program, so the
    // paths set by sys.use() hold for it. The keys would answer a whole dialogue; the run must
    // stop before using them up.
    Result run = run_in_child(scratch.path(), "y1y1y", {}, [&] {
      char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
      return configure(1, argv);
    });
    EXPECT_EQ(run.status, 1);
    // A listed port gets as far as being chosen and fails only when it is opened. With no usable
    // port the dialogue ends before it asks for a number.
    const std::string end =
        m.listed ? "1 ... parallel port LPT1 (base address: 378)\n\nEnter the number of parallel port you will use "
                   "for MIRVO: 1\nThe parallel port at 378 cannot be used: " +
                       sys.paths.devices + "/parport0 is missing (load the ppdev module: modprobe ppdev).\n"
                 : "This machine is equipped with:\n\n" + no_parallel_port_message() + "\n";
    EXPECT_TRUE(run.out.ends_with(end)) << run.out;
    EXPECT_EQ(contains(run.out, "This machine is equipped with:\n\n" + sys.paths.usb +
                                    "/lp0 is a USB printer adapter and cannot be used: it speaks only the printer "
                                    "protocol"),
              m.usb)
        << run.out;
    EXPECT_FALSE(contains(run.out, "Testing")) << run.out;
    EXPECT_EQ(read_file(scratch / "mirvo.cfg"), EXISTING_CONFIG);
    struct stat st;
    // stat() failing means that the path does not exist.
    EXPECT_NE(stat((sys.root + "/run/mirvo").c_str(), &st), 0) << "no default cable made";
  }
}

// On a terminal, as a person types: every key answer followed by Return.
// Each Return belongs to its key; none is taken as the next answer.
TEST(Mirvocfg, OnATerminalReturnAfterAKeyBelongsToIt) {
  Bench bench(port_end(1));
  write_file(bench.config, EXISTING_CONFIG);
  ASSERT_TRUE(place_program("mirvocfg", bench.dir));
  Terminal terminal;
  ASSERT_TRUE(terminal.ok());
  Process p = spawn_in_session({bench.dir + "/mirvocfg"}, bench.dir,
                               {{"MIRVO_CABLE", bench.cable}, {"MIRVODIR", ""}, {"MIRVO_CABLE_END", ""}},
                               terminal.name(), bench.dir + "/term.out", &terminal);
  // Each question appears twice, once for the key and once for the Return that follows it. The
  // final y has no Return, because that key alone completes the dialogue.
  const std::pair<const char*, char> answers[] = {
      {"(Y/n): ", 'y'}, {"(Y/n): ", '\r'}, {"for MIRVO: ", '1'}, {"for MIRVO: ", '\r'},
      {"(0/1): ", '1'}, {"(0/1): ", '\r'}, {"(y/N): ", 'y'},
  };
  for (const auto& [question, key] : answers) EXPECT_TRUE(terminal.answer(p, question, 1, key)) << question;
  EXPECT_EQ(wait_for(p, 60), 0) << p.output();
  EXPECT_TRUE(contains(p.output(), "\nUpdating MIRVO configuration file...Done.\n")) << p.output();
  auto section = mirvo_section(bench.config);
  EXPECT_TRUE(has_line(section, "Port = 278"));
  EXPECT_TRUE(has_line(section, "CableType = 1"));
}

TEST(Mirvocfg, OnlyYesUpdatesTheFile) {
  // In "y11\n" the line end belongs to the second 1, so the update question meets the end of input
  // just as with "y11". Both count as the default, no, and unlike a missing port or cable answer
  // this ends with status 0.
  for (const char* keys : {"y11\n", "y11", "y11n"}) {
    SCOPED_TRACE(keys);
    Bench bench(port_end(1));
    write_file(bench.config, EXISTING_CONFIG);
    Result run = bench.run(keys);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.ends_with("\nConfiguration file unchanged. Bye!\n")) << run.out;
    EXPECT_EQ(read_file(bench.config), EXISTING_CONFIG);
  }
}

TEST(Mirvocfg, ArgumentNamingAMissingFileCreatesItFromTheDefaults) {
  Bench bench(port_end(0));
  Result run = bench.run("y1nY", {"new.cfg"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(contains(run.out, "Configuration file not found.\nIt will be created at: new.cfg\n")) << run.out;
  EXPECT_TRUE(contains(run.out, "\nUpdate new.cfg with these settings? (y/N): ")) << run.out;
  EXPECT_FALSE(path_exists(bench.config));
  // The whole list is compared, so order matters too, as does the blank after "Autoexec =". The
  // first four values come from the dialogue: a type 0 port with the adapter refused gives
  // CableType 0.
  EXPECT_EQ(mirvo_section(bench.dir + "/new.cfg"),
            (std::vector<std::string>{"[MIRVO]", "Port = 278", "TWINBOX = No", "PortType = 0", "CableType = 0",
                                      "FastRoutines = Yes", "ProcessSubDir = Yes", "CaseSensitive = Yes",
                                      "Overwritting = No", "KeepTimeStamp = Yes", "HashMark = Yes",
                                      "QuitAfterDrop = Yes", "CRC = No", "BlockSize = 50", "DirectoryLines = 200",
                                      "FileBuffers = 1", "Timeout = 10", "DirSort = N", "Autoexec = ", "Shell = Yes"}));
}

TEST(Mirvocfg, FailedRewriteIsReported) {
  Bench bench(port_end(1));
  Result run = bench.run("y11y", {"no/such/folder/mirvo.cfg"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.out, "\nUpdating MIRVO configuration file...\nFailed!")) << run.out;
  EXPECT_FALSE(contains(run.out, "Done."));
  // The missing parent folders must not be created on the way to the failure.
  EXPECT_FALSE(path_exists(bench.dir + "/no"));
}

// The advice before the test is for the system it runs on: stop what uses
// the port, and how to find it; nothing about rebooting into DOS.
TEST(Mirvocfg, AdviceBeforeTheTestIsForThisSystem) {
  Bench bench(port_end(1));
  Result run = bench.run("n");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_TRUE(contains(run.out, "also stop the other programs that use the port\n")) << run.out;
  EXPECT_TRUE(contains(run.out, "lsof /dev/parport0 lists them")) << run.out;
  for (const char* dos_only : {"DOS", "reboot", "resident"}) EXPECT_FALSE(contains(run.out, dos_only)) << run.out;
}

// -h/--help, --version and bad options, before the screen is touched.
TEST(CommandLine, HelpVersionAndBadOptions) { check_common_options("mirvocfg", ""); }

}  // namespace
}  // namespace mirvo::testing
