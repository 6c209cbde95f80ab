// Transfer progress display: the console texts in both modes, the rate, the
// percentage, and the hand-over to another front end (MirvoShell's window).
#include "protocol/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/global.h"
#include "link/buffers.h"
#include "link/front_end.h"
#include "link/state.h"

namespace mirvo {
namespace {

struct Display {
  int hash;
  int sending;
  uint32_t size;
  std::vector<uint32_t> updates;
  uint32_t time;
  const char* expected;
};

void reset_display() {
  reset_settings();
  install_front_end(nullptr);
}

std::string console_of(const Display& run) {
  reset_display();
  buffer_len = 51200;
  hash_mark = run.hash;
  ::testing::internal::CaptureStdout();
  open_copyinfo(run.sending, "dir/file.bin", run.size);
  for (uint32_t pos : run.updates) update_copyinfo(pos);
  if (run.size > 0) close_copyinfo(run.time);
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

TEST(Progress, ConsoleTexts) {
  const Display runs[] = {
      // Percentages overwrite the last three of four spaces; 100% takes the
      // fourth, which the close's four backspaces take back.
      {0, 1, 120000, {51200, 102400, 120000}, 10,
       "Sending dir/file.bin    \b\b\b42%\b\b\b85%\b\b\b100%\b\b\b\b OK (1092000 cps)\n"},
      {1, 1, 120000, {51200, 102400, 120000}, 10,
       "Sending dir/file.bin (3 blocks) ...\nSent 120000 bytes OK (1092000 cps)\n"},
      {1, 0, 102400, {51200, 102400}, 1,
       "Receiving dir/file.bin (2 blocks) ..\nReceived 102400 bytes OK (9318400 cps)\n"},
      {0, 0, 100, {7, 100}, 1, "Receiving dir/file.bin    \b\b\b07%\b\b\b100%\b\b\b\b OK (9100 cps)\n"},
      // Division before multiplication: 1000 / 3 = 333, times 91.
      {0, 1, 1000, {1000}, 3, "Sending dir/file.bin    \b\b\b100%\b\b\b\b OK (30303 cps)\n"},
      // Less than one clock unit counts as one.
      {0, 1, 10, {10}, 0, "Sending dir/file.bin    \b\b\b100%\b\b\b\b OK (910 cps)\n"},
      // pos * 100 is far past 32 bits here.
      {0, 0, 4000000000u, {3000000000u, 4000000000u}, 91000,
       "Receiving dir/file.bin    \b\b\b75%\b\b\b100%\b\b\b\b OK (3999996 cps)\n"},
      // Ended early: no OK and no rate, in either mode, whatever a message
      // left on the line.
      {1, 0, 120000, {51200}, 10,
       "Receiving dir/file.bin (3 blocks) .\nReceived 51200 of 120000 bytes - incomplete, removed\n"},
      {0, 0, 120000, {51200}, 10,
       "Receiving dir/file.bin    \b\b\b42%\nReceived 51200 of 120000 bytes - incomplete, removed\n"},
      {1, 1, 51209, {}, 1, "Sending dir/file.bin (2 blocks) \nSent 0 of 51209 bytes - incomplete\n"},
      {0, 1, 0, {}, 0, "Sending empty file dir/file.bin\n"},
      {1, 0, 0, {}, 0, "Receiving empty file dir/file.bin\n"},
  };
  for (const Display& run : runs) EXPECT_EQ(console_of(run), run.expected) << run.size;
}

// A break that came during a block: the line ends without another step,
// for the terminal may have echoed "^C" over the last percentage's place.
TEST(Progress, APendingBreakPrintsNoFurtherStep) {
  for (int hash : {0, 1}) {
    reset_display();
    buffer_len = 51200;
    hash_mark = hash;
    ::testing::internal::CaptureStdout();
    open_copyinfo(1, "dir/file.bin", 160000);
    update_copyinfo(51200);
    INT_flag = 1;
    update_copyinfo(102400);
    INT_flag = 0;
    close_copyinfo(10);
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              hash ? "Sending dir/file.bin (4 blocks) .\nSent 102400 of 160000 bytes - incomplete\n"
                   : "Sending dir/file.bin    \b\b\b32%\nSent 102400 of 160000 bytes - incomplete\n");
  }
}

std::vector<std::string> shell_calls;

TEST(Progress, AnInstalledFrontEndTakesOverTheConsole) {
  reset_display();
  shell = 1;
  FrontEnd window = console_front_end;
  window.file_started = [](int sending, const char* path, uint32_t size) {
    shell_calls.push_back("open " + std::to_string(sending) + " " + std::string(path) + " " + std::to_string(size));
  };
  window.file_progress = [](uint32_t pos, uint32_t size) {
    shell_calls.push_back("update " + std::to_string(pos) + " of " + std::to_string(size));
  };
  window.file_finished = [](int sending, uint32_t pos, uint32_t size, uint32_t time) {
    shell_calls.push_back("close " + std::to_string(sending) + " " + std::to_string(pos) + " of " +
                          std::to_string(size) + " in " + std::to_string(time));
  };
  install_front_end(&window);

  ::testing::internal::CaptureStdout();
  open_sendinfo("a.txt", 0);  // an empty file opens no window
  open_recvinfo("b.txt", 70000);
  update_copyinfo(51200);
  update_copyinfo(70000);
  close_copyinfo(5);
  std::fflush(stdout);
  install_front_end(nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // The empty file is told too: the shell counts it, and opens no window.
  EXPECT_EQ(shell_calls, (std::vector<std::string>{"open 1 a.txt 0", "open 0 b.txt 70000", "update 51200 of 70000",
                                                   "update 70000 of 70000", "close 0 70000 of 70000 in 5"}));
  EXPECT_EQ(copyinfo_sending, 0);
  EXPECT_EQ(copyinfo_pos, 70000u);
}

TEST(Progress, ShellSettingAloneKeepsTheConsole) {
  reset_display();
  shell = 1;  // the shell's screen has not been set up
  ::testing::internal::CaptureStdout();
  open_sendinfo("a.txt", 0);
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Sending empty file a.txt\n");
}

}  // namespace
}  // namespace mirvo
