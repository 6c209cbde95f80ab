// watch_screen_test.cpp — "Send as you save" from the F9 menu, under a
// person's keys, against a real server: the box counts what was sent from
// the client panel's folder into the server panel's, until Escape.
#include <gtest/gtest.h>

#include <string>

#include "../support/shell_session.h"

namespace mirvo::testing {
namespace {

TEST(WatchScreen, SendsWhatIsSavedUntilEscape) {
  ShellSession s({.settings = "ProcessSubDir = Yes\n"});
  ASSERT_TRUE(s.start()) << s.screen().text();
  Screen& screen = s.screen();
  screen.keys({"F9"});
  ASSERT_TRUE(screen.wait_for_text("Send as you save")) << screen.text();
  screen.keys({"Up", "Up", "Up", "Enter"});
  ASSERT_TRUE(screen.wait_for_text("Sent 0 files (Esc stops)")) << screen.text();
  EXPECT_TRUE(screen.wait_for_text("Watching " + real_path(s.client_dir()))) << screen.text();
  write_file(s.client_dir() + "/saved.txt", "saved here");
  EXPECT_TRUE(screen.wait_for_text("Sent 1 file (Esc stops)", 30)) << screen.text();
  EXPECT_EQ(read_file(s.server_dir() + "/saved.txt"), "saved here");
  write_file(s.client_dir() + "/second.txt", "two");
  EXPECT_TRUE(screen.wait_for_text("Sent 2 files (Esc stops)", 30)) << screen.text();
  screen.keys({"Escape"});
  EXPECT_TRUE(wait_until([&] { return !contains(screen.text(), "Esc stops"); }, 20)) << screen.text();
  // The session goes on: the server's panel, read again, shows what came.
  EXPECT_TRUE(screen.wait_for_text("second.txt")) << screen.text();
}

}  // namespace
}  // namespace mirvo::testing
