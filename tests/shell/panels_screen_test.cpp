// The panels of MirvoShell under a person's keys, on a real terminal against
// a real server: selection and its footer, cursor movement and scrolling,
// entering directories and coming back, the drive list, reloading, help,
// directories that cannot be entered, and names that could harm the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../support/shell_session.h"

namespace mirvo::testing {
namespace {

constexpr int COLUMNS = 80, ROWS = 25, HALF = 40, WIDTH = 38, FIRST_ROW = 4, PAGE = 17;

int column_of(int side) { return side * HALF + 1; }

// What panel `side` shows in screen row `row`.
std::string panel_row(ShellSession& s, int side, int row) {
  auto cells = s.screen().cells();
  return row < static_cast<int>(cells.size()) ? Screen::span(cells[row], column_of(side), WIDTH) : "";
}

// The screen row of panel `side` that carries the cursor bar, or -1.
int cursor_row(const std::vector<std::vector<Cell>>& cells, int side) {
  for (int row = FIRST_ROW; row < FIRST_ROW + PAGE && row < static_cast<int>(cells.size()); ++row)
    if (Screen::reversed(cells[row], column_of(side), WIDTH)) return row;
  return -1;
}

// Waits until panel `side` shows `first` at the start of its first row and
// the cursor bar on row `row` starting with `under` (an empty text matches
// anything there).
bool wait_panel(ShellSession& s, int side, const std::string& first, int row, const std::string& under) {
  return wait_until(
      [&] {
        auto cells = s.screen().cells();
        if (static_cast<int>(cells.size()) < ROWS) return false;
        return Screen::span(cells[FIRST_ROW], column_of(side), first.size()) == first &&
               cursor_row(cells, side) == row &&
               Screen::span(cells[row], column_of(side), under.size()) == under;
      },
      10);
}

std::string footer(ShellSession& s, int side) { return panel_row(s, side, ROWS - 3); }

bool wait_footer(ShellSession& s, int side, const std::string& start) {
  return wait_until([&] { return footer(s, side).rfind(start, 0) == 0; }, 10);
}

// `text` without its padding: leading blanks gone, runs of blanks as one.
std::string unpadded(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  return out;
}

// wait_footer for a totals line, which gives up its padding where the free
// space needs the room.
bool wait_totals(ShellSession& s, int side, const std::string& start) {
  return wait_until([&] { return unpadded(footer(s, side)).rfind(unpadded(start), 0) == 0; }, 10);
}

std::string header(ShellSession& s, int side) { return panel_row(s, side, 2); }

bool wait_header(ShellSession& s, int side, const std::string& text) {
  std::string expected = text;
  expected.resize(WIDTH, ' ');
  return wait_until([&] { return header(s, side) == expected; }, 10);
}

std::string screen_dump(ShellSession& s) { return "\n" + s.screen().text(); }

TEST(Selection, FooterCountsSelectedFilesAndNeverTheParentEntry) {
  ShellSession s;
  write_file(s.client_dir() + "/a.bin", std::string(1000, 'a'));
  write_file(s.client_dir() + "/b.bin", std::string(1500, 'b'));
  mkdir((s.client_dir() + "/dir").c_str(), 0755);
  ASSERT_TRUE(s.start());
  std::string totals = footer(s, 0);
  ASSERT_TRUE(contains(totals, "files")) << totals;
  // Insert on ".." selects nothing and moves down; on "dir", "a.bin" and
  // "b.bin" (the last) it selects and stays on the last.
  s.screen().keys({"IC"});
  ASSERT_TRUE(wait_panel(s, 0, "<..", 5, "<dir"));
  EXPECT_EQ(footer(s, 0), totals);
  s.screen().keys({"Down", "IC", "IC"});  // a.bin, then b.bin, the last
  ASSERT_TRUE(wait_footer(s, 0, "     3 kB in    2 selected files")) << screen_dump(s);
  EXPECT_EQ(footer(s, 0), "     3 kB in    2 selected files      ");
  EXPECT_TRUE(wait_panel(s, 0, "<..", 7, " b.bin"));
  s.screen().keys({"IC"});
  ASSERT_TRUE(wait_footer(s, 0, "     1 kB in    1 selected file ")) << screen_dump(s);

  // "+" and "-" ask for a template first: Enter takes the "*" it offers.
  struct Step {
    std::vector<std::string> keys;
    const char* footer;  // empty: the totals line again
  } steps[] = {{{"+", "Enter"}, "     3 kB in    3 selected files"}, {{"-", "Enter"}, ""},
               {{"*"}, "     3 kB in    3 selected files"}, {{"*"}, ""},
               {{"KP+", "Enter"}, "     3 kB in    3 selected files"}, {{"KP-", "Enter"}, ""},
               {{"KP*"}, "     3 kB in    3 selected files"}};
  for (const Step& step : steps) {
    s.screen().keys(step.keys);
    std::string expected = *step.footer ? step.footer : totals;
    EXPECT_TRUE(wait_footer(s, 0, expected)) << step.keys[0] << ": " << footer(s, 0);
  }
}

// Cursor movement over 31 entries in a 17-row window, scrolling by one row
// (SmoothScroll on) or by half a page (off).
class Movement : public ::testing::TestWithParam<bool> {};

TEST_P(Movement, KeepsTheCursorInSightAsTheSettingSays) {
  bool smooth = GetParam();
  ShellSession s({.shell_settings = smooth ? "SmoothScroll = Yes\n" : "SmoothScroll = No\n"});
  char name[16];
  for (int i = 0; i < 30; ++i) {
    std::snprintf(name, sizeof name, "/f%02d", i);
    write_file(s.client_dir() + name, "x");
  }
  ASSERT_TRUE(s.start());
  // Entry i (i >= 1) is the file f(i - 1).
  auto file = [](int index) {
    char text[16];
    std::snprintf(text, sizeof text, " f%02d", index - 1);
    return std::string(text);
  };
  std::vector<std::string> downs(PAGE, "Down");
  s.screen().keys(downs);  // cursor to entry 17, one past the window
  if (smooth)
    EXPECT_TRUE(wait_panel(s, 0, file(1), FIRST_ROW + PAGE - 1, file(17))) << screen_dump(s);
  else
    EXPECT_TRUE(wait_panel(s, 0, file(8), FIRST_ROW + 9, file(17))) << screen_dump(s);
  std::vector<std::string> ups(10, "Up");
  s.screen().keys(ups);  // cursor to entry 7
  if (smooth)
    EXPECT_TRUE(wait_panel(s, 0, file(1), FIRST_ROW + 6, file(7))) << screen_dump(s);
  else
    EXPECT_TRUE(wait_panel(s, 0, "<..", FIRST_ROW + 7, file(7))) << screen_dump(s);

  s.screen().keys({"Home"});
  EXPECT_TRUE(wait_panel(s, 0, "<..", FIRST_ROW, "<.."));
  s.screen().keys({"Up"});  // nothing above
  s.screen().keys({"NPage"});
  EXPECT_TRUE(wait_panel(s, 0, file(1), FIRST_ROW + PAGE - 1, file(17))) << screen_dump(s);
  s.screen().keys({"NPage"});
  EXPECT_TRUE(wait_panel(s, 0, file(14), FIRST_ROW + PAGE - 1, file(30))) << screen_dump(s);
  s.screen().keys({"Down"});  // nothing below
  s.screen().keys({"PPage"});
  EXPECT_TRUE(wait_panel(s, 0, file(13), FIRST_ROW, file(13))) << screen_dump(s);
  s.screen().keys({"End"});
  EXPECT_TRUE(wait_panel(s, 0, file(14), FIRST_ROW + PAGE - 1, file(30))) << screen_dump(s);
}

INSTANTIATE_TEST_SUITE_P(SmoothScroll, Movement, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "on" : "off"; });

// Enter goes into a directory, ".." comes back with the cursor on the
// directory left, also when it lies beyond the first page; on both sides.
class Directories : public ::testing::TestWithParam<int> {};

TEST_P(Directories, EnterAndComeBackToTheDirectoryLeft) {
  int side = GetParam();
  ShellSession s;
  std::string base = side == 0 ? s.client_dir() : s.server_dir();
  char name[16];
  for (int i = 0; i < 25; ++i) {
    std::snprintf(name, sizeof name, "/d%02d", i);
    mkdir((base + name).c_str(), 0755);
  }
  write_file(base + "/d24/inside.txt", "x");
  ASSERT_TRUE(s.start());
  if (side == 1) s.screen().keys({"Tab"});
  ASSERT_TRUE(wait_panel(s, side, "<..", FIRST_ROW, "<.."));
  s.screen().keys({"End", "Enter"});
  ASSERT_TRUE(wait_header(s, side, real_path(base) + "/d24/")) << screen_dump(s);
  EXPECT_TRUE(wait_panel(s, side, "<..", FIRST_ROW, "<..")) << screen_dump(s);
  EXPECT_EQ(panel_row(s, side, FIRST_ROW + 1).substr(0, 11), " inside.txt");
  s.screen().keys({"Enter"});
  ASSERT_TRUE(wait_header(s, side, real_path(base) + "/")) << screen_dump(s);
  // d24 is entry 25: the window's last row, with entry 9 (d08) at its top.
  EXPECT_TRUE(wait_panel(s, side, "<d08", FIRST_ROW + PAGE - 1, "<d24")) << screen_dump(s);
  // A file is not entered; a directory beside it is.
  mkdir((base + "/d03/sub").c_str(), 0755);
  write_file(base + "/d03/file.txt", "x");
  s.screen().keys({"Home", "Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(wait_header(s, side, real_path(base) + "/d03/"));
  s.screen().keys({"Down", "Down", "Enter"});
  EXPECT_TRUE(wait_panel(s, side, "<..", FIRST_ROW + 2, " file.txt")) << screen_dump(s);
  EXPECT_TRUE(wait_header(s, side, real_path(base) + "/d03/"));
  s.screen().keys({"Up", "Enter"});
  ASSERT_TRUE(wait_header(s, side, real_path(base) + "/d03/sub/")) << screen_dump(s);
}

INSTANTIATE_TEST_SUITE_P(Sides, Directories, ::testing::Values(0, 1),
                         [](const auto& p) { return p.param == 0 ? "client" : "server"; });

TEST(Header, ALongPathShowsItsStartDotsAndItsEnd) {
  ShellSession s;
  std::string deep = "/a_directory_with_a_rather_long_name_to_shorten";
  mkdir((s.client_dir() + deep).c_str(), 0755);
  ASSERT_TRUE(s.start());
  s.screen().keys({"Down", "Enter"});
  std::string path = real_path(s.client_dir()) + deep + "/";
  ASSERT_GT(path.size(), 38u);
  EXPECT_TRUE(wait_header(s, 0, path.substr(0, 3) + "..." + path.substr(path.size() - 32))) << screen_dump(s);
}

// "/" shows the side's drive list; Enter on "/" shows the root, ".." from
// there comes back to the list with the cursor on "/".
TEST_P(Directories, SlashShowsTheDriveListAndEntersADrive) {
  int side = GetParam();
  ShellSession s;
  ASSERT_TRUE(s.start());
  if (side == 1) s.screen().keys({"Tab"});
  s.screen().keys({"/"});
  ASSERT_TRUE(wait_header(s, side, "List of installed logical drives")) << screen_dump(s);
  EXPECT_TRUE(wait_panel(s, side, "</ ", FIRST_ROW, "</ ")) << screen_dump(s);
  EXPECT_TRUE(contains(footer(s, side), " drive")) << footer(s, side);
  s.screen().keys({"Enter"});
  ASSERT_TRUE(wait_header(s, side, "/")) << screen_dump(s);
  EXPECT_TRUE(wait_until([&] { return contains(s.screen().text(), "<dev "); }, 10)) << screen_dump(s);
  s.screen().keys({"Enter"});  // ".." of the root
  ASSERT_TRUE(wait_header(s, side, "List of installed logical drives")) << screen_dump(s);
  EXPECT_TRUE(wait_panel(s, side, "</ ", FIRST_ROW, "</ ")) << screen_dump(s);
  s.screen().keys({"KP/"});  // the keypad's "/" does the same
  EXPECT_TRUE(wait_header(s, side, "List of installed logical drives"));
}

// Backspace goes up one folder as Enter on ".." does, the cursor on the
// folder left; on both sides.
TEST_P(Directories, BackspaceGoesUpToTheFolderLeft) {
  int side = GetParam();
  ShellSession s;
  std::string base = side == 0 ? s.client_dir() : s.server_dir();
  for (const char* folder : {"/a", "/b", "/b/inner", "/c"}) mkdir((base + folder).c_str(), 0755);
  ASSERT_TRUE(s.start());
  if (side == 1) s.screen().keys({"Tab"});
  s.screen().keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(wait_header(s, side, real_path(base) + "/b/")) << screen_dump(s);
  s.screen().keys({"Down", "BSpace"});
  ASSERT_TRUE(wait_header(s, side, real_path(base) + "/")) << screen_dump(s);
  EXPECT_TRUE(wait_panel(s, side, "<..", FIRST_ROW + 2, "<b ")) << screen_dump(s);
  std::string above = real_path(base);
  std::string left = above.substr(above.rfind('/') + 1);
  s.screen().keys({"BSpace"});
  ASSERT_TRUE(wait_header(s, side, above.substr(0, above.rfind('/') + 1))) << screen_dump(s);
  EXPECT_TRUE(wait_until(
      [&] {
        auto cells = s.screen().cells();
        int row = cursor_row(cells, side);
        return row >= 0 && Screen::span(cells[row], column_of(side), left.size() + 2) == "<" + left + " ";
      },
      10))
      << screen_dump(s);
}

// Escape in the drive list shows the folder shown before it, the cursor on
// the entry it was on, whether "/" or ".." at the root led there.
TEST_P(Directories, EscapeInTheDriveListReturnsToTheFolderShownBefore) {
  int side = GetParam();
  ShellSession s;
  std::string base = side == 0 ? s.client_dir() : s.server_dir();
  for (const char* folder : {"/b", "/b/inner"}) mkdir((base + folder).c_str(), 0755);
  write_file(base + "/b/note.txt", "x");
  ASSERT_TRUE(s.start());
  if (side == 1) s.screen().keys({"Tab"});
  s.screen().keys({"Down", "Enter"});
  ASSERT_TRUE(wait_header(s, side, real_path(base) + "/b/")) << screen_dump(s);
  s.screen().keys({"Down", "Down", "/"});
  ASSERT_TRUE(wait_header(s, side, "List of installed logical drives")) << screen_dump(s);
  s.screen().keys({"Escape"});
  ASSERT_TRUE(wait_header(s, side, real_path(base) + "/b/")) << screen_dump(s);
  EXPECT_TRUE(wait_panel(s, side, "<..", FIRST_ROW + 2, " note.txt")) << screen_dump(s);
  // Into the root, then ".." to the list: Escape brings the root back.
  s.screen().keys({"/"});
  ASSERT_TRUE(wait_panel(s, side, "</ ", FIRST_ROW, "</ ")) << screen_dump(s);
  s.screen().keys({"Enter"});
  ASSERT_TRUE(wait_header(s, side, "/")) << screen_dump(s);
  s.screen().keys({"Home", "Enter"});
  ASSERT_TRUE(wait_header(s, side, "List of installed logical drives")) << screen_dump(s);
  s.screen().keys({"Escape"});
  ASSERT_TRUE(wait_header(s, side, "/")) << screen_dump(s);
  EXPECT_TRUE(wait_until([&] { return contains(s.screen().text(), "<dev "); }, 10)) << screen_dump(s);
}

// Ctrl-L paints the whole screen anew: what another program wrote over it
// goes, and the panels stand as they were.
TEST(Redraw, CtrlLClearsWhatWasWrittenOverTheScreen) {
  ShellSession s;
  write_file(s.client_dir() + "/kept.txt", "x");
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(wait_panel(s, 0, "<..", FIRST_ROW, "<..")) << screen_dump(s);
  std::string tty = s.screen().tty();
  ASSERT_FALSE(tty.empty());
  int fd = open(tty.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << tty;
  const std::string scribble = "\033[6;3HSCRIBBLED-OVER";
  ASSERT_EQ(write(fd, scribble.data(), scribble.size()), static_cast<ssize_t>(scribble.size()));
  close(fd);
  ASSERT_TRUE(s.screen().wait_for_text("SCRIBBLED-OVER")) << screen_dump(s);
  s.screen().keys({"C-l"});
  EXPECT_TRUE(wait_until([&] { return !contains(s.screen().text(), "SCRIBBLED"); }, 10)) << screen_dump(s);
  EXPECT_TRUE(wait_panel(s, 0, "<..", FIRST_ROW, "<..")) << screen_dump(s);
  EXPECT_EQ(panel_row(s, 0, FIRST_ROW + 1).substr(0, 9), " kept.txt") << screen_dump(s);
  EXPECT_TRUE(s.shell_shown());
}

// Escape and Ctrl-R read the active panel again: a file that appeared or
// changed meanwhile shows.
TEST(Reload, EscapeAndCtrlRShowWhatChangedOnDisk) {
  ShellSession s;
  write_file(s.client_dir() + "/grows.txt", "12345");
  write_file(s.server_dir() + "/grows.txt", "12345");
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(contains(panel_row(s, 0, FIRST_ROW + 1), "         5 "));
  write_file(s.client_dir() + "/grows.txt", std::string(123456, 'x'));
  write_file(s.server_dir() + "/grows.txt", std::string(654321, 'x'));
  write_file(s.server_dir() + "/new.txt", "");
  s.screen().keys({"C-r"});
  EXPECT_TRUE(wait_until([&] { return contains(panel_row(s, 0, FIRST_ROW + 1), "    123456 "); }, 10))
      << screen_dump(s);
  EXPECT_TRUE(contains(panel_row(s, 1, FIRST_ROW + 1), "         5 ")) << screen_dump(s);  // not yet
  s.screen().keys({"Tab", "Escape"});
  EXPECT_TRUE(wait_until([&] { return contains(panel_row(s, 1, FIRST_ROW + 1), "    654321 "); }, 10))
      << screen_dump(s);
  EXPECT_EQ(panel_row(s, 1, FIRST_ROW + 2).substr(0, 8), " new.txt");
}

TEST(Help, F1ShowsTheKeysAndEnterClosesIt) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.screen().keys({"F1"});
  ASSERT_TRUE(s.screen().wait_for_text("Help for MirvoShell user interface:")) << screen_dump(s);
  EXPECT_TRUE(s.screen().wait_for_text("Shift+F10 does QUIT for both Client and Server"));
  EXPECT_FALSE(contains(s.screen().text(), "F20")) << screen_dump(s);
  EXPECT_TRUE(s.screen().wait_for_text("[ OK ]"));
  s.screen().keys({"Enter"});
  EXPECT_TRUE(wait_until([&] { return !contains(s.screen().text(), "Help for MirvoShell"); }, 10));
  EXPECT_TRUE(wait_panel(s, 0, "<..", FIRST_ROW, "<.."));
}

// A directory that went away (or that the user may not enter) gives the
// message; the panel keeps its path and shows only "..".
TEST_P(Directories, OneThatCannotBeEnteredSaysSoAndKeepsThePath) {
  int side = GetParam();
  ShellSession s;
  std::string base = side == 0 ? s.client_dir() : s.server_dir();
  mkdir((base + "/gone").c_str(), 0755);
  write_file(base + "/stays.txt", "x");
  ASSERT_TRUE(s.start());
  if (side == 1) s.screen().keys({"Tab"});
  ASSERT_TRUE(wait_panel(s, side, "<..", FIRST_ROW, "<.."));
  rmdir((base + "/gone").c_str());
  s.screen().keys({"Down", "Enter"});
  ASSERT_TRUE(s.screen().wait_for_text("Can not change to that directory.")) << screen_dump(s);
  s.screen().keys({"Enter"});
  EXPECT_TRUE(wait_until([&] { return !contains(s.screen().text(), "Can not change"); }, 10));
  EXPECT_TRUE(wait_panel(s, side, "<..", FIRST_ROW, "<..")) << screen_dump(s);
  EXPECT_EQ(panel_row(s, side, FIRST_ROW + 1), std::string(WIDTH, ' '));
  EXPECT_TRUE(wait_header(s, side, real_path(base) + "/"));
  s.screen().keys({"C-r"});  // the path is still the one shown
  EXPECT_TRUE(wait_until([&] { return panel_row(s, side, FIRST_ROW + 1).rfind(" stays.txt", 0) == 0; }, 10))
      << screen_dump(s);
  if (geteuid() != 0) {  // the superuser enters any directory
    mkdir((base + "/closed").c_str(), 0);
    s.screen().keys({"C-r", "Home", "Down", "Enter"});
    EXPECT_TRUE(s.screen().wait_for_text("Can not change to that directory.")) << screen_dump(s);
  }
}

// Names from either disk reach the screen with control characters as "?",
// UTF-8 as its characters, and a long name shortened with "~".
TEST(Names, AreShownSafelyAndFitted) {
  ShellSession s;
  write_file(s.server_dir() + "/bad\x1b[31mred", "x");
  write_file(s.server_dir() + "/tab\tname", "x");
  write_file(s.server_dir() + "/\xc4\x8d" "aj.txt", "x");
  write_file(s.server_dir() + "/a_very_long_file_name.txt", "x");
  write_file(s.server_dir() + "/c1\xc2\x9b" "2J", "x");  // C1 in UTF-8
  write_file(s.server_dir() + "/c1\x9b" "3J", "x");       // C1 as a byte
  ASSERT_TRUE(s.start());
  std::string all;
  for (int row = FIRST_ROW + 1; row < FIRST_ROW + 7; ++row) all += panel_row(s, 1, row) + "\n";
  // Mark, a 16-column name, the size field and a blank.
  auto shown = [](const std::string& name, int columns) { return " " + name + std::string(16 - columns, ' ') + "         1 "; };
  EXPECT_TRUE(contains(all, shown("a_very_long_~txt", 16))) << all;
  EXPECT_TRUE(contains(all, shown("bad?[31mred", 11))) << all;
  EXPECT_TRUE(contains(all, shown("tab?name", 8))) << all;
  EXPECT_TRUE(contains(all, shown("\xc4\x8d" "aj.txt", 7))) << all;
  EXPECT_TRUE(contains(all, shown("c1?2J", 5))) << all;
  EXPECT_TRUE(contains(all, shown("c1?3J", 5))) << all;
  EXPECT_FALSE(contains(s.screen().text(), "\x1b")) << all;
  EXPECT_FALSE(contains(s.screen().text(), "\x9b")) << all;
}

// Tab moves the activity: the reverse title and the only cursor bar go to
// the other panel, which keeps its own cursor; the keypad's Enter enters.
TEST(Activity, TabMovesTitleAndCursorBarAndKeypadEnterEnters) {
  ShellSession s;
  mkdir((s.server_dir() + "/there").c_str(), 0755);
  write_file(s.client_dir() + "/here.txt", "x");
  ASSERT_TRUE(s.start());
  s.screen().keys({"Down", "Tab"});
  ASSERT_TRUE(wait_until([&] { return Screen::reversed(s.screen().cells()[1], HALF + 2, 8); }, 10));
  auto cells = s.screen().cells();
  EXPECT_FALSE(Screen::reversed(cells[1], 2, 8));
  EXPECT_EQ(Screen::span(cells[1], 2, 8), " Client ");
  EXPECT_EQ(cursor_row(cells, 0), -1) << screen_dump(s);
  EXPECT_EQ(cursor_row(cells, 1), FIRST_ROW);
  s.screen().keys({"Down", "KPEnter"});
  EXPECT_TRUE(wait_header(s, 1, real_path(s.server_dir()) + "/there/")) << screen_dump(s);
  s.screen().keys({"Tab"});
  EXPECT_TRUE(wait_panel(s, 0, "<..", FIRST_ROW + 1, " here.txt")) << screen_dump(s);
  EXPECT_EQ(cursor_row(s.screen().cells(), 1), -1);
}

// Closing the terminal leaves as F10 does: the server waits for its next
// client.
TEST(Activity, ClosingTheTerminalLeavesTheServerWaiting) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.screen().hang_up();
  EXPECT_TRUE(wait_until([&] { return contains(s.server().output(), "Server will wait for another connection"); },
                         15))
      << s.server().output();
}


// A folder bigger than a listing: the panel shows its first entries in the
// listing's order (not the disk's), and the footer says the listing may be
// cut and why, in place of totals that would pass for the folder's.
void make_numbered(const std::string& dir, int count) {
  for (int i = count - 1; i >= 0; --i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d", (i * 37) % count);  // created out of order
    write_file(dir + "/" + name, "x");
  }
}

TEST(Footer, SaysAListingMayBeCutAndByWhat) {
  struct {
    const char* settings;
    int client_files, server_files;
    const char* left, *right;  // the footers' start
  } cases[] = {
      {"", 250, 100, "200 files, maybe cut: DirectoryLines", "     1 kB in  100 files"},
      {"DirectoryLines = 32767\n", 600, 600, "     1 kB in  600 files", "510 files, maybe cut: server max ~510"},
  };
  for (const auto& c : cases) {
    ShellSession s({.settings = c.settings});
    make_numbered(s.client_dir(), c.client_files);
    make_numbered(s.server_dir(), c.server_files);
    ASSERT_TRUE(s.start());
    EXPECT_TRUE(wait_totals(s, 0, c.left)) << screen_dump(s);
    EXPECT_TRUE(wait_totals(s, 1, c.right)) << screen_dump(s);
    EXPECT_TRUE(wait_panel(s, 0, "<..", FIRST_ROW, "<..")) << screen_dump(s);
    EXPECT_EQ(panel_row(s, 0, FIRST_ROW + 1).substr(0, 6), " f0000");
    EXPECT_EQ(panel_row(s, 1, FIRST_ROW + 1).substr(0, 6), " f0000");
  }
}

}  // namespace
}  // namespace mirvo::testing
