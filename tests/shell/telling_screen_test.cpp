// What MirvoShell's screen says where it could mislead: a selection of a
// listing that may be cut, a copy into a panel that shows the drive list,
// a long delete, boxes on a small screen, and the boxes shown while a copy
// runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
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

// The client program, below the shell that the terminal runs: held, it
// stays held (tmux wakes a stopped process of its own at once); -1 when
// it cannot be found.
pid_t client_pid(ShellSession& s) {
  std::vector<pid_t> tree = process_tree(s.screen().program_pid());
  return tree.size() > 1 ? tree[1] : -1;
}

// The regular files in `dir` (0 when it is gone).
int files_in(const std::string& dir) {
  int n = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) n += entry.is_regular_file(ec) ? 1 : 0;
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
  s.screen().keys({"+", "Enter"});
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

// F8 then Yes on a big folder of this computer: the question goes at once
// and a box shows what goes and how many entries went so far, while the
// rest is still there. The client is held at each look and let on by a
// file or two between looks, so the middle lasts however fast it deletes.
TEST(LongDelete, TheQuestionGoesAndTheBoxCountsTheEntriesDeleted) {
  ShellSession s({.settings = "ProcessSubDir = Yes\n"});
  const std::string big = s.client_dir() + "/big";
  std::filesystem::create_directory(big);
  constexpr int FILES = 3000;
  make_files(big, FILES);
  ASSERT_TRUE(s.start());
  s.screen().keys({"Down", "F8"});
  ASSERT_TRUE(s.screen().wait_for_text("Delete file(s)?")) << dump(s);
  Hold client(client_pid(s));
  // Yes, then on until a file went; then past the box's draw interval and
  // on by a file and by another, so that the box was drawn after a file
  // went and before the next.
  s.screen().keys({"Enter"});
  int left = FILES;
  for (int step = 0; step < 3; ++step) {
    if (step > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_TRUE(client.run_until([&] { return files_in(big) < left; }, 60)) << dump(s);
    left = files_in(big);
  }
  // Held now: the screen says what went, and the rest is still there.
  std::smatch shown;
  std::string text;
  ASSERT_TRUE(wait_until(
      [&] {
        text = s.screen().text();
        static const std::regex count(R"((\d+) entr(y|ies) deleted so far)");
        return std::regex_search(text, shown, count) && std::stoi(shown[1]) > 0;
      },
      20))
      << dump(s);
  EXPECT_FALSE(contains(text, "Delete file(s)?")) << text;
  EXPECT_GT(left, 0);
  EXPECT_LE(std::stoi(shown[1]), FILES - left) << text;
  EXPECT_TRUE(contains(text, "Escape or Ctrl-C: stop")) << text;
  client.run_until([&] { return !path_exists(big); }, 120);
  EXPECT_FALSE(path_exists(big));
}

// A failure list longer than the screen ends with "and N more" above its
// button, which stays on the screen.
TEST(BoxesFit, ALongFailureListEndsWithHowManyMore) {
  ShellSession s({.settings = "ProcessSubDir = Yes\n"});
  const std::string t = s.client_dir() + "/t";
  std::filesystem::create_directory(t);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(mkfifo((t + "/p" + std::to_string(100 + i)).c_str(), 0644), 0);
  ASSERT_TRUE(s.start());
  s.screen().keys({"Down", "F5"});
  // The folder and the 30 FIFOs in it.
  ASSERT_TRUE(s.screen().wait_for_text("30 of 31 not copied:", 30)) << dump(s);
  // 21 rows for the text on 25: 20 of its 31 lines, then the count of the rest.
  EXPECT_TRUE(s.screen().wait_for_text("and 11 more")) << dump(s);
  EXPECT_TRUE(s.screen().wait_for_text("[ OK ]")) << dump(s);
  s.screen().keys({"Enter"});
  EXPECT_TRUE(wait_until([&] { return !contains(s.screen().text(), "not copied"); }, 20)) << dump(s);
  s.screen().keys({"F10"});
  EXPECT_EQ(s.client_exit(), 0);
}

// On the smallest screens the shell takes, the overwrite question shows
// whole, its buttons on one row, and its Yes overwrites.
TEST(BoxesFit, TheOverwriteQuestionKeepsItsButtonsOnSmallScreens) {
  struct {
    int columns, rows;
  } sizes[] = {{45, 11}, {40, 10}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    ShellSession s({.columns = size.columns, .rows = size.rows});
    write_file(s.client_dir() + "/a", "new");
    write_file(s.server_dir() + "/a", "old");
    ASSERT_TRUE(s.start());
    s.screen().keys({"Down", "F5"});
    ASSERT_TRUE(s.screen().wait_for_text("already exists")) << dump(s);
    EXPECT_TRUE(wait_until(
        [&] {
          for (const std::string& row : s.screen().rows())
            if (contains(row, "[ Yes ]") && contains(row, "[ No ]") && contains(row, "[ Cancel ]")) return true;
          return false;
        },
        20))
        << dump(s);
    s.screen().keys({"Enter"});
    EXPECT_TRUE(wait_until([&] { return read_file(s.server_dir() + "/a") == "new"; }, 20)) << dump(s);
    s.screen().keys({"F10"});
    EXPECT_EQ(s.client_exit(), 0);
  }
}

// A question during a copy stands alone: the progress box steps aside
// until it is answered. Cancel there stops the copy, and the report's two
// lines are two rows, with no "?" for the line end.
TEST(QuestionDuringCopy, StandsAloneAndTheStopReportKeepsItsLines) {
  ShellSession s;
  write_file(s.client_dir() + "/a", std::string(96 * 1024, 'a'));
  write_file(s.client_dir() + "/b", "new b");
  write_file(s.server_dir() + "/b", "old b");
  ASSERT_TRUE(s.start());
  s.screen().keys({"+", "Enter"});
  ASSERT_TRUE(s.screen().wait_for_text("in    2 selected files")) << dump(s);
  s.screen().keys({"F5"});
  ASSERT_TRUE(s.screen().wait_for_text("File 'b' already exists.")) << dump(s);
  std::string text = s.screen().text();
  EXPECT_FALSE(contains(text, "Escape or Ctrl-C: stop")) << text;
  EXPECT_FALSE(contains(text, " bytes")) << text;
  s.screen().keys({"c"});
  ASSERT_TRUE(s.screen().wait_for_text("Stopped: 1 of 2 entries copied.")) << dump(s);
  text = s.screen().text();
  EXPECT_FALSE(contains(text, "copied.?")) << text;
  bool own_row = false;
  for (const std::string& row : s.screen().rows())
    own_row = own_row || (contains(row, "1 file crossed whole.") && !contains(row, "Stopped"));
  EXPECT_TRUE(own_row) << text;
  EXPECT_EQ(read_file(s.server_dir() + "/b"), "old b");
  s.screen().keys({"Enter", "F10"});
  EXPECT_EQ(s.client_exit(), 0);
}

}  // namespace
}  // namespace mirvo::testing
