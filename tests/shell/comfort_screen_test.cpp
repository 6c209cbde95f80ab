// MirvoShell following the terminal and the text it shows: a new size while
// a box, an edit box or a viewer prompt is up, names cut between characters,
// the edit field scrolling sideways, the terminal's own colours, footers
// whose figures stay whole, and the panel kept in step after F4 and a sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "../support/shell_session.h"
#include "driver_screen.h"

namespace mirvo::testing {
namespace {

// True once the shell's frame stands for a terminal of `columns` x `rows`:
// the key bar on the last row and the panels' borders meeting at the middle.
bool laid_out(Screen& screen, int columns, int rows) {
  return wait_until(
      [&] {
        auto cells = screen.cells();
        int half = columns / 2;
        return static_cast<int>(cells.size()) >= rows &&
               contains(Screen::span(cells[rows - 1], 0, columns), "F10=LQuit") &&
               Screen::span(cells[1], half - 1, 2) == TR + TL && Screen::span(cells[rows - 2], half - 1, 2) == BR + BL;
      },
      15);
}

// Waits until `label` shows at column `column` of some row.
bool label_at_column(Screen& screen, const std::string& label, int column) {
  return wait_until([&] { return find_label(screen.cells(), label).second == column; }, 15);
}

// The row of the client panel's cursor bar, or -1.
int cursor_row(Screen& screen) {
  auto cells = screen.cells();
  for (int row = 4; row < static_cast<int>(cells.size()) - 4; ++row)
    if (Screen::reversed(cells[row], 1, 10)) return row;
  return -1;
}

// True once the client panel's cursor bar is on the entry `name`.
bool cursor_on(Screen& screen, const std::string& name) {
  return wait_until(
      [&] {
        int row = cursor_row(screen);
        return row >= 0 && Screen::span(screen.cells()[row], 2, name.size() + 1) == name + " ";
      },
      15);
}

std::string numbered(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// Each kind of box, opened on an 80 x 25 terminal that then becomes 100 x 30:
// the box centres itself on the new screen while it is up, and once it is
// closed the whole screen stands for the new size.
struct BoxCase {
  const char* label;
  std::vector<std::string> open;  // keys, from the cursor on "t.txt"
  std::string shown;              // text in the box
  int column;                     // where that text starts once centred on 100 columns
  std::vector<std::string> close;
};

class ResizeInBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(ResizeInBox, IsFollowedWhileUpAndTheScreenIsLaidOutWhenItCloses) {
  const BoxCase& c = GetParam();
  ShellSession s;
  write_file(s.client_dir() + "/t.txt", "x");
  ASSERT_TRUE(s.start());
  s.screen().keys({"Down"});
  ASSERT_TRUE(cursor_on(s.screen(), "t.txt"));
  s.screen().press(c.open);
  ASSERT_TRUE(s.screen().wait_for_text(c.shown)) << s.screen().text();
  s.screen().resize(100, 30);
  EXPECT_TRUE(label_at_column(s.screen(), c.shown, c.column)) << s.screen().text();
  // The screen under the box already stands for the new size.
  EXPECT_TRUE(laid_out(s.screen(), 100, 30)) << s.screen().text();
  s.screen().press(c.close);
  EXPECT_TRUE(wait_until([&] { return !contains(s.screen().text(), c.shown); }, 15));
  EXPECT_TRUE(laid_out(s.screen(), 100, 30)) << s.screen().text();
  EXPECT_TRUE(cursor_on(s.screen(), "t.txt"));
  s.screen().keys({"F10"});
  EXPECT_EQ(s.client_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ResizeInBox,
    ::testing::Values(
        // The help box is 60 wide: column 20, its text from 22.
        BoxCase{"MessageBox", {"F1"}, "Help for MirvoShell user interface:", 22, {"Enter"}},
        // The delete question is 19 wide: column 40, its text from 42.
        BoxCase{"Question", {"F8"}, "Delete file(s)?", 42, {"n"}},
        // The MkDir box is 31 wide: column 34, its prompt from 36.
        BoxCase{"EditBox", {"F7", "=abc"}, "Enter name of new directory", 36, {"Escape"}}),
    [](const auto& p) { return std::string(p.param.label); });

// The viewer's page and search prompts: a new size while one is up lays the
// page out for it, every row filled, and the shell follows after the viewer.
class ResizeInViewerPrompt : public ::testing::TestWithParam<const char*> {};

TEST_P(ResizeInViewerPrompt, FillsThePageForTheNewSize) {
  ShellSession s;
  write_file(s.client_dir() + "/t.txt", numbered(100));
  ASSERT_TRUE(s.start());
  s.screen().keys({"Down"});
  ASSERT_TRUE(cursor_on(s.screen(), "t.txt"));
  s.screen().keys({"F3"});
  ASSERT_TRUE(s.wait_for_row(0, "Line: 1  Page: 1/5")) << s.screen().text();  // 24 lines a page
  s.screen().keys({GetParam()});
  ASSERT_TRUE(wait_until([&] { return contains(s.row(0), ":") && !contains(s.row(0), "Line:"); }, 10)) << s.row(0);
  std::string prompt = s.row(0);
  s.screen().resize(100, 30);
  // The prompt is still there, and the page below it has 29 rows.
  EXPECT_TRUE(wait_until([&] { return s.row(29) == "line 29"; }, 15)) << s.screen().text();
  EXPECT_TRUE(contains(s.row(0), prompt.substr(0, 10))) << s.row(0);
  s.screen().keys({"Escape"});
  EXPECT_TRUE(s.wait_for_row(0, "Line: 1  Page: 1/4")) << s.row(0);
  EXPECT_TRUE(s.wait_for_row(29, "line 29")) << s.row(29);
  s.screen().keys({"Escape"});
  EXPECT_TRUE(laid_out(s.screen(), 100, 30)) << s.screen().text();
}

INSTANTIATE_TEST_SUITE_P(Prompts, ResizeInViewerPrompt, ::testing::Values("F4", "F7"),
                         [](const auto& p) { return std::string(p.param == std::string("F4") ? "Page" : "Search"); });

// A long UTF-8 name in the overwrite question is cut between characters:
// every character shows, none as "?".
TEST(Characters, LongUtf8NameInTheOverwriteQuestionLosesNothing) {
  ShellSession s({.shell_settings = "ShowDate = No\n"});
  std::string name;
  for (int i = 0; i < 60; ++i) name += "\xc5\xbe";  // ž
  write_file(s.client_dir() + "/" + name, "new");
  write_file(s.server_dir() + "/" + name, "old");
  ASSERT_TRUE(s.start());
  s.screen().keys({"Down", "F5"});
  ASSERT_TRUE(s.screen().wait_for_text("already exists")) << s.screen().text();
  // The box is 60 wide at column 10; its text from column 12, 56 wide.
  auto cells = s.screen().cells();
  auto [first, column] = find_label(cells, "File");
  ASSERT_EQ(column, 12) << s.screen().text();
  std::string text;
  for (int row = first; row < static_cast<int>(cells.size()) && !contains(s.row(row), "[ Yes ]"); ++row)
    text += Screen::span(cells[row], 12, 56);
  int shown = 0;
  for (size_t at = 0; (at = text.find("\xc5\xbe", at)) != std::string::npos; at += 2) ++shown;
  EXPECT_EQ(shown, 60) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '?'), 1) << text;  // the question's own
  s.screen().keys({"n"});
  EXPECT_TRUE(wait_until([&] { return !contains(s.screen().text(), "already exists"); }, 15));
  EXPECT_EQ(read_file(s.server_dir() + "/" + name), "old");
}

// The edit field scrolls sideways: what is typed past its width stays in
// sight with the cursor, Home brings the start back, and the whole text is
// taken.
TEST(Characters, EditFieldScrollsWithTheCursor) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.screen().keys({"F7"});
  ASSERT_TRUE(s.screen().wait_for_text("Enter name of new directory"));
  // The box: 31 wide at column 24, its field 27 cells from column 26.
  const std::string name = std::string(40, 'x') + "\xc3\xa9" "END";  // é
  s.screen().type(name);
  ASSERT_TRUE(wait_until([&] { return contains(s.screen().text(), "\xc3\xa9" "END"); }, 15)) << s.screen().text();
  auto [row, column] = find_label(s.screen().cells(), "END");
  EXPECT_GE(column, 26);
  EXPECT_LE(column + 3, 26 + 27);
  Screen::Cursor cursor = s.screen().cursor();
  EXPECT_EQ(cursor.row, row);
  EXPECT_EQ(cursor.column, column + 3);  // just after the text
  s.screen().keys({"Home"});
  EXPECT_TRUE(wait_until([&] { return !contains(s.screen().text(), "END") && s.screen().cursor().column == 26; }, 15))
      << s.screen().text();
  EXPECT_EQ(Screen::span(s.screen().cells()[row], 26, 27), std::string(27, 'x'));
  s.screen().keys({"Enter"});
  EXPECT_TRUE(wait_until([&] { return path_exists(s.client_dir() + "/" + name); }, 15));
}

// "Normal colours" are the terminal's own: a light terminal keeps its light
// background in the banner, the key bar and a box's text.
TEST(Colours, NormalTextKeepsTheTerminalsOwnColours) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.screen().keys({"F1"});
  ASSERT_TRUE(s.screen().wait_for_text("Help for MirvoShell user interface:"));
  auto cells = s.screen().cells();
  auto own = [&](int row, int column, int count) {
    for (int i = column; i < column + count; ++i)
      if (cells[row][i].foreground != -1 || cells[row][i].background != -1) return false;
    return true;
  };
  EXPECT_TRUE(own(0, 0, 20)) << "banner";
  EXPECT_TRUE(own(24, 0, 60)) << "key bar";
  auto [row, column] = find_label(cells, "Help for MirvoShell");
  ASSERT_GE(row, 0);
  EXPECT_TRUE(own(row, column, 19)) << "box text";
}

// The footer's figures stay whole on a narrow terminal, its words giving
// way; one file is "1 file".
TEST(Footer, FiguresStayWholeOnANarrowTerminal) {
  ShellSession s;
  write_file(s.client_dir() + "/one", std::string(1000, 'x'));
  ASSERT_TRUE(s.start());
  s.screen().resize(40, 15);  // footers 18 columns wide
  ASSERT_TRUE(s.wait_for_row(14, "F2=FTP")) << s.screen().text();
  const std::regex whole(
      R"(^ *\d+ kB in +\d+ files?, +\d+ kB free$|^\d+ kB in \d+ files?, \d+ kB free$|^\d+ kB, \d+ files?, \d+ kB free$|)"
      R"(^\d+k \d+ files? \d+k free$|^\d+k \d+f \d+k free$|^\d+k \d+f \d+k$|^\d+k \d+ files?$|^\d+k \d+f$)");
  for (int side = 0; side < 2; ++side) {
    std::string footer = Screen::span(s.screen().cells()[12], side * 20 + 1, 18);
    footer.erase(footer.find_last_not_of(' ') + 1);
    EXPECT_TRUE(std::regex_match(footer, whole)) << footer;
    if (side == 0) {
      EXPECT_TRUE(std::regex_search(footer, std::regex(R"(^1k? 1(f| file))"))) << footer;
    }
  }
}

// With the time column alone a long name still keeps a blank before it.
TEST(Rows, TimeAloneKeepsABlankAfterTheName) {
  ShellSession s({.shell_settings = "ShowSize = No\nShowDate = No\nShowTime = Yes\n"});
  write_file(s.client_dir() + "/" + std::string(50, 'n'), "x");
  ASSERT_TRUE(s.start());
  // 37 columns after the mark: the name in 30 (cut, keeping its last three),
  // a blank, the time.
  std::string row = Screen::span(s.screen().cells()[5], 2, 37);
  EXPECT_TRUE(std::regex_match(row, std::regex(R"(n{26}~nnn \d\d:\d\d *)"))) << row;
}

// The viewer's status line gives the name the room of its hint when the
// name would not fit whole.
TEST(Viewer, StatusLineShowsAWholeLongName) {
  ShellSession s;
  const std::string name = std::string(50, 'v') + ".txt";
  write_file(s.client_dir() + "/" + name, "text\n");
  ASSERT_TRUE(s.start());
  s.screen().keys({"Down", "F3"});
  EXPECT_TRUE(s.wait_for_row(0, "'" + name + "' Line: 1  Page: 1/1")) << s.row(0);
  s.screen().keys({"Escape"});
  EXPECT_TRUE(laid_out(s.screen(), 80, 25));
}

// After F4 the panel is read again (what the editor made shows) with the
// cursor on the edited file; after a sort change the cursor stays on its
// file too.
TEST(Panel, IsReadAgainAfterAnEditAndKeepsItsFileThroughASort) {
  std::string tools = scratch_folder();
  write_file(tools + "/edit.sh", "#!/bin/sh\necho made > made-by-editor\n");
  ShellSession s({.shell_settings = "Editor = sh " + tools + "/edit.sh\n"});
  // By size "a" moves from the first row, whichever way the sizes go.
  write_file(s.client_dir() + "/a", std::string(200, 'a'));
  write_file(s.client_dir() + "/b", std::string(100, 'b'));
  write_file(s.client_dir() + "/c", std::string(300, 'c'));
  ASSERT_TRUE(s.start());
  s.screen().keys({"Down"});
  ASSERT_TRUE(cursor_on(s.screen(), "a"));
  s.screen().keys({"F4"});
  ASSERT_TRUE(s.screen().wait_for_text(" made-by-editor ")) << s.screen().text();
  EXPECT_TRUE(cursor_on(s.screen(), "a"));
  s.screen().keys({"F9"});
  ASSERT_TRUE(s.screen().wait_for_text("Dir listing"));
  s.screen().keys({"Down", "Enter", "Down", "Down", "Down", "Enter"});  // List sorting, by Size
  EXPECT_TRUE(wait_until([&] { return Screen::span(s.screen().cells()[5], 1, 3) != " a "; }, 15)) << s.screen().text();
  EXPECT_TRUE(cursor_on(s.screen(), "a")) << s.screen().text();
}

}  // namespace
}  // namespace mirvo::testing
