// Finding and choosing entries from the keyboard in MirvoShell, on a real
// terminal against a real server: the search by a name's first characters
// (its text in the footer, Backspace, and the keys that end it), "+" and "-"
// with a template, and Shift+Up/Down selecting as Insert does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../support/shell_session.h"

namespace mirvo::testing {
namespace {

constexpr int HALF = 40, WIDTH = 38, FIRST_ROW = 4, PAGE = 17, FOOTER_ROW = 22;

int column_of(int side) { return side * HALF + 1; }

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The row of panel `side` that shows the entry `name`, or -1.
int row_of(Screen& screen, int side, const std::string& name) {
  auto cells = screen.cells();
  for (int row = FIRST_ROW; row < FIRST_ROW + PAGE && row < static_cast<int>(cells.size()); ++row)
    if (Screen::span(cells[row], column_of(side) + 1, name.size() + 1) == name + " ") return row;
  return -1;
}

// The name under the cursor bar of panel `side` ("" when there is no bar).
std::string under_cursor(Screen& screen, int side) {
  auto cells = screen.cells();
  for (int row = FIRST_ROW; row < FIRST_ROW + PAGE && row < static_cast<int>(cells.size()); ++row) {
    if (!Screen::reversed(cells[row], column_of(side), WIDTH)) continue;
    std::string name = Screen::span(cells[row], column_of(side) + 1, 20);
    return name.substr(0, name.find(' '));
  }
  return "";
}

bool cursor_on(Screen& screen, int side, const std::string& name) {
  return wait_until([&] { return under_cursor(screen, side) == name; }, 10);
}

std::string footer(Screen& screen, int side) {
  auto cells = screen.cells();
  return static_cast<int>(cells.size()) > FOOTER_ROW ? trimmed(Screen::span(cells[FOOTER_ROW], column_of(side), WIDTH))
                                                      : "";
}

bool footer_is(Screen& screen, int side, const std::string& text) {
  return wait_until([&] { return footer(screen, side) == text; }, 10);
}

bool footer_has_totals(Screen& screen, int side) {
  return wait_until([&] { return contains(footer(screen, side), "kB free"); }, 10);
}

// The marks of `names` in panel `side` as one text (with UseMarks: "*" or
// "#" selected, " " or "<" not; "?" for a name not shown).
std::string marks(Screen& screen, int side, const std::vector<std::string>& names) {
  std::string out;
  auto cells = screen.cells();
  for (const std::string& name : names) {
    int row = row_of(screen, side, name);
    out += row < 0 ? "?" : Screen::span(cells[row], column_of(side), 1);
  }
  return out;
}

bool marks_are(Screen& screen, int side, const std::vector<std::string>& names, const std::string& expected) {
  return wait_until([&] { return marks(screen, side, names) == expected; }, 10);
}

std::string folder_of(ShellSession& s, int side) { return side == 0 ? s.client_dir() : s.server_dir(); }

class QuickSearch : public ::testing::TestWithParam<int> {};

// Letters move the cursor to the first name that starts with them, the
// text shows in the footer, a letter no name goes on with is not taken,
// Backspace takes the last one back; Escape, a cursor key and Enter end
// the search, and each of "-", "+" in a name is searched for, not acted on.
TEST_P(QuickSearch, LettersFindTheFirstNameThatStartsWithThem) {
  int side = GetParam();
  ShellSession s;
  for (const char* name : {"alpha", "beta", "bravo", "my-file", "my_file", "zeta"})
    write_file(folder_of(s, side) + "/" + name, name);
  mkdir((folder_of(s, side) + "/docs").c_str(), 0755);
  ASSERT_TRUE(s.start());
  Screen& screen = s.screen();
  if (side == 1) screen.keys({"Tab"});
  ASSERT_TRUE(cursor_on(screen, side, "..")) << screen.text();
  ASSERT_TRUE(footer_has_totals(screen, side)) << screen.text();

  screen.type("b");
  EXPECT_TRUE(cursor_on(screen, side, "beta")) << screen.text();
  EXPECT_TRUE(footer_is(screen, side, "Search: b")) << footer(screen, side);
  screen.type("r");
  EXPECT_TRUE(cursor_on(screen, side, "bravo")) << screen.text();
  EXPECT_TRUE(footer_is(screen, side, "Search: br")) << footer(screen, side);
  screen.type("x");  // no "brx...": the text and the cursor stay
  screen.keys({"BSpace"});
  EXPECT_TRUE(footer_is(screen, side, "Search: b")) << footer(screen, side);
  EXPECT_TRUE(cursor_on(screen, side, "beta")) << screen.text();
  // Escape ends the search alone: the cursor stays where it found.
  screen.keys({"Escape"});
  EXPECT_TRUE(footer_has_totals(screen, side)) << footer(screen, side);
  EXPECT_TRUE(cursor_on(screen, side, "beta"));

  // "-" goes into the text; Down ends the search and moves on.
  screen.type("my-");
  EXPECT_TRUE(cursor_on(screen, side, "my-file")) << screen.text();
  EXPECT_TRUE(footer_is(screen, side, "Search: my-")) << footer(screen, side);
  EXPECT_FALSE(contains(screen.text(), "Unselect"));
  screen.keys({"Down"});
  EXPECT_TRUE(footer_has_totals(screen, side)) << footer(screen, side);
  EXPECT_TRUE(cursor_on(screen, side, "my_file")) << screen.text();

  // A letter after the search ended starts a new one; Enter enters the folder found.
  screen.type("z");
  EXPECT_TRUE(cursor_on(screen, side, "zeta")) << screen.text();
  screen.type("d");  // no "zd...": not taken, so one Backspace empties the text
  screen.keys({"BSpace"});
  EXPECT_TRUE(footer_is(screen, side, "Search:")) << footer(screen, side);
  EXPECT_TRUE(cursor_on(screen, side, "zeta"));
  screen.type("do");
  EXPECT_TRUE(cursor_on(screen, side, "docs")) << screen.text();
  screen.keys({"Enter"});
  EXPECT_TRUE(wait_until([&] { return contains(Screen::span(screen.cells()[2], column_of(side), WIDTH), "/docs/"); },
                         10))
      << screen.text();
  EXPECT_TRUE(footer_has_totals(screen, side)) << footer(screen, side);
}

INSTANTIATE_TEST_SUITE_P(Sides, QuickSearch, ::testing::Values(0, 1),
                         [](const auto& p) { return std::string(p.param == 0 ? "Client" : "Server"); });

// Alt+key searches for a character that means something on its own; the
// search's text survives a new terminal size; a function key ends it and
// does its own work.
TEST(QuickSearchKeys, AltKeyStartsASearchAndAFunctionKeyEndsIt) {
  ShellSession s;
  for (const char* name : {"+plus", "-minus", "plain"}) write_file(s.client_dir() + "/" + name, name);
  ASSERT_TRUE(s.start());
  Screen& screen = s.screen();
  screen.keys({"M-+"});
  EXPECT_TRUE(cursor_on(screen, 0, "+plus")) << screen.text();
  EXPECT_TRUE(footer_is(screen, 0, "Search: +")) << footer(screen, 0);
  EXPECT_FALSE(contains(screen.text(), "Select the entries")) << screen.text();
  screen.keys({"BSpace", "M--"});
  EXPECT_TRUE(cursor_on(screen, 0, "-minus")) << screen.text();
  EXPECT_TRUE(footer_is(screen, 0, "Search: -")) << footer(screen, 0);
  screen.resize(100, 30);
  EXPECT_TRUE(wait_until([&] { return s.row(27).rfind(V + "Search: - ", 0) == 0; }, 15)) << screen.text();
  screen.resize(80, 25);
  ASSERT_TRUE(footer_is(screen, 0, "Search: -")) << screen.text();
  screen.keys({"F1"});
  ASSERT_TRUE(screen.wait_for_text("Help for MirvoShell user interface:")) << screen.text();
  screen.keys({"Enter"});
  EXPECT_TRUE(wait_until([&] { return !contains(screen.text(), "Help for MirvoShell"); }, 10));
  EXPECT_TRUE(footer_has_totals(screen, 0)) << footer(screen, 0);
  // The search is over: "p" starts a new one.
  screen.type("p");
  EXPECT_TRUE(cursor_on(screen, 0, "plain")) << screen.text();
  EXPECT_TRUE(footer_is(screen, 0, "Search: p")) << footer(screen, 0);
}

// The search follows the case rule: with CaseSensitive on "b" passes over
// "Beta"; with it off, names show in lower case and "B" finds "beta".
struct CaseRule {
  const char* setting;
  const char* typed;
  const char* found;
};

class QuickSearchCase : public ::testing::TestWithParam<CaseRule> {};

TEST_P(QuickSearchCase, FollowsTheCaseRule) {
  ShellSession s({.settings = GetParam().setting});
  for (const char* name : {"Beta", "bravo"}) write_file(s.client_dir() + "/" + name, name);
  ASSERT_TRUE(s.start());
  s.screen().type(GetParam().typed);
  EXPECT_TRUE(cursor_on(s.screen(), 0, GetParam().found)) << s.screen().text();
}

INSTANTIATE_TEST_SUITE_P(Settings, QuickSearchCase,
                         ::testing::Values(CaseRule{"CaseSensitive = Yes\n", "b", "bravo"},
                                           CaseRule{"CaseSensitive = No\n", "B", "beta"}),
                         [](const auto& p) { return std::string(p.index == 0 ? "Sensitive" : "Insensitive"); });

class Template : public ::testing::TestWithParam<int> {};

// "+" and "-" ask for a template, "*" first, and select or unselect what
// fits it; "*" still inverts; a malformed template is named and changes
// nothing, nor does Escape.
TEST_P(Template, PlusAndMinusSelectAndUnselectWhatFitsIt) {
  int side = GetParam();
  ShellSession s({.shell_settings = "UseMarks = Yes\n"});
  for (const char* name : {"a.txt", "b.txt", "c.log"}) write_file(folder_of(s, side) + "/" + name, name);
  mkdir((folder_of(s, side) + "/sub.txt").c_str(), 0755);
  const std::vector<std::string> names = {"..", "a.txt", "b.txt", "c.log", "sub.txt"};
  ASSERT_TRUE(s.start());
  Screen& screen = s.screen();
  if (side == 1) screen.keys({"Tab"});
  ASSERT_TRUE(marks_are(screen, side, names, "<   <")) << screen.text();

  screen.keys({"+"});
  ASSERT_TRUE(screen.wait_for_text("Select the entries that match")) << screen.text();
  EXPECT_TRUE(contains(screen.text(), " * ")) << screen.text();  // the field offers "*"
  screen.keys({"C-y"});
  screen.type("*.txt");
  screen.keys({"Enter"});
  EXPECT_TRUE(marks_are(screen, side, names, "<** #")) << marks(screen, side, names);
  EXPECT_TRUE(contains(footer(screen, side), "3 selected files")) << footer(screen, side);

  screen.keys({"-"});
  ASSERT_TRUE(screen.wait_for_text("Unselect the entries that match")) << screen.text();
  screen.keys({"C-y"});
  screen.type("A.TXT");  // CaseSensitive is on: fits none
  screen.keys({"Enter"});
  EXPECT_TRUE(wait_until([&] { return !contains(screen.text(), "Unselect the entries"); }, 10));
  screen.keys({"-", "C-y"});
  screen.type("b.*");
  screen.keys({"Enter"});
  // "a.txt" is still selected: "A.TXT" took nothing away.
  EXPECT_TRUE(marks_are(screen, side, names, "<*  #")) << marks(screen, side, names);

  screen.keys({"*"});
  EXPECT_TRUE(marks_are(screen, side, names, "< **<")) << marks(screen, side, names);

  screen.keys({"+", "C-y"});
  screen.type("[ab");
  screen.keys({"Enter"});
  EXPECT_TRUE(screen.wait_for_text("'[ab' is not a valid template.")) << screen.text();
  screen.keys({"Enter"});
  EXPECT_TRUE(wait_until([&] { return !contains(screen.text(), "not a valid template"); }, 10));
  screen.keys({"-", "C-y"});
  screen.type("c*");
  screen.keys({"Escape"});
  EXPECT_TRUE(wait_until([&] { return !contains(screen.text(), "Unselect the entries"); }, 10));
  // Inverted once more, the selection shows that neither changed anything.
  screen.keys({"*"});
  EXPECT_TRUE(marks_are(screen, side, names, "<*  #")) << marks(screen, side, names);

  // Enter on the "*" offered unselects everything.
  screen.keys({"-", "Enter"});
  EXPECT_TRUE(marks_are(screen, side, names, "<   <")) << marks(screen, side, names);
  EXPECT_TRUE(footer_has_totals(screen, side)) << footer(screen, side);
}

INSTANTIATE_TEST_SUITE_P(Sides, Template, ::testing::Values(0, 1),
                         [](const auto& p) { return std::string(p.param == 0 ? "Client" : "Server"); });

// Shift+Down and Shift+Up select or unselect the entry under the cursor
// and move on, as Insert does; ".." is never selected. Both terminal
// descriptions name the shifted arrows.
class ShiftArrows : public ::testing::TestWithParam<const char*> {};

TEST_P(ShiftArrows, SelectTheEntryAndMoveOn) {
  ShellSession s({.shell_settings = "UseMarks = Yes\n", .term = GetParam()});
  for (const char* name : {"a", "b", "c"}) write_file(s.client_dir() + "/" + name, name);
  const std::vector<std::string> names = {"..", "a", "b", "c"};
  ASSERT_TRUE(s.start());
  Screen& screen = s.screen();
  screen.keys({"S-Down"});  // on "..": only moves
  EXPECT_TRUE(cursor_on(screen, 0, "a")) << screen.text();
  EXPECT_EQ(marks(screen, 0, names), "<   ");
  screen.keys({"S-Down", "S-Down"});
  EXPECT_TRUE(marks_are(screen, 0, names, "<** ")) << marks(screen, 0, names);
  EXPECT_TRUE(cursor_on(screen, 0, "c")) << screen.text();
  screen.keys({"S-Up"});
  EXPECT_TRUE(marks_are(screen, 0, names, "<***")) << marks(screen, 0, names);
  EXPECT_TRUE(cursor_on(screen, 0, "b")) << screen.text();
  screen.keys({"S-Up"});
  EXPECT_TRUE(marks_are(screen, 0, names, "<* *")) << marks(screen, 0, names);
  EXPECT_TRUE(cursor_on(screen, 0, "a")) << screen.text();
  EXPECT_TRUE(wait_until([&] { return contains(footer(screen, 0), "2 selected files"); }, 10)) << footer(screen, 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ShiftArrows, ::testing::Values("tmux-256color", "xterm-256color"),
                         [](const auto& p) { return std::string(p.param).substr(0, 4); });

}  // namespace
}  // namespace mirvo::testing
