// The real port's discovery and the fall back to the default cable, on a
// fake tree standing in for the system's list of ports and its devices.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "config/global.h"
#include "link/port.h"
#include "link/ppdev.h"
#include "link/vcable.h"

#include "../support/fake_parport.h"
#include "../support/process.h"

namespace mirvo {
namespace {

using mirvo::testing::FakeSystem;
using mirvo::testing::contains;

// Ports are taken in numeric order, where text order would put 10 before 2. The return value
// counts the ports that have an address, here 0, 2, 10 and 11, so it can exceed the three slots of
// the arrays.
TEST(Parports, ListsTheFirstThreeByNumber) {
  FakeSystem sys;
  // The fields are decimal, base and then high base, and the ECR sits at high base plus 2: 53248
  // is 0xD000, and 53256 is 0xD008, which gives 0xD00A. For 888 and 1912 that is 0x378 and 0x77A.
  sys.add_port(10, "53248\t53256\n");  // a card with its ECR elsewhere
  sys.add_port(2, "632\t1656\n");
  sys.add_port(0, "888\t1912\n");
  // A port without an address takes no slot and is not counted, so number 2 moves up into the
  // second slot.
  sys.add_port(1, "none\n");
  sys.add_port(11, "956\t1980\n");
  // A folder whose name is not a number must be passed over.
  mkdir((sys.paths.ports + "/default").c_str(), 0755);
  uint16_t table[3], ecr[3];
  int numbers[3];
  EXPECT_EQ(list_parports(sys.paths, table, numbers, ecr), 4);
  EXPECT_EQ(table[0], 0x378);
  EXPECT_EQ(table[1], 0x278);
  EXPECT_EQ(table[2], 0xD000);
  EXPECT_EQ(numbers[0], 0);
  EXPECT_EQ(numbers[1], 2);
  EXPECT_EQ(numbers[2], 10);
  EXPECT_EQ(ecr[0], 0x77A);
  EXPECT_EQ(ecr[1], 0x67A);
  EXPECT_EQ(ecr[2], 0xD00A);
}

TEST(Parports, NoListMeansNoPorts) {
  FakeSystem sys;
  // Filled with ones so that the zeros checked below must come from the call. An empty slot has
  // base 0 and number -1, since 0 is a real port number.
  uint16_t table[3] = {1, 1, 1}, ecr[3];
  int numbers[3];
  EXPECT_EQ(list_parports(sys.paths, table, numbers, ecr), 0);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[2], 0);
  EXPECT_EQ(numbers[0], -1);
}

TEST(Parports, OnlyAMachineWithoutPortsFallsBackToTheDefaultCable) {
  FakeSystem sys;
  // The path returned here is that of the default cable on the fake system, the one open_port must
  // fall back to.
  const std::string cable = sys.use();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(open_port('a'), 0);
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(said,
            "No parallel port at 378: the system lists no parallel port (if it has one, load its drivers: "
            "modprobe -a parport_pc ppdev); using the virtual cable " + cable + " instead.\n");
  struct stat st;
  ASSERT_EQ(stat((sys.root + "/run/mirvo").c_str(), &st), 0);
  // The folder is open to its owner alone; the mask drops the file type bits from st_mode.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The new cable file carries the base the program asked for, so it can be read back from the
  // file.
  EXPECT_EQ(cable_file_base(cable.c_str(), 'a'), 0x378);
  // This program holds end a of it now.
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(open_vcable(cable.c_str(), 'a'), nullptr);
  ::testing::internal::GetCapturedStdout();
  close_port();
}

// What a USB printer adapter is told as, word for word.
std::string usb_note(const std::string& device) {
  return device +
         " is a USB printer adapter and cannot be used: it speaks only the printer protocol, and mirvo must set "
         "and read the cable's lines one by one. A parallel port on the board, on a PCI or PCI Express card, or "
         "on an ExpressCard can.";
}

TEST(Parports, UsbPrintersAreListedByNumber) {
  FakeSystem sys;
  for (int n : {10, 2, 0}) sys.add_usb_printer(n);
  // Names that only resemble a printer's: lpx and lp have no number and hiddev0 has another
  // prefix, so none of them may be listed.
  for (const char* other : {"lpx", "hiddev0", "lp"}) std::ofstream(sys.paths.usb + "/" + other) << "";
  EXPECT_EQ(usb_printers(sys.paths),
            (std::vector<std::string>{sys.paths.usb + "/lp0", sys.paths.usb + "/lp2", sys.paths.usb + "/lp10"}));
  FakeSystem none;
  EXPECT_TRUE(usb_printers(none.paths).empty()) << "no usb folder at all";
}

// A machine whose only "port" is a USB printer adapter: every program says
// it cannot be used and why, before what it says of the missing port; mirvo
// still falls back to the default cable.
TEST(Parports, AUsbPrinterAdapterIsToldAsUnusable) {
  // Only PortUser::link may go on with a cable; state and test get -1. The note on the adapter
  // comes first for all three, followed by a line break for link and by a space for the other two.
  for (PortUser user : {PortUser::link, PortUser::state, PortUser::test}) {
    SCOPED_TRACE(static_cast<int>(user));
    FakeSystem sys;
    const std::string device = sys.add_usb_printer(0);
    const std::string cable = sys.use();
    ::testing::internal::CaptureStdout();
    const int opened = open_port('a', user);
    const std::string said = ::testing::internal::GetCapturedStdout();
    if (user == PortUser::link) {
      EXPECT_EQ(opened, 0);
      EXPECT_EQ(said, usb_note(device) +
                          "\nNo parallel port at 378: the system lists no parallel port (if it has one, load its "
                          "drivers: modprobe -a parport_pc ppdev); using the virtual cable " + cable + " instead.\n");
    } else {
      EXPECT_EQ(opened, -1);
      EXPECT_EQ(said, usb_note(device) +
                          " This machine has no parallel port: the system lists none (if it has one, load its "
                          "drivers: modprobe -a parport_pc ppdev). To use a virtual cable instead, set MIRVO_CABLE "
                          "to its file.\n");
    }
    close_port();
  }
  // Beside a real port the adapter is nothing to speak of.
  FakeSystem sys;
  sys.add_usb_printer(0);
  // 632 is 0x278, not the 0x378 that is asked for, so the open still fails, but now the message
  // must be about the real port only.
  sys.add_port(0, "632\t1656\n");
  sys.use();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(open_port('a'), -1);
  EXPECT_FALSE(contains(::testing::internal::GetCapturedStdout(), "USB"));
}

// Both functions are given the fake system because its folders differ from run to run, and the
// expected message quotes device paths inside them.
struct Unusable {
  const char* what;
  std::function<void(FakeSystem&)> setup;
  std::function<std::string(FakeSystem&)> why;
};

// A port that exists but cannot be had is an error for every program, never
// a silent switch to a cable.
TEST(Parports, AnExistingPortThatCannotBeHadIsAnError) {
  const Unusable cases[] = {
      {"other ports", [](FakeSystem& s) { s.add_port(0, "632\t1656\n"), s.add_port(1, "956\t1980\n"); },
       [](FakeSystem&) { return "this machine's ports are at 278, 3bc (choose one with mirvocfg)"; }},
      {"no device", [](FakeSystem& s) { s.add_port(0, "888\t1912\n"); },
       [](FakeSystem& s) { return s.paths.devices + "/parport0 is missing (load the ppdev module: modprobe ppdev)"; }},
      {"not a port", [](FakeSystem& s) { s.add_port(3, "888\t1912\n"), s.add_device(3, 0666); },
       [](FakeSystem& s) {
         // This is the system's text for ENOTTY: the device opens, but it does not know the
         // driver's calls. The port is number 3 to show that it is found by address, while the
         // device name follows the system's number and not the slot in the table.
         return "cannot claim " + s.paths.devices +
                "/parport3: Inappropriate ioctl for device (is it a parallel port, and is no other "
                "program using it?)";
       }},
  };
  for (const Unusable& c : cases) {
    for (PortUser user : {PortUser::link, PortUser::state, PortUser::test}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(static_cast<int>(user)));
      FakeSystem sys;
      c.setup(sys);
      sys.use();
      ::testing::internal::CaptureStdout();
      EXPECT_EQ(open_port('a', user), -1);
      EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                "The parallel port at 378 cannot be used: " + c.why(sys) + ".\n");
      EXPECT_EQ(port_backend, nullptr);
      struct stat st;
      // Having no folder at all proves that the fallback was not even begun, which the return
      // value alone would not show.
      EXPECT_NE(stat((sys.root + "/run/mirvo").c_str(), &st), 0) << "no default cable made";
    }
  }
}

// Programs that examine the port would report on a simulated one if they fell back, so they fail
// where PortUser::link succeeds.
TEST(Parports, PortToolsNeverFallBackToTheDefaultCable) {
  for (PortUser user : {PortUser::state, PortUser::test}) {
    FakeSystem sys;
    sys.use();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(open_port('a', user), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), no_parallel_port_message() + "\n");
    EXPECT_EQ(port_backend, nullptr);
    struct stat st;
    EXPECT_NE(stat((sys.root + "/run/mirvo").c_str(), &st), 0) << "no default cable made";
  }
}

// Unused slots of the table hold 0, so a plain search for base 0 would match the second slot here
// and take it for a port.
TEST(Parports, PortZeroIsNoEmptySlotOfTheTable) {
  FakeSystem sys;
  sys.add_port(0, "888\t1912\n");
  sys.use();
  std::string why;
  // Starts as true so that the call itself has to clear it. This flag tells a machine without
  // ports from one whose ports are elsewhere, and only the former may fall back.
  bool none_listed = true;
  EXPECT_EQ(open_ppdev(sys.paths, 0, PortUser::link, &why, &none_listed), nullptr);
  EXPECT_FALSE(none_listed);
  EXPECT_EQ(why, "this machine's ports are at 378 (choose one with mirvocfg)");
}

TEST(Parports, RefusedPermissionSaysJoinTheLpGroup) {
  FakeSystem sys;
  sys.add_port(0, "888\t1912\n");
  const std::string device = sys.add_device(0, 0600);
  const std::string cable = sys.use();
  // The name is quoted in the usermod advice, so it is fixed here to make the message predictable.
  setenv("USER", "tester", 1);
  // Giving up root cannot be undone, so it happens in a child. The child compares the message
  // itself and reports through its exit status: 0 for a match, 1 for a mismatch, 2 when it could
  // not change user.
  const pid_t kid = fork();
  if (kid == 0) {
    // Root opens anything: become nobody, for whom the device is closed.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    ::testing::internal::CaptureStdout();
    const int opened = open_port('b');
    const std::string said = ::testing::internal::GetCapturedStdout();
    const std::string want = "The parallel port at 378 cannot be used: no permission to open " + device +
                             " (join the lp group: usermod -aG lp tester, then log in again).\n";
    // Standard output was captured, so the differing text goes to standard error, where it can
    // still be seen.
    if (said != want) std::fprintf(stderr, "said: %s", said.c_str());
    // _exit leaves at once; returning would let the child carry on with the parent's remaining
    // tests.
    _exit(opened == -1 && said == want ? 0 : 1);
  }
  int status = 0;
  waitpid(kid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(cable_file_base(cable.c_str(), 'b'), -1) << "no default cable made";
}

// The end is checked before the fallback is announced, so no line may claim that a cable is in use
// when the open then fails.
TEST(Parports, FallbackWithABadEndSaysOnlyThat) {
  FakeSystem sys;
  sys.use();
  setenv("MIRVO_CABLE_END", "x", 1);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(open_port('a'), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "MIRVO_CABLE_END must be a or b, not \"x\".\n");
}

TEST(Parports, TableBeforeOpeningIsWhatOpeningWouldFind) {
  FakeSystem sys;
  const std::string cable = sys.use();
  // A chosen port that the machine does not have; the table must stay empty and not repeat the
  // setting.
  print_port = 0x278;
  uint16_t table[3];
  read_bios_lpt_table(table);
  EXPECT_EQ(table[0], 0) << "no ports";
  EXPECT_EQ(table[1], 0);
  EXPECT_EQ(table[2], 0);

  uint8_t image[CABLE_SIZE];
  // The base 0x3BC differs from both ports added below, so whichever source fills the table can be
  // told from its first slot.
  format_cable(image, CableBench{1, KIND_PS2, 0, 0x3BC});
  // Writing a file does not create its folder, so the folder has to exist first.
  mkdir((sys.root + "/run/mirvo").c_str(), 0700);
  std::ofstream(cable, std::ios::binary).write(reinterpret_cast<const char*>(image), CABLE_SIZE);
  read_bios_lpt_table(table);
  EXPECT_EQ(table[0], 0) << "the default cable is no port of the machine";

  sys.add_port(0, "888\t1912\n");
  sys.add_port(1, "632\t1656\n");
  read_bios_lpt_table(table);
  EXPECT_EQ(table[0], 0x378);
  EXPECT_EQ(table[1], 0x278);
  EXPECT_EQ(table[2], 0);

  // The same file that was ignored as the default cable counts once it is named, and its single
  // base then replaces the machine's whole list.
  setenv("MIRVO_CABLE", cable.c_str(), 1);
  read_bios_lpt_table(table);
  EXPECT_EQ(table[0], 0x3BC) << "a named cable hides the real ports";
}

}  // namespace
}  // namespace mirvo
