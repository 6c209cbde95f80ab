// F9 in MirvoShell against a real server: the check marks, a sort order the
// server's next listing shows, the columns redrawn in both panels, and the
// settings saved to the configuration file and found there again.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "../support/shell_session.h"
#include "menu_screen.h"

namespace mirvo::testing {
namespace {

// Rows 5 to 7 of the panel at `column` (1 left, 41 right): the first three
// entries after "..", each name as shown.
std::vector<std::string> names(ShellSession& s, int column) {
  // Twelve cells are read from each row and cut at the first blank. A name that fills all twelve
  // has no blank, so `find` gives npos and the whole span is kept. The names used in these tests
  // are five characters long.
  std::vector<std::string> out;
  auto cells = s.screen().cells();
  for (int row = 5; row <= 7; ++row) {
    std::string name = Screen::span(cells[row], column + 1, 12);
    out.push_back(name.substr(0, name.find(' ')));
  }
  return out;
}

// The screen is read afresh on each poll, so a listing that arrives late still counts. All three
// names must match in order. The wait therefore tests the sort order itself, not just the presence
// of the files.
bool wait_names(ShellSession& s, int column, const std::vector<std::string>& expected) {
  return wait_until([&] { return names(s, column) == expected; }, 10);
}

// Opens the menu, checks the marks of its three submenus, and closes it.
void expect_marks(ShellSession& s, const std::vector<std::string>& listing, const std::vector<std::string>& sorting,
                  const std::vector<std::string>& options) {
  // An ASSERT in a void helper leaves only the helper, so the calling test goes on after a failure
  // here. The callers expect a closed menu on entry, because F9 has to open it at its first item.
  Screen& screen = s.screen();
  screen.keys({"F9"});
  ASSERT_TRUE(wait_box(screen, 0, 0, TOP, 0)) << screen.text();
  screen.keys({"Enter"});
  EXPECT_TRUE(wait_box(screen, 0, BOX, listing, 0)) << screen.text();
  // Left goes back to the top menu. One Down is enough to get from "Dir listing" at position 0 to
  // "List sorting" at 2, since the separator at 1 is stepped over. The next group goes from 2 to 4
  // the same way.
  screen.keys({"Left", "Down", "Enter"});
  EXPECT_TRUE(wait_box(screen, 2, BOX, sorting, 0)) << screen.text();
  screen.keys({"Left", "Down", "Enter"});
  EXPECT_TRUE(wait_box(screen, 4, BOX, options, 0)) << screen.text();
  screen.keys({"Escape"});
  // The frame and the panels are back where the menu stood.
  EXPECT_TRUE(s.wait_for_row(0, "MirvoShell")) << screen.text();
  EXPECT_TRUE(s.wait_for_row(1, " Client ")) << screen.text();
}

// Presses `keys` after F9 and waits until the menu has closed.
void choose(ShellSession& s, const std::vector<std::string>& keys) {
  // The keys are sent only after the top menu is drawn. They must end with a choice that closes
  // the menu, or the wait for row 0 fails. They are counted from "Dir listing", where the menu
  // opens each time.
  s.screen().keys({"F9"});
  ASSERT_TRUE(wait_box(s.screen(), 0, 0, TOP, 0)) << s.screen().text();
  s.screen().keys(keys);
  ASSERT_TRUE(s.wait_for_row(0, "MirvoShell")) << s.screen().text();
}

void make_file(const std::string& path, size_t size) { write_file(path, std::string(size, 'x')); }

// The lower-case `e` gives two marks, "by Ext" and "Reverse". Date and "Control checksum" are not
// in the given settings, so their marks show the defaults: Date on, checksum off.
TEST(MenuInShell, F9ShowsTheMarksOfTheSettings) {
  ShellSession s({.settings = "DirSort = e\nOverwritting = Yes\n",
                  .shell_settings = "ShowSize = No\nShowTime = Yes\nSmoothScroll = No\n"});
  ASSERT_TRUE(s.start()) << s.screen().text();
  expect_marks(s, {item("Size"), item("Date", false, '+'), item("Time", false, '+')},
               {item("by Name"), item("by Ext", false, '+'), item("by Date"), item("by Size"), item("Unsorted"),
                SEPARATOR, item("Reverse", false, '+')},
               {item("Control checksum"), item("Always overwrite", false, '+'), SEPARATOR, item("Smooth scrolling"),
                item("DirectoryLines"),
                item("Path to viewer"), item("Path to editor"), item("Path to TMP")});
  s.screen().keys({"F10"});
  EXPECT_EQ(s.client_exit(), 0);
}

// The sizes make each expected order differ from the one before it, so an old listing cannot
// satisfy a wait. On the server by name is a, b, c; by size b, c, a (100, 200, 300); reversed a,
// c, b; by name reversed c, b, a.
TEST(MenuInShell, ASortChoiceReachesTheServerAndItsNextListingShowsIt) {
  ShellSession s;
  make_file(s.server_dir() + "/a.txt", 300);
  make_file(s.server_dir() + "/b.txt", 100);
  make_file(s.server_dir() + "/c.txt", 200);
  make_file(s.client_dir() + "/x.txt", 20);
  make_file(s.client_dir() + "/y.txt", 10);
  make_file(s.client_dir() + "/z.txt", 30);
  ASSERT_TRUE(s.start()) << s.screen().text();
  ASSERT_TRUE(wait_names(s, 41, {"a.txt", "b.txt", "c.txt"})) << s.screen().text();
  ASSERT_TRUE(wait_names(s, 1, {"x.txt", "y.txt", "z.txt"})) << s.screen().text();

  // Down reaches "List sorting" and Enter opens it at "by Name"; three more Downs pass Ext and
  // Date and stop at Size.
  choose(s, {"Down", "Enter", "Down", "Down", "Down", "Enter"});  // by Size
  EXPECT_TRUE(wait_names(s, 41, {"b.txt", "c.txt", "a.txt"})) << s.screen().text();
  EXPECT_TRUE(wait_names(s, 1, {"y.txt", "x.txt", "z.txt"})) << s.screen().text();

  // Up from "by Name", the first item, wraps to "Reverse", the last one.
  choose(s, {"Down", "Enter", "Up", "Enter"});  // Reverse
  EXPECT_TRUE(wait_names(s, 41, {"a.txt", "c.txt", "b.txt"})) << s.screen().text();
  EXPECT_TRUE(wait_names(s, 1, {"z.txt", "x.txt", "y.txt"})) << s.screen().text();

  choose(s, {"Down", "Enter", "Enter"});  // by Name, still reversed
  EXPECT_TRUE(wait_names(s, 41, {"c.txt", "b.txt", "a.txt"})) << s.screen().text();
  s.screen().keys({"F10"});
  EXPECT_EQ(s.client_exit(), 0);
}

TEST(MenuInShell, SizeDateAndTimeRedrawBothPanels) {
  ShellSession s;
  make_file(s.client_dir() + "/local.txt", 1000);
  make_file(s.server_dir() + "/remote.txt", 2000);
  ASSERT_TRUE(s.start()) << s.screen().text();
  // Size and date shown: a 16-column name, the 10-column size and a blank,
  // then the date.
  ASSERT_TRUE(s.wait_for_row(5, "      1000 ")) << s.screen().text();
  // Six blanks and four digits fill the 10-column size, and the last blank is the gap before the
  // date.
  ASSERT_TRUE(s.wait_for_row(5, "      2000 "));
  auto cells = s.screen().cells();
  // The date starts at 1 + 1 + 16 + 10 + 1 = 29 on the left, and 40 columns further at 69 on the
  // right. Both files have just been made, so the two panels should show the same date.
  std::string date = Screen::span(cells[5], 29, 10);
  EXPECT_EQ(Screen::span(cells[5], 69, 10), date);
  // Two blank spans would also be equal, so this makes sure that the text compared from here on
  // begins with a digit.
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(date[0]))) << date;

  choose(s, {"Enter", "Enter"});  // Size off: the date moves 11 columns left
  EXPECT_TRUE(wait_until(
      [&] {
        // The date is now looked for from columns 28 and 68, where it stood at 29 and 69 before.
        // The sizes must be gone from the row too.
        auto now = s.screen().cells();
        return Screen::span(now[5], 28, 10) == date && Screen::span(now[5], 68, 10) == date &&
               !contains(s.row(5), "1000") && !contains(s.row(5), "2000");
      },
      10))
      << s.screen().text();

  // Up from "Size" wraps to "Time", the last of the three items.
  choose(s, {"Enter", "Up", "Enter"});  // Time on: hh:mm after the date
  EXPECT_TRUE(wait_until(
      [&] {
        auto now = s.screen().cells();
        for (int column : {1, 41}) {
          // With the time shown, the date starts at 22 on the left and 62 on the right. The time
          // follows 11 columns later, at 33 and 73. Only the colon's place is checked, since the
          // hour is not known beforehand.
          std::string time = Screen::span(now[5], column + 1 + 20 + 11, 5);
          if (Screen::span(now[5], column + 1 + 20, 10) != date || time.size() != 5 || time[2] != ':') return false;
        }
        return true;
      },
      10))
      << s.screen().text();
  s.screen().keys({"F10"});
  EXPECT_EQ(s.client_exit(), 0);
}

TEST(MenuInShell, SaveSettingsWritesBothSectionsAndTheNextShellShowsTheSameMarks) {
  // The three lists are used twice, before the first shell ends and after the second has started.
  // Any mark lost in the file makes the second check fail.
  const std::vector<std::string> listing = {item("Size"), item("Date", false, '+'), item("Time", false, '+')};
  const std::vector<std::string> sorting = {
      item("by Name", false, '+'), item("by Ext"), item("by Date"), item("by Size"), item("Unsorted"), SEPARATOR,
      item("Reverse", false, '+')};
  const std::vector<std::string> options = {item("Control checksum", false, '+'),
                                            item("Always overwrite"),
                                            SEPARATOR,
                                            item("Smooth scrolling", false, '+'),
                                            item("DirectoryLines"),
                                            item("Path to viewer"),
                                            item("Path to editor"),
                                            item("Path to TMP")};
  // Declared outside the block because the first session ends with it, while the text is still
  // needed to check the sections and to set up the second session.
  std::string saved;
  {
    ShellSession s({.settings = "CRC = Yes\n", .shell_settings = "ShowTime = Yes\n"});
    ASSERT_TRUE(s.start()) << s.screen().text();
    choose(s, {"Enter", "Enter"});                        // Size off
    choose(s, {"Down", "Enter", "Up", "Enter"});          // Reverse
    choose(s, {"Down", "Down", "Enter", "Up", "Enter"});  // Path to TMP
    ASSERT_TRUE(s.screen().wait_for_text("Enter path to folder for temporary files")) << s.screen().text();
    // The blank in the path checks that the value is saved whole and not cut at the first word.
    s.screen().type("/var/tmp/mirvo view");
    s.screen().keys({"Enter"});
    ASSERT_TRUE(s.wait_for_row(1, " Client "));
    // The first Up wraps from "Dir listing" to "Back to MirvoShell", the second steps over a
    // separator to "Save settings".
    choose(s, {"Up", "Up", "Enter"});  // Save settings
    // A closed menu does not prove that the file is written, so the file itself is polled for a
    // value that differs from the default.
    ASSERT_TRUE(wait_until([&] { return contains(read_file(s.client_config()), "ShowSize = No"); }, 10))
        << read_file(s.client_config());
    saved = read_file(s.client_config());
    expect_marks(s, listing, sorting, options);
    s.screen().keys({"F10"});
    EXPECT_EQ(s.client_exit(), 0);
  }
  // The text is cut at the second section's header, so a key written to the wrong section is
  // noticed even though the file contains it.
  size_t shell_at = saved.find("[MIRVOSHELL]\n");
  ASSERT_NE(shell_at, std::string::npos) << saved;
  std::string main = saved.substr(0, shell_at), shell = saved.substr(shell_at);
  // `rfind` with position 0 can match only at the very start, so this means "begins with".
  EXPECT_EQ(main.rfind("[MIRVO]\n", 0), 0u) << saved;
  // Timeout, Shell and Overwritting were never set here: saving writes the defaults as well as the
  // changed values.
  for (const char* line : {"DirSort = n\n", "CRC = Yes\n", "Timeout = 5\n", "Shell = Yes\n", "Overwritting = No\n"})
    EXPECT_TRUE(contains(main, line)) << line << "\n" << saved;
  for (const char* line : {"ShowSize = No\n", "ShowDate = Yes\n", "ShowTime = Yes\n", "SmoothScroll = Yes\n",
                           "TempDir = /var/tmp/mirvo view\n", "UseColors = Yes\n"})
    EXPECT_TRUE(contains(shell, line)) << line << "\n" << saved;

  ShellSession again;
  // Must come before `start()`, so that the new shell finds the saved settings when it reads its
  // configuration.
  write_file(again.client_config(), saved);
  ASSERT_TRUE(again.start()) << again.screen().text();
  expect_marks(again, listing, sorting, options);
  again.screen().keys({"F10"});
  EXPECT_EQ(again.client_exit(), 0);
}

}  // namespace
}  // namespace mirvo::testing
