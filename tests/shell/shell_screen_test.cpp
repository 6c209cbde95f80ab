// MirvoShell on a real terminal against a real server over a virtual cable:
// the frame, the panels, their headers and footers, and how the shell ends.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "../support/shell_session.h"

namespace mirvo::testing {
namespace {

std::string padded(std::string text, int width) {
  text.resize(width, ' ');
  return text;
}

// The frame, titles, headers, rows and footers at a terminal size.
class Frame : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(Frame, StandsWhereThePersonExpectsIt) {
  auto [columns, rows] = GetParam();
  ShellSession s({.columns = columns, .rows = rows});
  write_file(s.client_dir() + "/local.txt", std::string(1000, 'x'));
  mkdir((s.server_dir() + "/remote_dir").c_str(), 0755);
  ASSERT_TRUE(s.start()) << s.screen().text();
  int half = columns / 2, width = half - 2;
  auto cells = s.screen().cells();
  ASSERT_GE(static_cast<int>(cells.size()), rows);

  EXPECT_TRUE(contains(Screen::span(cells[0], 0, columns), "MirvoShell")) << Screen::span(cells[0], 0, columns);
  // Top border with the two titles; the active (client) one in reverse video.
  EXPECT_EQ(Screen::span(cells[1], 0, 2), TL + H);
  EXPECT_EQ(Screen::span(cells[1], half - 1, 2), TR + TL);
  EXPECT_EQ(Screen::span(cells[1], columns - 1, 1), TR);
  EXPECT_EQ(Screen::span(cells[1], 2, 8), " Client ");
  EXPECT_TRUE(Screen::reversed(cells[1], 2, 8));
  EXPECT_EQ(Screen::span(cells[1], half + 2, 8), " Server ");
  EXPECT_FALSE(Screen::reversed(cells[1], half + 2, 8));
  struct utsname id;
  ASSERT_EQ(uname(&id), 0);
  std::string machine = std::string(" [") + id.machine + "/" + id.sysname + "] ";
  EXPECT_EQ(Screen::span(cells[1], 10, machine.size()), machine);
  EXPECT_EQ(Screen::span(cells[1], half + 10, machine.size()), machine);
  // Path headers, exactly half - 2 wide, between the borders.
  EXPECT_EQ(Screen::span(cells[2], 1, width), padded(real_path(s.client_dir()) + "/", width));
  EXPECT_EQ(Screen::span(cells[2], half + 1, width), padded(real_path(s.server_dir()) + "/", width));
  for (int row : {3, rows - 4}) {
    EXPECT_EQ(Screen::span(cells[row], 1, half - 2), repeat(H, half - 2)) << row;
    EXPECT_EQ(Screen::span(cells[row], half + 1, half - 2), repeat(H, half - 2)) << row;
  }
  // Vertical lines at 0, half - 1, half and the last column, rows 2 to LINES - 3.
  for (int row = 2; row <= rows - 3; ++row) {
    if (row == 3 || row == rows - 4) continue;
    for (int column : {0, half - 1, half, columns - 1}) EXPECT_EQ(Screen::span(cells[row], column, 1), V) << row;
  }
  EXPECT_EQ(Screen::span(cells[rows - 2], 0, 1), BL);
  EXPECT_EQ(Screen::span(cells[rows - 2], half - 1, 2), BR + BL);
  EXPECT_EQ(Screen::span(cells[rows - 2], columns - 1, 1), BR);
  // The panel windows: LINES - 8 rows from row 4, half - 2 columns at 1 and
  // half + 1; the cursor bar over the whole width of the client's "..".
  EXPECT_EQ(Screen::span(cells[4], 1, 3), "<..");
  EXPECT_TRUE(Screen::reversed(cells[4], 1, width));
  EXPECT_FALSE(cells[4][0].reverse || cells[4][half - 1].reverse);
  EXPECT_EQ(Screen::span(cells[5], 1, 10), " local.txt");
  EXPECT_EQ(Screen::span(cells[4], half + 1, 3), "<..");
  EXPECT_FALSE(Screen::reversed(cells[4], half + 1, 1));
  EXPECT_EQ(Screen::span(cells[5], half + 1, 11), "<remote_dir");
  // With ShowSize and ShowDate the name column is half - 24 wide, then the
  // size field and the date.
  EXPECT_EQ(Screen::span(cells[5], 1 + 1 + (half - 24), 11), "      1000 ");
  EXPECT_EQ(Screen::span(cells[rows - 5], 1, width), std::string(width, ' '));
  // Footers: the totals lines, one file said as one; where the free space
  // needs the room, the padding goes first.
  EXPECT_TRUE(std::regex_search(Screen::span(cells[rows - 3], 1, width), std::regex("^ *1 kB in +1 file, +\\d+ kB free")))
      << Screen::span(cells[rows - 3], 1, width);
  EXPECT_TRUE(std::regex_search(Screen::span(cells[rows - 3], half + 1, width),
                                std::regex("^ *0 kB in +1 file, +\\d+ kB free")))
      << Screen::span(cells[rows - 3], half + 1, width);
  // The function-key bar, COLS - 1 characters; the shifted keys follow
  // where they fit whole.
  std::string bar = "  F2=FTP F3=View F4=Edit F5=Copy F6=Move F7=MkDir F8=Delete F9=Menu F10=LQuit ";
  const std::string shifted = "S-F5=CopyAs S-F6=Rename ";
  if (static_cast<int>(bar.size() + shifted.size()) <= columns - 1) bar += shifted;
  // (Blanks in the terminal's own colours at a row's end are not read back.)
  EXPECT_EQ(padded(Screen::span(cells[rows - 1], 0, columns - 1), columns - 1),
            padded(bar, columns - 1).substr(0, columns - 1));
  s.screen().keys({"F10"});
  EXPECT_EQ(s.client_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Frame, ::testing::Values(std::pair{80, 25}, std::pair{132, 43}),
                         [](const auto& p) {
                           return std::to_string(p.param.first) + "x" + std::to_string(p.param.second);
                         });

// F10 leaves the server waiting for its next client; Shift+F10 ends it;
// Shift+F8 (F20 on these terminals) ends nothing.
TEST(Quit, F10LeavesTheServerWaitingAndShiftF10EndsIt) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.screen().keys({"F10"});
  EXPECT_EQ(s.client_exit(), 0);
  EXPECT_TRUE(wait_until([&] { return contains(s.server().output(), "Server will wait for another connection"); },
                         10))
      << s.server().output();
  EXPECT_EQ(s.server_exit(0.5), -1);  // still there, and now killed

  ShellSession t;
  ASSERT_TRUE(t.start());
  t.screen().keys({"S-F8"});
  t.screen().keys({"Tab"});  // something to see that the shell went on
  EXPECT_TRUE(wait_until([&] { return Screen::reversed(t.screen().cells()[1], 41 + 1, 8); }, 10));
  EXPECT_FALSE(t.screen().ended());
  t.screen().keys({"S-F10"});
  EXPECT_EQ(t.client_exit(), 0) << t.screen().text();
  EXPECT_EQ(t.server_exit(), 0);
  EXPECT_TRUE(contains(t.server().output(), "QUIT command received")) << t.server().output();
}

// Shift+F10 as each kind of terminal sends it, told apart by the terminal's
// description: xterm and its kind number shifted keys from F13 (Shift+F10 is
// F22, Shift+F8 F20), the Linux console, rxvt and the vt220 from F11
// (Shift+F10 is F20, Shift+F8 F18). Shift+F8 ends nothing on any of them.
struct ShiftKeys {
  const char* term;
  const char* shift_f8;
  const char* shift_f10;
};

class ShiftF10 : public ::testing::TestWithParam<ShiftKeys> {};

TEST_P(ShiftF10, EndsBothSidesAndShiftF8EndsNothing) {
  const ShiftKeys& k = GetParam();
  ShellSession s({.term = k.term});
  ASSERT_TRUE(s.start()) << s.screen().text();
  s.screen().type(k.shift_f8);
  s.screen().keys({"Tab"});  // something to see that the shell went on
  EXPECT_TRUE(wait_until([&] { return Screen::reversed(s.screen().cells()[1], 41 + 1, 8); }, 10)) << s.screen().text();
  EXPECT_FALSE(s.screen().ended());
  EXPECT_FALSE(contains(s.server().output(), "QUIT command received"));
  s.screen().type(k.shift_f10);
  EXPECT_EQ(s.client_exit(), 0) << s.screen().text();
  EXPECT_EQ(s.server_exit(), 0);
  EXPECT_TRUE(contains(s.server().output(), "QUIT command received")) << s.server().output();
}

INSTANTIATE_TEST_SUITE_P(Terminals, ShiftF10,
                         ::testing::Values(ShiftKeys{"xterm-256color", "\x1b[19;2~", "\x1b[21;2~"},
                                           ShiftKeys{"linux", "\x1b[32~", "\x1b[34~"},
                                           ShiftKeys{"rxvt", "\x1b[32~", "\x1b[34~"},
                                           ShiftKeys{"vt220", "\x1b[32~", "\x1b[34~"}),
                         [](const auto& p) {
                           std::string name = p.param.term;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A resized terminal is laid out again for its size; one too small for the
// frame gets a line saying so, and the shell goes on when it grows again.
TEST(Resize, LaysTheScreenOutAgainAndSaysWhenItIsTooSmall) {
  ShellSession s;
  write_file(s.client_dir() + "/kept.txt", "x");
  ASSERT_TRUE(s.start());
  s.screen().keys({"Down"});
  s.screen().resize(100, 30);
  auto laid_out = [&](int columns, int rows) {
    return wait_until(
        [&] {
          auto cells = s.screen().cells();
          int half = columns / 2;
          return static_cast<int>(cells.size()) >= rows && contains(Screen::span(cells[rows - 1], 0, columns), "F10=LQuit") &&
                 Screen::span(cells[1], half - 1, 2) == TR + TL && Screen::span(cells[rows - 2], half - 1, 2) == BR + BL &&
                 Screen::span(cells[1], half + 2, 8) == " Server " && Screen::reversed(cells[1], 2, 8) &&
                 Screen::span(cells[5], 1, 9) == " kept.txt" && Screen::reversed(cells[5], 1, half - 2) &&
                 contains(Screen::span(cells[rows - 3], half + 1, 10), "0 kB ");
        },
        10);
  };
  EXPECT_TRUE(laid_out(100, 30)) << s.screen().text();
  s.screen().resize(30, 8);
  EXPECT_TRUE(wait_until([&] { return s.row(0) == "MirvoShell needs 40x10 or more"; }, 10))
      << s.screen().text();
  EXPECT_FALSE(contains(s.screen().text(), "F10=LQuit"));
  s.screen().keys({"Tab"});  // keys other than the quitting ones wait for a usable screen
  s.screen().resize(80, 25);
  EXPECT_TRUE(laid_out(80, 25)) << s.screen().text();
  s.screen().keys({"F10"});
  EXPECT_EQ(s.client_exit(), 0);
}

// The fatal end as the person sees it: the shell's screen gone, `message`
// and the question, then status 255 after Return with the port at rest.
void expect_fatal_end(ShellSession& s, const std::string& message) {
  ASSERT_TRUE(s.screen().wait_for_text("Press Return to exit.", 30)) << s.screen().text();
  std::string text = s.screen().text();
  EXPECT_TRUE(contains(text, message + "\nPress Return to exit.")) << text;
  EXPECT_FALSE(contains(text, "F10=LQuit")) << text;
  s.screen().keys({"Enter"});
  EXPECT_EQ(s.client_exit(), 255);
  EXPECT_FALSE(s.bench().client_strobe_raised());
}

// Ctrl-C, or the other side gone, gives the terminal back before the
// message; the client ends with 255 and its port at rest.
TEST(Failure, CtrlCLeavesFullScreenBeforeTheMessage) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.screen().keys({"C-c"});
  expect_fatal_end(s, "MirvoShell interrupted by user.");
}

TEST(Failure, AServerGoneEndsTheShellWithTheLinkMessage) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  stop(s.server());
  s.screen().keys({"C-r"});  // the client panel reloads locally: nothing to wait for
  s.screen().keys({"Tab", "C-r"});
  expect_fatal_end(s,
                   "The other computer stopped answering: it may have been stopped or disconnected.\n"
                   "Timeout. Please increase Timeout value in MIRVO config file.");
}

// Without a "[MIRVOSHELL]" section the shell writes one with the defaults.
TEST(Settings, AMissingSectionIsWrittenWithTheDefaults) {
  ShellSession s;
  ASSERT_FALSE(contains(read_file(s.client_config()), "[MIRVOSHELL]"));
  ASSERT_TRUE(s.start());
  std::string cfg = read_file(s.client_config());
  for (const char* line : {"[MIRVOSHELL]", "UseColors = Yes", "UseMarks = No", "SmoothScroll = Yes", "ShowSize = Yes",
                           "ShowDate = Yes", "ShowTime = No"})
    EXPECT_TRUE(contains(cfg, line)) << line << "\n" << cfg;
  EXPECT_TRUE(contains(cfg, "Shell = Yes")) << cfg;
}

// The settings shape the rows: all columns off gives a 37-column name; all
// on gives 10 and the time; UseMarks marks selected entries.
TEST(Settings, ColumnsAndMarksFollowTheSection) {
  ShellSession s({.shell_settings = "ShowSize = No\nShowDate = No\nShowTime = No\nUseMarks = Yes\n"});
  std::string name(37, 'n');
  write_file(s.client_dir() + "/" + name, "x");
  write_file(s.client_dir() + "/" + name + "_longer", "x");
  ASSERT_TRUE(s.start());
  EXPECT_EQ(s.row(5).substr(3, 38), " " + name) << s.screen().text();
  EXPECT_EQ(s.row(6).substr(3, 38), " " + std::string(33, 'n') + "~ger") << s.screen().text();
  s.screen().keys({"Down", "IC"});
  EXPECT_TRUE(wait_until([&] { return s.row(5).substr(3, 2) == "*n"; }, 10)) << s.screen().text();

  ShellSession t({.shell_settings = "ShowSize = Yes\nShowDate = Yes\nShowTime = Yes\n"});
  write_file(t.client_dir() + "/" + name, "x");
  ASSERT_TRUE(t.start());
  std::string row = t.row(5).substr(3);  // past the border's bytes
  EXPECT_EQ(row.substr(0, 11), " " + name.substr(0, 6) + "~nnn") << t.screen().text();
  EXPECT_TRUE(std::regex_search(row, std::regex("^ n{6}~nnn {9}1 \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d"))) << row;
}

}  // namespace
}  // namespace mirvo::testing
