// The menu on a real terminal: where each level stands and how it looks,
// what the keys do, and what one F9 changes: settings, the parameter record
// a scripted server receives (only when something it carries changed), the
// path boxes and the saved configuration file.
#include "menu_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../support/peer.h"
#include "driver_screen.h"

namespace mirvo::testing {
namespace {

// The screen shows only the backdrop of dots above its last row: no menu.
bool menu_gone(Screen& screen) {
  // Rows 0 to 23 must be 80 dots each. A snapshot with fewer rows counts as not yet gone, so a
  // caller that polls simply looks again.
  auto rows = screen.rows();
  for (int r = 0; r < 24; ++r)
    if (r >= static_cast<int>(rows.size()) || rows[r] != repeat(".", 80)) return false;
  return true;
}

// Runs the menu driver with the given arguments. The base class puts the tool's path before them
// and the result file's path after them, so arguments that may be left out have to come at the end
// here.
class MenuOnScreen : public Driver {
 public:
  explicit MenuOnScreen(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& env = {})
      : Driver("shell_menu_driver", std::move(args), "tmux-256color", env) {}

  // Waits until the box of `items` stands at (`row`, `column`) with item
  // `plain` highlighted.
  bool wait_box(int row, int column, const std::vector<std::string>& items, int plain) {
    // The full name is needed: inside the class, plain wait_box finds this member, which hides the
    // free function of the same name and takes other arguments.
    return mirvo::testing::wait_box(screen(), row, column, items, plain);
  }
};

TEST(MenuScreen, TheTopLevelStandsInTheCornerInverseWithTheFirstItemPlain) {
  // The two numbers after "show" are the column and then the row asked for the menu's top-left
  // corner.
  MenuOnScreen menu({"show", "0", "0"});
  ASSERT_TRUE(menu.wait_box(0, 0, TOP, 0)) << menu.screen().text();
  // 16 rows by 22 columns: the cells right of it and below it are untouched.
  auto cells = menu.screen().cells();
  for (int r = 0; r <= 15; ++r) EXPECT_EQ(Screen::span(cells[r], 22, 58), repeat(".", 58)) << r;
  EXPECT_EQ(Screen::span(cells[16], 0, 80), repeat(".", 80));
  menu.press({"Escape"});
  EXPECT_EQ(menu.result(), "result=0\n");
  // The result file and the screen are read separately, so the screen is polled rather than
  // expected to be clear as soon as the result is there.
  EXPECT_TRUE(wait_until([&] { return menu_gone(menu.screen()); }, 5)) << menu.screen().text();
}

// One submenu and the keys that open it from the freshly opened menu. The index in `parent` counts
// separators, as TOP does, so "List sorting" is 2.
struct SubmenuCase {
  const char* name;
  std::vector<std::string> keys;
  int parent;  // the item of the top level that opened it
  std::vector<std::string> items;
};

class SubmenuPlace : public ::testing::TestWithParam<SubmenuCase> {};

TEST_P(SubmenuPlace, OpensBesideItsItemAndLeftClosesOnlyIt) {
  const SubmenuCase& c = GetParam();
  MenuOnScreen menu({"show", "0", "0"});
  ASSERT_TRUE(menu.wait_box(0, 0, TOP, 0));
  menu.press(c.keys);
  // With the top box at row 0, item i is drawn at row i + 1, below the border. A submenu whose own
  // border is at row `parent` therefore has its first item level with the item that opened it.
  ASSERT_TRUE(menu.wait_box(c.parent, BOX, c.items, 0)) << menu.screen().text();
  auto cells = menu.screen().cells();
  EXPECT_TRUE(shows_box(cells, 0, 0, TOP));
  // The parent item stays highlighted while its submenu is open, so both levels show where the
  // user is.
  EXPECT_EQ(highlighted(cells, 0, 0, static_cast<int>(TOP.size())), c.parent);

  menu.press({"Left"});
  EXPECT_TRUE(wait_until(
      [&] {
        auto now = menu.screen().cells();
        // The submenu's whole area, its items and two border rows, has to be backdrop again, while
        // the top box beside it keeps its highlight on the parent.
        for (int r = c.parent; r < c.parent + static_cast<int>(c.items.size()) + 2; ++r)
          if (Screen::span(now[r], BOX, BOX) != repeat(".", BOX)) return false;
        return shows_box(now, 0, 0, TOP) && highlighted(now, 0, 0, static_cast<int>(TOP.size())) == c.parent;
      },
      5))
      << menu.screen().text();
  // An empty result means the driver has not finished. The wait is expected to run out here, so it
  // is kept short. The next Left, now at the top level, is what ends the menu with 0.
  EXPECT_EQ(menu.result(0.3), "");  // still open
  menu.press({"Left"});
  EXPECT_EQ(menu.result(), "result=0\n");
}

// One Down goes from item 0 to 2 and a second to 4, as the separators between them are passed
// over. Enter and Right are both tried as the key that opens. The last argument makes the case's
// name part of the test's name, so names must be unique and hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Levels, SubmenuPlace,
                         ::testing::Values(SubmenuCase{"dir_listing_by_enter", {"Enter"}, 0, LISTING},
                                           SubmenuCase{"list_sorting_by_right", {"Down", "Right"}, 2, SORTING},
                                           SubmenuCase{"set_options", {"Down", "Down", "Enter"}, 4, OPTIONS}),
                         [](const auto& p) { return std::string(p.param.name); });

// Keys pressed in the freshly opened menu, and the index in TOP, separators counted, where the
// highlight must end.
struct MoveCase {
  const char* name;
  std::vector<std::string> keys;
  int top;  // the top level's highlighted item afterwards
};

class MenuMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MenuMoves, SkipSeparatorsAndWrap) {
  const MoveCase& c = GetParam();
  MenuOnScreen menu({"show", "0", "0"});
  ASSERT_TRUE(menu.wait_box(0, 0, TOP, 0));
  menu.press(c.keys);
  EXPECT_TRUE(menu.wait_box(0, 0, TOP, c.top)) << menu.screen().text();
}

// The items that can be highlighted are 0, 2, 4, 6, 7, 8, 9, 11 and 13. That makes nine, so nine
// Downs come round to 0 again, and two Ups from 0 go to 13 and then 11. A new item in TOP changes
// these counts.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuMoves,
    ::testing::Values(MoveCase{"down_skips_the_separator", {"Down"}, 2}, MoveCase{"up_wraps_to_the_last", {"Up"}, 13},
                      MoveCase{"down_wraps_to_the_first",
                               {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down"},
                               0},
                      MoveCase{"up_twice", {"Up", "Up"}, 11},
                      MoveCase{"right_on_an_item_without_submenu_does_nothing", {"Up", "Up", "Right"}, 11},
                      MoveCase{"other_keys_do_nothing", {"x", "Tab", "NPage"}, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// `result` is the command number the menu returns, or 0 when it is closed without a command. It is
// not the item's position: "Compare panels" is item 8 and returns 5.
struct ChoiceCase {
  const char* name;
  std::vector<std::string> keys;
  int result;
};

class MenuChoices : public ::testing::TestWithParam<ChoiceCase> {};

// A choice made in a submenu has to close the top level as well, so the whole backdrop is checked
// after the result.
TEST_P(MenuChoices, ReturnTheCommandAndCloseEveryLevel) {
  const ChoiceCase& c = GetParam();
  MenuOnScreen menu({"show", "0", "0"});
  ASSERT_TRUE(menu.wait_box(0, 0, TOP, 0));
  menu.press(c.keys);
  EXPECT_EQ(menu.result(), "result=" + std::to_string(c.result) + "\n");
  EXPECT_TRUE(wait_until([&] { return menu_gone(menu.screen()); }, 5)) << menu.screen().text();
}

// The paths follow from the skipping and wrapping of the highlight. In "List sorting", one Up from
// "by Name" wraps to "Reverse", and five Downs reach the same item past the separator, so both
// give 106. Right on "Save settings" has no submenu to open and leaves the highlight there for
// Enter, which gives 4.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuChoices,
    ::testing::Values(
        ChoiceCase{"back_to_mirvoshell", {"Up", "Enter"}, 0}, ChoiceCase{"save_settings", {"Up", "Up", "Enter"}, 4},
        ChoiceCase{"send_as_you_save", {"Up", "Up", "Up", "Enter"}, 8},
        ChoiceCase{"compare_panels", {"Up", "Up", "Up", "Up", "Enter"}, 5},
        ChoiceCase{"time", {"Enter", "Down", "Down", "Enter"}, 203},
        ChoiceCase{"reverse_by_wrapping_up", {"Down", "Enter", "Up", "Enter"}, 106},
        ChoiceCase{
            "reverse_past_the_separator", {"Down", "Enter", "Down", "Down", "Down", "Down", "Down", "Enter"}, 106},
        ChoiceCase{"smooth_scrolling_past_the_separator", {"Down", "Down", "Right", "Down", "Down", "Enter"}, 301},
        ChoiceCase{"right_then_enter", {"Up", "Up", "Right", "Enter"}, 4},
        ChoiceCase{"left_returns_to_the_top_level", {"Enter", "Left", "Down", "Enter", "Enter"}, 101},
        ChoiceCase{"escape_in_a_submenu_closes_all", {"Down", "Enter", "Down", "Escape"}, 0},
        ChoiceCase{"f9_in_a_submenu_closes_all", {"Down", "Down", "Enter", "F9"}, 0},
        ChoiceCase{"f10_in_a_submenu_closes_all", {"Enter", "F10"}, 0},
        ChoiceCase{"left_at_the_top_level_closes", {"Down", "Left"}, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(MenuScreen, DisabledItemsAreDashedAndNeverHighlighted) {
  // "List sorting" and "Size" disabled; the screen has no dim attribute.
  MenuOnScreen menu({"show", "0", "0", "1", "201"});
  std::vector<std::string> top = TOP;
  // A disabled item keeps its text and its ">", but its blank mark and its padding are drawn as
  // dashes.
  top[2] = "-List sorting------>";
  ASSERT_TRUE(menu.wait_box(0, 0, top, 0)) << menu.screen().text();
  menu.press({"Down"});
  // From item 0 the highlight passes separator 1, disabled item 2 and separator 3, and lands on 4.
  ASSERT_TRUE(menu.wait_box(0, 0, top, 4));
  menu.press({"Up", "Enter"});
  // The submenu's highlight starts on the first enabled item; its check
  // mark still shows on the disabled one.
  std::vector<std::string> listing = LISTING;
  // The "+" stays in the mark's cell. This item has no submenu, so the dashes run through the last
  // cell as well.
  listing[0] = "+Size---------------";
  ASSERT_TRUE(menu.wait_box(0, BOX, listing, 1)) << menu.screen().text();
  // Up from "Date" would come to "Size", which is disabled, so the highlight goes on round to
  // "Time", item 2. Enter then returns that item's number, 203.
  menu.press({"Up"});
  ASSERT_TRUE(menu.wait_box(0, BOX, listing, 2));
  menu.press({"Enter"});
  EXPECT_EQ(menu.result(), "result=203\n");
}

TEST(MenuScreen, AMenuNearTheEdgesIsMovedOntoTheScreen) {
  // Fourteen items from row 20 would pass row 22, and 22 columns from 70 the
  // last column: the box moves to row 22 - 14 and column 57.
  MenuOnScreen menu({"show", "70", "20"});
  // The moved box covers rows 8 to 23 and columns 57 to 78, so the last row and the last column of
  // the 80x25 screen stay free.
  ASSERT_TRUE(menu.wait_box(8, 57, TOP, 0)) << menu.screen().text();
  menu.press({"Up", "Up", "Enter"});
  EXPECT_EQ(menu.result(), "result=4\n");
}

// One F9 of a client whose server is a scripted peer that logs every
// parameter record it receives.
class MenuSession {
 public:
  // The client's configuration file holds `text`; `save_as` (when given) is
  // where Save settings writes.
  explicit MenuSession(const std::string& text, const std::string& save_as = "") : dir_(scratch_folder()) {
    // The file must be written before the client starts below, since its path is one of the
    // client's arguments.
    std::string config = dir_ + "/mirvo.cfg";
    write_file(config, text);
    std::string cable = dir_ + "/cable";
    // The peer is the server's end of the cable. It accepts M_PARS and M_QUIT and fails on any
    // other word, so a menu action that sent some other command would be noticed. Its printed
    // lines are the log that peer_log() returns.
    peer_ = fork_peer(cable, 'b', 0, dir_ + "/peer.out", [] {
      for (;;) {
        wait_for_client();
        uint16_t word = read_word();
        if (word == M_QUIT) break;
        PEER_CHECK(word == M_PARS);
        unsigned flags = read_word();
        // This value is not logged, but it has to be read: the words follow each other on the
        // cable, and left there it would be taken for the line count and the sort letter.
        read_long();
        unsigned lines = read_word();
        unsigned sort = read_word();
        std::printf("PARS flags=%u lines=%u sort=%c\n", flags, lines, static_cast<char>(sort));
      }
      std::printf("QUIT\n");
      return 0;
    });
    // The save path is optional and comes last of these. The driver's base class adds the result
    // path behind it.
    std::vector<std::string> args = {"interact", config};
    if (!save_as.empty()) args.push_back(save_as);
    // MIRVO_CABLE names the same path that was given to fork_peer, which is how the client and the
    // peer come together.
    menu_ =
        std::make_unique<MenuOnScreen>(args, std::vector<std::pair<std::string, std::string>>{{"MIRVO_CABLE", cable}});
  }
  // A test that stops early at an ASSERT may leave the client without a quit, and the peer would
  // go on waiting for it. Stopping the peer here ends it in that case too.
  ~MenuSession() { stop(peer_); }

  MenuOnScreen& menu() { return *menu_; }
  const std::string& dir() const { return dir_; }
  // What the peer received, once the client has quit.
  std::string peer_log() {
    // Call this after the menu has closed: the peer's loop ends at the client's M_QUIT, and until
    // then this waits, for up to 20 seconds. A session without changes gives just "QUIT\n".
    wait_for(peer_, 20);
    return peer_.output();
  }

 private:
  std::string dir_;
  Process peer_;
  std::unique_ptr<MenuOnScreen> menu_;
};

// A configuration file with `main` and `shell` added to its two sections.
std::string config(const std::string& main, const std::string& shell) {
  // `main` goes to the end of the first section, after the defaults written here. A test may thus
  // name a key a second time, such as "CRC = Yes" after "CRC = No", and counts on the later line
  // holding. Both arguments must be whole lines with their newline.
  return "[MIRVO]\nCaseSensitive = No\nOverwritting = No\nProcessSubDir = Yes\nKeepTimeStamp = Yes\nCRC = No\n"
         "DirectoryLines = 300\n" +
         main + "[MIRVOSHELL]\n" + shell;
}

// The settings line of the driver's result for `name`.
std::string setting(const std::string& result, const std::string& name) {
  // Takes what stands between "name=" and the end of that line: in "CRC=1\n" the name is found at
  // 0 and the newline at 5, so one character from position 4 is returned, "1". A missing name
  // gives a text that no expected value equals, so the comparison fails and shows why.
  size_t at = result.find(name + "=");
  if (at == std::string::npos) return "<missing>";
  size_t end = result.find('\n', at);
  return result.substr(at + name.size() + 1, end - at - name.size() - 1);
}

// One visit to the menu. A capital DirSort letter is the plain order and a small one its reverse,
// so "Reverse" turns "N" into "n" and back, while choosing another order keeps the case: "s"
// becomes "d". "U" has no reverse and stays. An empty `sent` means that no record may go out.
struct F9Case {
  const char* name;
  std::string main;  // extra "[MIRVO]" lines
  std::string shell;
  std::vector<std::string> keys;
  std::vector<std::pair<std::string, std::string>> after;  // settings afterwards
  std::string sent;                                        // what the server received before QUIT
};

class OneF9 : public ::testing::TestWithParam<F9Case> {};

TEST_P(OneF9, ChangesSettingsAndSendsTheRecordOnlyWhenItChanged) {
  const F9Case& c = GetParam();
  MenuSession session(config(c.main, c.shell));
  ASSERT_TRUE(session.menu().wait_box(0, 0, TOP, 0)) << session.menu().screen().text();
  session.menu().press(c.keys);
  std::string result = session.menu().result();
  ASSERT_FALSE(result.empty()) << session.menu().screen().text();
  // Just the settings named in the case are compared, so a case lists the one it changes and those
  // it wants to see unchanged.
  for (const auto& [name, value] : c.after) EXPECT_EQ(setting(result, name), value) << name;
  // The whole log is compared, so a record sent twice, or sent without need, fails too. The flags
  // add up: 4 + 8 = 12 in the base file, and 28 once the checksum adds 16. Column and scrolling
  // choices are not in the record and expect QUIT alone.
  EXPECT_EQ(session.peer_log(), c.sent + "QUIT\n");
}

// The record's flags in these files: ProcessSubDir 4 and KeepTimeStamp 8.
INSTANTIATE_TEST_SUITE_P(
    Choices, OneF9,
    ::testing::Values(
        F9Case{"reverse_of_name",
               "DirSort = N\n",
               "",
               {"Down", "Enter", "Up", "Enter"},
               {{"DirSort", "n"}},
               "PARS flags=12 lines=300 sort=n\n"},
        F9Case{"reverse_again",
               "DirSort = n\n",
               "",
               {"Down", "Enter", "Up", "Enter"},
               {{"DirSort", "N"}},
               "PARS flags=12 lines=300 sort=N\n"},
        F9Case{
            "unsorted_has_no_reverse", "DirSort = U\n", "", {"Down", "Enter", "Up", "Enter"}, {{"DirSort", "U"}}, ""},
        F9Case{"by_date_keeps_reverse",
               "DirSort = s\n",
               "",
               {"Down", "Enter", "Down", "Down", "Enter"},
               {{"DirSort", "d"}},
               "PARS flags=12 lines=300 sort=d\n"},
        F9Case{"by_size",
               "",
               "",
               {"Down", "Enter", "Down", "Down", "Down", "Enter"},
               {{"DirSort", "S"}},
               "PARS flags=12 lines=300 sort=S\n"},
        F9Case{"the_same_order_sends_nothing",
               "DirSort = E\n",
               "",
               {"Down", "Enter", "Down", "Enter"},
               {{"DirSort", "E"}},
               ""},
        F9Case{"control_checksum",
               "",
               "",
               {"Down", "Down", "Enter", "Enter"},
               {{"CRC", "1"}, {"DirSort", "N"}},
               "PARS flags=28 lines=300 sort=N\n"},
        F9Case{"always_overwrite_off",
               "Overwritting = Yes\n",
               "",
               {"Down", "Down", "Enter", "Down", "Enter"},
               {{"Overwritting", "0"}},
               "PARS flags=12 lines=300 sort=N\n"},
        F9Case{"size_column_sends_nothing", "", "", {"Enter", "Enter"}, {{"ShowSize", "0"}, {"ShowDate", "1"}}, ""},
        F9Case{"time_column_sends_nothing", "", "ShowTime = No\n", {"Enter", "Up", "Enter"}, {{"ShowTime", "1"}}, ""},
        F9Case{"smooth_scrolling_sends_nothing",
               "",
               "",
               {"Down", "Down", "Enter", "Down", "Down", "Enter"},
               {{"SmoothScroll", "0"}},
               ""},
        F9Case{"back_changes_nothing",
               "DirSort = d\nCRC = Yes\n",
               "ShowSize = No\n",
               {"Up", "Enter"},
               {{"DirSort", "d"}, {"CRC", "1"}, {"ShowSize", "0"}, {"SmoothScroll", "1"}},
               ""},
        F9Case{"escape_changes_nothing", "", "", {"Down", "Enter", "Up", "Escape"}, {{"DirSort", "N"}}, ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(MenuSessionScreen, CheckMarksComeFromTheSettingsAtEveryOpening) {
  // The values differ from the defaults in each submenu, so marks that were fixed rather than
  // taken from the settings would show. The single letter "e" accounts for two marks, "by Ext" and
  // "Reverse".
  MenuSession session(
      config("DirSort = e\nCRC = Yes\nOverwritting = Yes\n", "ShowSize = No\nShowTime = Yes\nSmoothScroll = No\n"));
  MenuOnScreen& menu = session.menu();
  ASSERT_TRUE(menu.wait_box(0, 0, TOP, 0));
  menu.press({"Enter"});
  EXPECT_TRUE(menu.wait_box(0, BOX, {item("Size"), item("Date", false, '+'), item("Time", false, '+')}, 0))
      << menu.screen().text();
  // Left returns to the item that opened the submenu, and Down then moves to the next one past the
  // separator, so the same three keys lead on to each further submenu.
  menu.press({"Left", "Down", "Enter"});
  EXPECT_TRUE(menu.wait_box(2, BOX,
                            {item("by Name"), item("by Ext", false, '+'), item("by Date"), item("by Size"),
                             item("Unsorted"), SEPARATOR, item("Reverse", false, '+')},
                            0))
      << menu.screen().text();
  menu.press({"Left", "Down", "Enter"});
  EXPECT_TRUE(
      menu.wait_box(4, BOX,
                    {item("Control checksum", false, '+'), item("Always overwrite", false, '+'), SEPARATOR,
                     item("Smooth scrolling"), item("DirectoryLines"), item("Path to viewer"), item("Path to editor"),
                     item("Path to TMP")},
                    0))
      << menu.screen().text();
  menu.press({"Escape"});
  // Opening the submenus and leaving must not alter a setting, and so the server gets no record
  // either.
  EXPECT_EQ(setting(menu.result(), "DirSort"), "e");
  EXPECT_EQ(session.peer_log(), "QUIT\n");
}

// A path item of "Set options" and the texts its box shows. `ups` counts back from the first item
// by wrapping round the end: one Up reaches "Path to TMP", two "Path to editor" and three "Path to
// viewer".
struct PathCase {
  const char* name;
  int ups;  // from "Control checksum"
  const char* title;
  const char* prompt;
  const char* setting;
};

class PathBoxes : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathBoxes, EnterTakesTheTextAndCancelChangesNothing) {
  const PathCase& c = GetParam();
  const std::string shell = "Viewer = most -w\nEditor = vi\nTempDir = /var/tmp\n";
  // Accepting and cancelling each get a session of their own, so the text taken in the first round
  // cannot be mistaken for the old value in the second.
  for (bool accept : {true, false}) {
    MenuSession session(config("", shell));
    MenuOnScreen& menu = session.menu();
    ASSERT_TRUE(menu.wait_box(0, 0, TOP, 0));
    menu.press({"Down", "Down", "Enter"});
    for (int i = 0; i < c.ups; ++i) menu.press({"Up"});
    menu.press({"Enter"});
    // The keys that follow are meant for the box. Waiting for its prompt makes sure they are not
    // typed into the menu instead.
    ASSERT_TRUE(menu.screen().wait_for_text(c.prompt)) << menu.screen().text();
    EXPECT_TRUE(menu.screen().wait_for_text(c.title));
    // Ctrl-Y comes before the text because the setting must end up as exactly what is typed,
    // whatever the box held. The space and "$HOME" have to come through as they stand, neither
    // split nor expanded.
    menu.press({"C-y", "=/opt/x y/run $HOME", accept ? "Enter" : "Escape"});
    std::string result = menu.result();
    // The old value is read from a text in the form of the driver's result, so the same helper
    // serves for both sides of the comparison.
    std::string before = setting("Viewer=most -w\nEditor=vi\nTempDir=/var/tmp\n", c.setting);
    EXPECT_EQ(setting(result, c.setting), accept ? "/opt/x y/run $HOME" : before) << accept;
    for (const char* other : {"Viewer", "Editor", "TempDir"})
      if (std::string(other) != c.setting) {
        EXPECT_EQ(setting(result, other), setting("Viewer=most -w\nEditor=vi\nTempDir=/var/tmp\n", other));
      }
    // The three paths are not part of the parameter record, so the server hears nothing even when
    // one was changed.
    EXPECT_EQ(session.peer_log(), "QUIT\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, PathBoxes,
    ::testing::Values(PathCase{"viewer", 3, "External Viewer", "Enter path to external file viewer", "Viewer"},
                      PathCase{"editor", 2, "External Editor", "Enter path to external text editor", "Editor"},
                      PathCase{"temp", 1, "Temporary place", "Enter path to folder for temporary files", "TempDir"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(MenuSessionScreen, SaveSettingsWritesBothSectionsAndTheNextF9ShowsTheSameMarks) {
  // These three lists are the marks expected both before saving and after loading the saved file.
  // They have to agree with the settings given to the first session below: ShowDate off, DirSort
  // "e", the checksum on and smooth scrolling off.
  const std::vector<std::string> listing = {item("Size", false, '+'), item("Date"), item("Time", false, '+')};
  const std::vector<std::string> sorting = {
      item("by Name"), item("by Ext", false, '+'), item("by Date"), item("by Size"), item("Unsorted"),
      SEPARATOR,       item("Reverse", false, '+')};
  const std::vector<std::string> options = {item("Control checksum", false, '+'),
                                            item("Always overwrite"),
                                            SEPARATOR,
                                            item("Smooth scrolling"),
                                            item("DirectoryLines"),
                                            item("Path to viewer"),
                                            item("Path to editor"),
                                            item("Path to TMP")};
  // Opens the three submenus in turn, each checked against its marks, and
  // leaves the highlight on "Set options".
  auto look_at_marks = [&](MenuOnScreen& menu) {
    // Needs the top level open with "Dir listing" highlighted, as it is just after the menu opens.
    menu.press({"Enter"});
    EXPECT_TRUE(menu.wait_box(0, BOX, listing, 0)) << menu.screen().text();
    menu.press({"Left", "Down", "Enter"});
    EXPECT_TRUE(menu.wait_box(2, BOX, sorting, 0)) << menu.screen().text();
    menu.press({"Left", "Down", "Enter"});
    EXPECT_TRUE(menu.wait_box(4, BOX, options, 0)) << menu.screen().text();
    menu.press({"Left"});
  };

  // A path apart from the session's own configuration file, so what is read back below can come
  // from nowhere but the save.
  const std::string saved = scratch_folder() + "/saved.cfg";
  {
    // Timeout and Editor are not touched through the menu here. They are given so that the saved
    // file can be seen to keep them.
    MenuSession session(config("DirSort = e\nCRC = Yes\nTimeout = 7\n",
                               "ShowDate = No\nShowTime = Yes\nSmoothScroll = No\nEditor = vi -n\n"),
                        saved);
    MenuOnScreen& menu = session.menu();
    ASSERT_TRUE(menu.wait_box(0, 0, TOP, 0));
    look_at_marks(menu);
    // From item 4 the five Downs go to 6, 7, 8, 9 and 11.
    menu.press({"Down", "Down", "Down", "Down", "Down", "Enter"});  // past "Compare panels" and "Send as you save" to "Save settings"
    // The result must be there before the saved file is read, since it tells that the client has
    // done with the menu. The ASSERT also keeps the rest from running on a file that may not
    // exist.
    ASSERT_FALSE(menu.result().empty()) << menu.screen().text();
    EXPECT_EQ(session.peer_log(), "QUIT\n");
  }
  // Both sections, each whole, with the values in force.
  std::string text = read_file(saved);
  // The text is split at the second header, so that a key written into the wrong section is not
  // found where it is looked for. This needs "[MIRVO]" to come first, which the check on position
  // 0 confirms.
  size_t shell_at = text.find("[MIRVOSHELL]\n");
  ASSERT_NE(shell_at, std::string::npos) << text;
  std::string main = text.substr(0, shell_at), shell = text.substr(shell_at);
  EXPECT_EQ(main.rfind("[MIRVO]\n", 0), 0u) << text;
  // "Shell = Yes" was not in the file the session started from, nor were "ShowSize", "Viewer" and
  // "UseColors" in the other section: settings left at their defaults are written out as well.
  for (const char* line : {"DirSort = e\n", "CRC = Yes\n", "Timeout = 7\n", "DirectoryLines = 300\n",
                           "CaseSensitive = No\n", "Shell = Yes\n"})
    EXPECT_TRUE(contains(main, line)) << line << "\n" << text;
  for (const char* line : {"ShowSize = Yes\n", "ShowDate = No\n", "ShowTime = Yes\n", "SmoothScroll = No\n",
                           "Editor = vi -n\n", "Viewer = \n", "UseColors = Yes\n"})
    EXPECT_TRUE(contains(shell, line)) << line << "\n" << text;

  // The saved text is now the configuration itself, used as it is without config(), so the marks
  // and values that follow come from the save alone.
  MenuSession again(text);
  MenuOnScreen& menu = again.menu();
  ASSERT_TRUE(menu.wait_box(0, 0, TOP, 0));
  look_at_marks(menu);
  menu.press({"Escape"});
  // The whole result is compared here, so the order of its lines counts, and a setting that was
  // empty has to come back empty.
  EXPECT_EQ(menu.result(),
            "DirSort=e\nShowSize=1\nShowDate=0\nShowTime=1\nCRC=1\nOverwritting=0\nSmoothScroll=0\n"
            "Viewer=\nEditor=vi -n\nTempDir=\n");
  EXPECT_EQ(again.peer_log(), "QUIT\n");
}

TEST(MenuSessionScreen, ASaveThatCannotBeWrittenSaysSo) {
  // The folder in the middle of the path does not exist, so the file cannot be created there.
  const std::string saved = scratch_folder() + "/no such folder/mirvo.cfg";
  MenuSession session(config("", ""), saved);
  MenuOnScreen& menu = session.menu();
  ASSERT_TRUE(menu.wait_box(0, 0, TOP, 0));
  menu.press({"Up", "Up", "Enter"});
  ASSERT_TRUE(menu.screen().wait_for_text("Can't write the configuration file")) << menu.screen().text();
  // The wait is expected to run out: a result at this point would mean the menu had ended without
  // waiting for the message to be answered.
  EXPECT_EQ(menu.result(0.3), "");  // the message waits for the user
  menu.press({"Enter"});
  // The failed save does not break off the session: once the message is answered the driver still
  // gives its result, and no file has appeared at the path.
  EXPECT_FALSE(menu.result().empty());
  EXPECT_FALSE(path_exists(saved));
}

}  // namespace
}  // namespace mirvo::testing
