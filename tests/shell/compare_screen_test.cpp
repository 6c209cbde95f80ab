// compare_screen_test.cpp — "Compare panels" under a person's keys, on a
// real terminal against a real server: two folders that differ in three
// files, compared by the "=" key and by the menu; F5 then copies exactly
// the selection, after which only the other side's file still differs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/shell_session.h"

namespace mirvo::testing {
namespace {

constexpr int LEFT = 0, RIGHT = 1;
constexpr int FIRST_ROW = 4, LAST_ROW = 20, FOOTER_ROW = 22;  // an 80 x 25 terminal
constexpr time_t OLD = 946782245;                             // 2000-01-02 03:04:05 UTC
constexpr time_t NEW = OLD + 3600;

void make(const std::string& path, const std::string& content, time_t mtime) {
  write_file(path, content);
  struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

int name_column(int side) { return side == LEFT ? 2 : 42; }

// The mark beside `name` in the panel of `side` ("*" selected, " " not;
// empty when the panel does not show it).
std::string mark_of(Screen& screen, int side, const std::string& name) {
  auto cells = screen.cells();
  for (int row = FIRST_ROW; row <= LAST_ROW && row < static_cast<int>(cells.size()); ++row)
    if (Screen::span(cells[row], name_column(side), static_cast<int>(name.size()) + 1) == name + " ")
      return Screen::span(cells[row], name_column(side) - 1, 1);
  return "";
}

std::string footer(Screen& screen, int side) {
  auto cells = screen.cells();
  return FOOTER_ROW < static_cast<int>(cells.size()) ? Screen::span(cells[FOOTER_ROW], side * 40 + 1, 38) : "";
}

// Waits until each panel marks exactly `selected` among `names` and its
// footer starts with `foot`.
bool wait_selection(Screen& screen, int side, const std::vector<std::string>& names,
                    const std::vector<std::string>& selected, const std::string& foot) {
  return wait_until(
      [&] {
        for (const std::string& name : names) {
          bool want = std::find(selected.begin(), selected.end(), name) != selected.end();
          std::string mark = mark_of(screen, side, name);
          // A folder shows "<" unselected, "#" selected.
          if (mark.empty() || (mark == "*" || mark == "#") != want) return false;
        }
        return footer(screen, side).rfind(foot, 0) == 0;
      },
      10);
}

// Here: same.txt, here.txt (missing there), newer.txt (newer here), old.txt
// (older here) and a folder only here. There: same.txt, newer.txt,
// old.txt and there.txt (missing here).
class Compare : public ::testing::Test {
 protected:
  Compare()
      : s_({.settings = "Overwritting = Yes\nKeepTimeStamp = Yes\n", .shell_settings = "UseMarks = Yes\n"}) {
    make(s_.client_dir() + "/same.txt", "same", OLD);
    make(s_.server_dir() + "/same.txt", "same", OLD);
    make(s_.client_dir() + "/here.txt", "only here", OLD);
    make(s_.client_dir() + "/newer.txt", "newer here", NEW);
    make(s_.server_dir() + "/newer.txt", "old", OLD);
    make(s_.client_dir() + "/old.txt", "old", OLD);
    make(s_.server_dir() + "/old.txt", "newer there", NEW);
    make(s_.server_dir() + "/there.txt", "only there", OLD);
    mkdir((s_.client_dir() + "/folder").c_str(), 0755);
  }
  ShellSession s_;
  const std::vector<std::string> left_names = {"same.txt", "here.txt", "newer.txt", "old.txt", "folder"};
  const std::vector<std::string> right_names = {"same.txt", "newer.txt", "old.txt", "there.txt"};
};

TEST_F(Compare, EqualsKeySelectsTheDifferenceAndF5CopiesExactlyIt) {
  ASSERT_TRUE(s_.start()) << s_.screen().text();
  Screen& screen = s_.screen();
  screen.type("=");
  EXPECT_TRUE(wait_selection(screen, LEFT, left_names, {"here.txt", "newer.txt"}, "     1 kB in    2 selected files"))
      << screen.text();
  EXPECT_TRUE(wait_selection(screen, RIGHT, right_names, {"old.txt", "there.txt"}, "     1 kB in    2 selected files"))
      << screen.text();

  // F5 from the client's panel copies its two files, nothing more.
  screen.keys({"F5"});
  ASSERT_TRUE(wait_until([&] { return read_file(s_.server_dir() + "/newer.txt") == "newer here"; }, 20))
      << screen.text();
  EXPECT_TRUE(wait_until([&] { return read_file(s_.server_dir() + "/here.txt") == "only here"; }, 20));
  EXPECT_EQ(read_file(s_.server_dir() + "/old.txt"), "newer there");
  EXPECT_FALSE(path_exists(s_.server_dir() + "/folder"));

  // Compared again: the client's side holds nothing newer; the server's
  // two files are still the difference.
  ASSERT_TRUE(wait_until([&] { return !mark_of(screen, RIGHT, "here.txt").empty(); }, 10)) << screen.text();
  screen.type("=");
  EXPECT_TRUE(wait_selection(screen, LEFT, left_names, {}, "")) << screen.text();
  EXPECT_FALSE(contains(footer(screen, LEFT), "selected")) << footer(screen, LEFT);
  EXPECT_TRUE(wait_selection(screen, RIGHT, {"same.txt", "here.txt", "newer.txt", "old.txt", "there.txt"},
                             {"old.txt", "there.txt"}, "     1 kB in    2 selected files"))
      << screen.text();
}

TEST_F(Compare, MenuItemReplacesAnEarlierSelection) {
  ASSERT_TRUE(s_.start()) << s_.screen().text();
  Screen& screen = s_.screen();
  screen.type("+");  // everything selected first
  screen.keys({"Enter"});
  ASSERT_TRUE(wait_selection(screen, LEFT, {"same.txt", "here.txt"}, {"same.txt", "here.txt"}, "")) << screen.text();
  screen.keys({"F9"});
  ASSERT_TRUE(screen.wait_for_text("Compare panels")) << screen.text();
  screen.keys({"Up", "Up", "Up", "Up", "Enter"});
  EXPECT_TRUE(wait_selection(screen, LEFT, left_names, {"here.txt", "newer.txt"}, "     1 kB in    2 selected files"))
      << screen.text();
  EXPECT_TRUE(wait_selection(screen, RIGHT, right_names, {"old.txt", "there.txt"}, "     1 kB in    2 selected files"))
      << screen.text();
}

// A copy into the server's panel reads it again: its mark whose file the
// copy replaced goes, the one whose file and counterpart stand as they
// were compared stays.
TEST_F(Compare, ACopyIntoAPanelKeepsTheMarksThatStillHold) {
  ASSERT_TRUE(s_.start()) << s_.screen().text();
  Screen& screen = s_.screen();
  screen.type("=");
  ASSERT_TRUE(wait_selection(screen, RIGHT, right_names, {"old.txt", "there.txt"}, "     1 kB in    2 selected files"))
      << screen.text();
  // old.txt too, by hand: .., folder, here.txt, newer.txt, old.txt.
  screen.keys({"Home", "Down", "Down", "Down", "Down", "IC"});
  ASSERT_TRUE(wait_selection(screen, LEFT, left_names, {"here.txt", "newer.txt", "old.txt"}, "")) << screen.text();
  screen.keys({"F5"});
  ASSERT_TRUE(wait_until([&] { return read_file(s_.server_dir() + "/old.txt") == "old"; }, 20)) << screen.text();
  EXPECT_TRUE(wait_selection(screen, RIGHT, {"same.txt", "here.txt", "newer.txt", "old.txt", "there.txt"},
                             {"there.txt"}, "     1 kB in    1 selected file"))
      << screen.text();
}

// Reading a panel again (Ctrl-R) drops the marks whose own file changed,
// and those of the other panel whose counterpart changed or came; the
// rest hold.
TEST_F(Compare, ReadingAgainDropsTheMarksWhoseFilesChanged) {
  ASSERT_TRUE(s_.start()) << s_.screen().text();
  Screen& screen = s_.screen();
  screen.type("=");
  ASSERT_TRUE(wait_selection(screen, RIGHT, right_names, {"old.txt", "there.txt"}, "     1 kB in    2 selected files"))
      << screen.text();
  make(s_.server_dir() + "/old.txt", "newer there, and longer", NEW);
  screen.keys({"Tab", "C-r"});
  EXPECT_TRUE(wait_selection(screen, RIGHT, right_names, {"there.txt"}, "     1 kB in    1 selected file"))
      << screen.text();
  EXPECT_TRUE(wait_selection(screen, LEFT, left_names, {"here.txt", "newer.txt"}, "     1 kB in    2 selected files"))
      << screen.text();

  make(s_.client_dir() + "/there.txt", "came here", OLD);
  screen.keys({"Tab", "C-r"});
  ASSERT_TRUE(wait_until([&] { return !mark_of(screen, LEFT, "there.txt").empty(); }, 10)) << screen.text();
  EXPECT_TRUE(wait_selection(screen, LEFT, left_names, {"here.txt", "newer.txt"}, "     1 kB in    2 selected files"))
      << screen.text();
  EXPECT_TRUE(wait_selection(screen, RIGHT, right_names, {}, "")) << screen.text();
  EXPECT_FALSE(contains(footer(screen, RIGHT), "selected")) << footer(screen, RIGHT);
}

}  // namespace
}  // namespace mirvo::testing
