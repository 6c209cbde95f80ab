// What MirvoShell's screen says where it could mislead: a selection of a
// listing that may be cut, a copy into a panel that shows the drive list,
// a long delete, boxes on a small screen, and the boxes shown while a copy
// runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/pace.h"
#include "../support/shell_session.h"

namespace mirvo::testing {
namespace {

constexpr int ROWS = 25, HALF = 40, WIDTH = 38;

std::string dump(ShellSession& s) { return "\n" + s.screen().text(); }

// The footer of panel `side` (0 client, 1 server) on an 80x25 screen.
std::string footer(ShellSession& s, int side) {
  std::vector<Cell> cells = s.screen().cells()[ROWS - 3];
  return Screen::span(cells, side * HALF + 1, WIDTH);
}

bool wait_footer(ShellSession& s, int side, const std::string& start) {
  return wait_until([&] { return footer(s, side).rfind(start, 0) == 0; }, 20);
}

// The totals of a whole listing of `files` files of a byte each.
const std::string whole(int files) { return "1 kB in " + std::to_string(files) + " files, "; }

int files_in(const std::string& dir) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) n += entry.is_regular_file() ? 1 : 0;
  return n;
}

void make_files(const std::string& dir, int count) {
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d", i);
    write_file(dir + "/" + name, "x");
  }
}

// "+" in a folder bigger than DirectoryLines keeps the warning in the
// footer, and F5 says that only the listed entries go before any goes:
// Cancel sends nothing, OK sends the 200.
TEST(CutListing, TheSelectionKeepsTheWarningAndF5AsksFirst) {
  ShellSession s;
  make_files(s.client_dir(), 250);
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(wait_footer(s, 0, "200 files, maybe cut: DirectoryLines")) << dump(s);
  s.screen().keys({"+"});
  ASSERT_TRUE(wait_footer(s, 0, "1k 200 sel., maybe cut: DirectoryLines")) << dump(s);
  s.screen().keys({"F5"});
  ASSERT_TRUE(s.screen().wait_for_text("Only the 200 listed entries are copied; the listing may")) << dump(s);
  EXPECT_TRUE(s.screen().wait_for_text("be cut at DirectoryLines.")) << dump(s);
  s.screen().keys({"c"});
  ASSERT_TRUE(wait_until([&] { return !contains(s.screen().text(), "Only the"); }, 20)) << dump(s);
  EXPECT_EQ(files_in(s.server_dir()), 0);
  EXPECT_TRUE(wait_footer(s, 0, "1k 200 sel., maybe cut: DirectoryLines")) << dump(s);
  s.screen().keys({"F5"});
  ASSERT_TRUE(s.screen().wait_for_text("Only the 200 listed entries are copied")) << dump(s);
  s.screen().keys({"Enter"});
  EXPECT_TRUE(wait_until([&] { return files_in(s.server_dir()) == 200; }, 60)) << files_in(s.server_dir());
  s.screen().keys({"F10"});
  EXPECT_EQ(s.client_exit(), 0);
}

// DirectoryLines is set in the F9 options: a larger value shows the whole
// folder on both sides, a smaller one cuts again, and a value out of range
// is refused and changes nothing.
TEST(CutListing, DirectoryLinesIsSetFromTheMenu) {
  ShellSession s;
  make_files(s.client_dir(), 250);
  make_files(s.server_dir(), 250);
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(wait_footer(s, 1, "200 files, maybe cut: DirectoryLines")) << dump(s);
  // F9, Set options, then down past the separator to DirectoryLines.
  auto set_lines = [&](const std::string& value) {
    s.screen().keys({"F9"});
    ASSERT_TRUE(s.screen().wait_for_text("Set options")) << dump(s);
    s.screen().keys({"Down", "Down", "Enter"});
    ASSERT_TRUE(s.screen().wait_for_text("DirectoryLines")) << dump(s);
    s.screen().keys({"Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(s.screen().wait_for_text("Entries a listing holds at most (1 to 32767)")) << dump(s);
    s.screen().keys({"C-y"});
    s.screen().type(value);
    s.screen().keys({"Enter"});
  };
  set_lines("300");
  EXPECT_TRUE(wait_footer(s, 0, whole(250))) << dump(s);
  EXPECT_TRUE(wait_footer(s, 1, whole(250))) << dump(s);
  set_lines("0");
  EXPECT_TRUE(s.screen().wait_for_text("DirectoryLines must be a number from 1 to 32767.")) << dump(s);
  s.screen().keys({"Enter"});
  EXPECT_TRUE(wait_footer(s, 1, whole(250))) << dump(s);
  set_lines("100");
  EXPECT_TRUE(wait_footer(s, 0, "100 files, maybe cut: DirectoryLines")) << dump(s);
  EXPECT_TRUE(wait_footer(s, 1, "100 files, maybe cut: DirectoryLines")) << dump(s);
  s.screen().keys({"F10"});
  EXPECT_EQ(s.client_exit(), 0);
}

// A copy or move into a panel that shows the drive list would land in a
// folder no panel shows: it is refused, both ways, and nothing crosses.
TEST(DriveListTarget, CopyAndMoveIntoItAreRefused) {
  struct {
    int from;
    const char* key;
  } cases[] = {{0, "F5"}, {1, "F6"}};
  for (const auto& c : cases) {
    ShellSession s;
    write_file(s.client_dir() + "/here.txt", "here");
    write_file(s.server_dir() + "/there.txt", "there");
    ASSERT_TRUE(s.start());
    // The other panel shows the drive list; the cursor goes to the file.
    if (c.from == 0) s.screen().keys({"Tab"});
    s.screen().keys({"/"});
    ASSERT_TRUE(wait_until([&] { return contains(footer(s, 1 - c.from), "drive"); }, 20)) << dump(s);
    s.screen().keys({"Tab", "Down", c.key});
    EXPECT_TRUE(s.screen().wait_for_text("Choose a folder on the other side first")) << c.key << dump(s);
    s.screen().keys({"Enter"});
    EXPECT_TRUE(wait_until([&] { return !contains(s.screen().text(), "Choose a folder"); }, 20)) << dump(s);
    EXPECT_EQ(read_file(s.client_dir() + "/here.txt"), "here");
    EXPECT_EQ(read_file(s.server_dir() + "/there.txt"), "there");
    EXPECT_FALSE(path_exists(s.server_dir() + "/here.txt"));
    EXPECT_FALSE(path_exists(s.client_dir() + "/there.txt"));
    s.screen().keys({"F10"});
    EXPECT_EQ(s.client_exit(), 0);
  }
}

}  // namespace
}  // namespace mirvo::testing
