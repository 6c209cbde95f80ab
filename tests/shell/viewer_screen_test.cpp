// The internal viewer on a real terminal (80x25): the status line, paging,
// jumps to pages and lines, tab widths, sideways scrolling, searching both
// ways in either case and round the ends, the help screen, what
// a file's bytes look like, and a second viewing in the same run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../support/screen.h"

namespace mirvo::testing {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;  // name, content

// `count` lines "<prefix> 1" to "<prefix> count", each ending in a newline.
std::string numbered(int count, const std::string& prefix = "line") {
  // A final newline starts no further line, so numbered(48) is a file of exactly 48 lines.
  std::string text;
  for (int i = 1; i <= count; ++i) text += prefix + " " + std::to_string(i) + "\n";
  return text;
}

// The viewer driver showing `files` one after another in a scratch folder.
class View {
 public:
  explicit View(const Files& files, const std::vector<std::pair<std::string, std::string>>& env = {})
      : dir_(scratch_folder()) {
    std::vector<std::string> args = {std::string(MIRVO_BUILD_DIR) + "/shell_viewer_driver"};
    for (const auto& [name, content] : files) {
      if (content != "<none>") write_file(dir_ + "/" + name, content);
      args.push_back(name);
    }
    screen_ = std::make_unique<Screen>(args, dir_, 80, 25, "tmux-256color", env);
  }
  Screen& screen() { return *screen_; }
  const std::string& dir() const { return dir_; }

  void press(const std::vector<std::string>& keys) { screen_->press(keys); }

  // Row `r` as text, trailing blanks dropped.
  std::string row(int r) {
    auto all = screen_->rows();
    std::string text = r >= 0 && r < static_cast<int>(all.size()) ? all[r] : "";
    // On a blank row find_last_not_of() gives npos, and adding 1 makes that 0, so the whole row is
    // erased and the result is empty.
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  // Waits until the status line holds `part`.
  bool status(const std::string& part, double seconds = 10) {
    // The part may match anywhere in the row. Where a line number could be the beginning of a
    // longer one, callers add a blank: "Line: 2 " does not match "Line: 25".
    return wait_until([&] { return contains(row(0), part); }, seconds);
  }

  // Waits until every key pressed so far has been handled: the help screen
  // comes and goes (it ends with a redraw of the same page).
  bool settle() {
    // Needed after keys that should change nothing: the old status line would satisfy a wait even
    // before those keys were read. Keys are handled in order, so once the help screen has come,
    // the earlier ones are done.
    press({"F1"});
    if (!screen_->wait_for_text("press Return")) return false;
    press({"Enter"});
    return wait_until([&] { return !contains(screen_->text(), "press Return"); }, 10);
  }

 private:
  // The folder is declared before the screen, so it is destroyed after it and outlasts the program
  // running in it.
  std::string dir_;
  std::unique_ptr<Screen> screen_;
};

TEST(ViewerScreen, StatusLineNamesTheFileWithLineAndPageInReverseVideo) {
  View view(Files{{"t.txt", numbered(30)}});
  ASSERT_TRUE(view.status("Line: 1"));
  // The status line takes row 0 and leaves 24 rows for text, so 30 lines make two pages.
  const std::string expected = "'t.txt' Line: 1  Page: 1/2  Press F1 for help ";
  // Text and attributes are checked on one snapshot of the cells. The cell right after the message
  // must be plain, so the reverse video ends with the text.
  auto cells = view.screen().cells();
  EXPECT_EQ(Screen::span(cells[0], 0, expected.size()), expected);
  EXPECT_TRUE(Screen::reversed(cells[0], 0, expected.size()));
  EXPECT_FALSE(Screen::reversed(cells[0], expected.size(), 1));
  EXPECT_EQ(view.row(1), "line 1");
  EXPECT_EQ(view.row(24), "line 24");
  view.press({"Down"});
  ASSERT_TRUE(view.status("Line: 2  Page: 1/2"));
  EXPECT_EQ(view.row(1), "line 2");
  EXPECT_EQ(view.row(24), "line 25");
}

TEST(ViewerScreen, EmptyFileIsOneLineOnOnePageWithEveryRowEmpty) {
  // An empty file still counts as one line, hence page 1 of 1.
  View view(Files{{"empty", ""}});
  ASSERT_TRUE(view.status("'empty' Line: 1  Page: 1/1"));
  for (int r = 1; r < 25; ++r) EXPECT_EQ(view.row(r), "") << r;
}

TEST(ViewerScreen, FiveLinesWithoutFinalNewlineStayPut) {
  View view(Files{{"five", "one\ntwo\nthree\nfour\nfive"}});
  ASSERT_TRUE(view.status("Line: 1  Page: 1/1"));
  const std::vector<std::string> shown = {"one", "two", "three", "four", "five"};
  auto check = [&] {
    for (int r = 1; r < 25; ++r) EXPECT_EQ(view.row(r), r <= 5 ? shown[r - 1] : "") << r;
  };
  check();
  // With all five lines in view there is nothing to scroll to, and a bare digit does nothing
  // outside the page prompt. The status stays the same either way, so settle() has to show that
  // the keys were handled before the rows are compared again.
  view.press({"Down", "NPage", "2"});
  ASSERT_TRUE(view.settle());
  EXPECT_TRUE(view.status("Line: 1  Page: 1/1"));
  check();
}

TEST(ViewerScreen, FortyEightLinesLastPageAndSteps) {
  View view(Files{{"f48", numbered(48)}});
  ASSERT_TRUE(view.status("Line: 1  Page: 1/2"));
  view.press({"F3"});
  ASSERT_TRUE(view.status("Line: 25  Page: 2/2"));
  EXPECT_EQ(view.row(1), "line 25");
  EXPECT_EQ(view.row(24), "line 48");
  // Already on the last page, Down must not bring in an empty row at the bottom.
  view.press({"Down"});
  ASSERT_TRUE(view.settle());
  EXPECT_TRUE(view.status("Line: 25  Page: 2/2"));
  view.press({"Up"});
  ASSERT_TRUE(view.status("Line: 24 "));
  EXPECT_EQ(view.row(1), "line 24");
  EXPECT_EQ(view.row(24), "line 47");
  view.press({"PPage"});
  ASSERT_TRUE(view.status("Line: 1  Page: 1/2"));
  view.press({"NPage"});
  ASSERT_TRUE(view.status("Line: 25  Page: 2/2"));
  view.press({"F2"});
  ASSERT_TRUE(view.status("Line: 1  Page: 1/2"));
  EXPECT_EQ(view.row(1), "line 1");
}

TEST(ViewerScreen, GoToPage) {
  View view(Files{{"f100", numbered(100)}});  // 5 pages; the last one starts at line 77
  ASSERT_TRUE(view.status("Page: 1/5"));
  struct Jump {
    std::vector<std::string> keys;
    const char* status;
    const char* top;
  };
  // Page n starts at line (n - 1) * 24 + 1, so page 3 starts at 49. Page 5 would start at 97 but
  // is pulled back to 77 to be full. In the last entry the backspace turns 45 into 4. Each status
  // differs from the one before it, so a wait cannot be met by the previous jump's screen.
  const std::vector<Jump> jumps = {
      {{"F4", "=3", "Enter"}, "Line: 49  Page: 3/5", "line 49"},
      {{"F4", "Enter"}, "Line: 1  Page: 1/5", "line 1"},  // no digits: the first page
      {{"F4", "=99", "Enter"}, "Line: 77  Page: 5/5", "line 77"},  // beyond the end: the last page
      {{"F4", "=x2y", "Enter"}, "Line: 25  Page: 2/5", "line 25"},  // only digits count
      {{"F4", "=45", "BSpace", "Enter"}, "Line: 73  Page: 4/5", "line 73"},
  };
  for (const Jump& jump : jumps) {
    view.press(jump.keys);
    EXPECT_TRUE(view.status(jump.status)) << jump.status << " got " << view.row(0);
    EXPECT_EQ(view.row(1), jump.top);
  }
  view.press({"F4", "=2"});
  ASSERT_TRUE(view.status(" Go to page: 2"));
  view.press({"Escape"});  // leaves the page as it was
  ASSERT_TRUE(view.status("Line: 73"));
  EXPECT_EQ(view.row(1), "line 73");
}

TEST(ViewerScreen, TabsExpandToStopsAndF8CyclesTwoFourEight) {
  View view(Files{{"tabs", "\tX\n1234567\tB\nabcde\tF\n"}});
  ASSERT_TRUE(view.status("Line: 1"));
  struct Width {
    const char *first, *second, *third;
  };
  // "1234567" ends at column 7, where the next stop is 8 for all three widths, so that row stays
  // the same. "abcde" ends at column 5: the next stop is 6 with width 2, but 8 with widths 4 and
  // 8.
  const std::vector<Width> widths = {
      {"        X", "1234567 B", "abcde   F"},  // 8 at first
      {"  X", "1234567 B", "abcde F"},          // 2
      {"    X", "1234567 B", "abcde   F"},      // 4
      {"        X", "1234567 B", "abcde   F"},  // 8 again
  };
  for (size_t i = 0; i < widths.size(); ++i) {
    if (i > 0) view.press({"F8"});
    // The first row changes with each press of F8, so it is the one to wait for; the other two are
    // read once it is right.
    ASSERT_TRUE(wait_until([&] { return view.row(1) == widths[i].first; }, 10)) << i << ": " << view.row(1);
    EXPECT_EQ(view.row(2), widths[i].second) << i;
    EXPECT_EQ(view.row(3), widths[i].third) << i;
  }
}

TEST(ViewerScreen, SidewaysScrolling) {
  std::string long_line;
  // The letters repeat only after 26 columns, so an offset wrong by a few columns shows different
  // text.
  for (int i = 0; i < 170; ++i) long_line += static_cast<char>('a' + i % 26);
  View view(Files{{"wide", "abc\n0123456789\n\tQRS\n" + long_line + "\n"}});
  ASSERT_TRUE(view.status("Line: 1"));
  EXPECT_EQ(view.row(4), long_line.substr(0, 79));  // the last column stays empty
  view.press({"Right", "Right", "Right", "Right", "Right"});
  ASSERT_TRUE(wait_until([&] { return view.row(2) == "56789"; }, 10)) << view.row(2);
  EXPECT_EQ(view.row(1), "");  // a line shorter than the offset shows empty
  EXPECT_EQ(view.row(4), long_line.substr(5, 79));
  // Home returns to offset 0, so one Right leaves the view a single character in.
  view.press({"Home", "Right"});
  ASSERT_TRUE(wait_until([&] { return view.row(2) == "123456789"; }, 10));
  EXPECT_EQ(view.row(3), "QRS");  // the tab is one character
  view.press({"End"});  // 160 - 80 characters in
  ASSERT_TRUE(wait_until([&] { return view.row(4) == long_line.substr(80, 79); }, 10)) << view.row(4);
  // At offset 80 the two Rights have no effect. Had they been counted, the Left would end at 81
  // and not at 79.
  view.press({"Right", "Right", "Left"});  // no further than the end, then one back
  ASSERT_TRUE(wait_until([&] { return view.row(4) == long_line.substr(79, 79); }, 10)) << view.row(4);
}

TEST(ViewerScreen, SearchFindsEveryOccurrenceAndRepeats) {
  std::string text = "first\nxaaab\nnothing\nAAB\naab again\n" + numbered(30, "filler");
  View view(Files{{"find", text}});
  ASSERT_TRUE(view.status("Line: 1"));
  view.press({"F7"});
  ASSERT_TRUE(view.status(" Search string:"));
  view.press({"=aab"});
  ASSERT_TRUE(view.status(" Search string: aab"));  // echoed as typed
  view.press({"Enter"});
  ASSERT_TRUE(view.status("Line: 2 ")) << view.row(0);  // found inside "xaaab"
  EXPECT_EQ(view.row(1), "xaaab");
  view.press({"F5"});
  ASSERT_TRUE(view.status("Line: 5 ")) << view.row(0);  // "AAB" is another case
  EXPECT_EQ(view.row(1), "aab again");
  view.press({"F5"});  // none further down: from the top again
  ASSERT_TRUE(view.status("Line: 2  Page: 1/2  Search wrapped")) << view.row(0);
  EXPECT_EQ(view.row(1), "xaaab");
  view.press({"F7", "=aaaa", "Enter"});
  ASSERT_TRUE(view.status(" String not found."));
  EXPECT_EQ(view.row(1), "xaaab");  // the page stays
}

TEST(ViewerScreen, EmptyOrCancelledSearchFindsNothing) {
  View view(Files{{"find", numbered(30)}});
  ASSERT_TRUE(view.status("Line: 1"));
  view.press({"F7", "Enter"});
  ASSERT_TRUE(view.status(" String not found."));
  view.press({"F5"});
  view.press({"F7", "=line 3", "Escape"});
  ASSERT_TRUE(view.status("Line: 1  Page"));
  ASSERT_TRUE(view.settle());
  EXPECT_TRUE(view.status("Line: 1  Page"));
}

TEST(ViewerScreen, RepeatedSearchOnTheLastPageGoesOnPastTheFoundLine) {
  std::string text = numbered(29) + "needle one\n" + numbered(9, "more") + "needle two\n" + numbered(8, "end");
  View view(Files{{"n48", text}});  // 48 lines: needles on lines 30 and 40, both on the last page
  ASSERT_TRUE(view.status("Page: 1/2"));
  view.press({"F7", "=needle", "Enter"});
  ASSERT_TRUE(view.status("Line: 25  Page: 2/2"));
  // The found line is marked, as it is not the top one.
  ASSERT_TRUE(wait_until([&] { return Screen::reversed(view.screen().cells()[6], 0, 10); }, 10));
  EXPECT_EQ(view.row(6), "needle one");
  view.press({"F5"});
  ASSERT_TRUE(wait_until([&] { return Screen::reversed(view.screen().cells()[16], 0, 10); }, 10));
  EXPECT_EQ(view.row(16), "needle two");
  EXPECT_FALSE(Screen::reversed(view.screen().cells()[6], 0, 10));
  view.press({"F5"});  // round to the first again
  ASSERT_TRUE(view.status("Search wrapped"));
  EXPECT_TRUE(Screen::reversed(view.screen().cells()[6], 0, 10));
  EXPECT_FALSE(Screen::reversed(view.screen().cells()[16], 0, 10));
}

// Whether row `r` is marked as the line found or gone to.
bool marked(View& view, int r) { return Screen::reversed(view.screen().cells()[r], 0, 4); }

TEST(ViewerScreen, SearchBothWaysRepeatsAndWrapsSayingSo) {
  // 60 lines, "needle" on lines 10, 20 and 50; the last page starts at line 37.
  std::string text;
  for (int i = 1; i <= 60; ++i) text += (i % 10 == 0 && i != 30 && i != 40 && i != 60 ? "needle " : "hay ") + std::to_string(i) + "\n";
  View view(Files{{"hay", text}});
  ASSERT_TRUE(view.status("Line: 1  Page: 1/3"));
  struct Step {
    std::vector<std::string> keys;
    const char* status;  // in the status line
    int row;             // where the marked line shows
    const char* shown;
  };
  const std::vector<Step> steps = {
      {{"F7", "=needle", "Enter"}, "Line: 10  Page: 1/3  Press F1", 1, "needle 10"},
      {{"n"}, "Line: 20 ", 1, "needle 20"},
      {{"n"}, "Line: 37  Page: 3/3  Press F1", 14, "needle 50"},  // on the last page
      {{"n"}, "Line: 10  Page: 1/3  Search wrapped", 1, "needle 10"},
      {{"N"}, "Line: 37  Page: 3/3  Search wrapped", 14, "needle 50"},
      {{"N"}, "Line: 20  Page: 1/3  Press F1", 1, "needle 20"},
      {{"S-F7", "=needle 1", "Enter"}, "Line: 10  Page: 1/3  Press F1", 1, "needle 10"},
      {{"F5"}, "Line: 10  Page: 1/3  Search wrapped", 1, "needle 10"},  // F5 goes the same way; only one
      {{"?", "=needle", "Enter"}, "Line: 37  Page: 3/3  Search wrapped", 14, "needle 50"},
      {{"F5"}, "Line: 20 ", 1, "needle 20"},
      {{"/", "=hay 3", "Enter"}, "Line: 30 ", 1, "hay 30"},
  };
  for (const Step& step : steps) {
    view.press(step.keys);
    ASSERT_TRUE(view.status(step.status)) << step.status << " got " << view.row(0);
    ASSERT_TRUE(wait_until([&] { return view.row(step.row) == step.shown && marked(view, step.row); }, 10))
        << step.status << ": row " << step.row << " is " << view.row(step.row);
  }
  view.press({"?"});
  ASSERT_TRUE(view.status(" Search backward: "));
  view.press({"=pin", "Enter"});
  ASSERT_TRUE(view.status(" String not found."));
  EXPECT_EQ(view.row(1), "hay 30");  // the page stays
}

TEST(ViewerScreen, CtrlTInTheSearchLineSwitchesCaseAndIsKept) {
  View view(Files{{"case", "top\nNeedle Upper\nneedle lower\nNEEDLE LOUD\n" + numbered(30)}});
  ASSERT_TRUE(view.status("Line: 1"));
  view.press({"F7"});
  ASSERT_TRUE(view.status("Case: exact (Ctrl-T)"));
  view.press({"C-t"});
  ASSERT_TRUE(view.status("Case: any (Ctrl-T)"));
  EXPECT_TRUE(view.status(" Search string: "));
  view.press({"=nEEDLE", "Enter"});
  ASSERT_TRUE(view.status("Line: 2 ")) << view.row(0);
  view.press({"n"});
  ASSERT_TRUE(view.status("Line: 3 ")) << view.row(0);
  view.press({"n"});
  ASSERT_TRUE(view.status("Line: 4 ")) << view.row(0);
  view.press({"S-F7"});
  ASSERT_TRUE(view.status("Case: any (Ctrl-T)"));  // kept for the next search
  view.press({"C-t"});
  ASSERT_TRUE(view.status("Case: exact (Ctrl-T)"));
  view.press({"=needle", "Enter"});
  ASSERT_TRUE(view.status("Line: 3 ")) << view.row(0);
  view.press({"F7", "=NEEDLE UPPER", "Enter"});
  ASSERT_TRUE(view.status(" String not found."));
}

TEST(ViewerScreen, GoToLine) {
  View view(Files{{"f100", numbered(100)}});  // the last page starts at line 77
  ASSERT_TRUE(view.status("Page: 1/5"));
  struct Jump {
    std::vector<std::string> keys;
    const char* status;
    int row;  // where the line gone to shows, marked
    const char* shown;
  };
  const std::vector<Jump> jumps = {
      {{":", "=42", "Enter"}, "Line: 42  Page: 2/5", 1, "line 42"},
      {{":", "=0", "Enter"}, "Line: 1  Page: 1/5", 1, "line 1"},
      {{":", "=60", "Enter"}, "Line: 60  Page: 3/5", 1, "line 60"},
      {{":", "=1", "Enter"}, "Line: 1  Page: 1/5", 1, "line 1"},
      {{":", "=90", "Enter"}, "Line: 77  Page: 5/5", 14, "line 90"},  // on the last page
      {{":", "Enter"}, "Line: 1  Page: 1/5", 1, "line 1"},
      {{":", "=99999", "Enter"}, "Line: 77  Page: 5/5", 24, "line 100"},  // past the end: the last line
      {{":", "=5", "Enter"}, "Line: 5  Page: 1/5", 1, "line 5"},
  };
  for (const Jump& jump : jumps) {
    view.press(jump.keys);
    ASSERT_TRUE(view.status(jump.status)) << jump.status << " got " << view.row(0);
    ASSERT_TRUE(wait_until([&] { return view.row(jump.row) == jump.shown && marked(view, jump.row); }, 10))
        << jump.status << ": row " << jump.row << " is " << view.row(jump.row);
  }
  view.press({":", "=7"});
  ASSERT_TRUE(view.status(" Go to line: 7"));
  view.press({"Escape"});  // leaves the page as it was
  ASSERT_TRUE(view.status("Line: 5  Page: 1/5"));
  // A search goes on from the line gone to, even when it is not the top one.
  view.press({":", "=80", "Enter"});
  ASSERT_TRUE(view.status("Line: 77  Page: 5/5"));
  view.press({"F7", "=line 8", "Enter"});
  ASSERT_TRUE(wait_until([&] { return view.row(5) == "line 81" && marked(view, 5); }, 10)) << view.row(5);
}

TEST(ViewerScreen, HelpScreenAndBack) {
  View view(Files{{"h", numbered(30)}});
  ASSERT_TRUE(view.status("Line: 1"));
  view.press({"Down", "F1"});
  ASSERT_TRUE(view.screen().wait_for_text("press Return"));
  std::string screen;
  for (int r = 0; r < 25; ++r) screen += view.row(r) + "\n";
  for (const char* line :
       {"Navigation:", "Cursor keys, PageUp/Down, Home/End", "F1 .... this help", "F2 .... first page",
        "F3 .... last page", "F4 .... direct jump to a page", "F7 .... find a string", "F5 .... repeat finding",
        "F8 .... change tabstop", "F9 .... redraw screen", "F10 ... exit viewer",
        "Shift-F7, ? find backward; / as F7", "n, N .. find the next, the previous line",
        "Ctrl-T  in the search line: exact or any case", ": ..... go to a line"})
    EXPECT_TRUE(contains(screen, std::string(line) + "\n")) << line;
  view.press({"x"});
  ASSERT_TRUE(wait_until([&] { return view.row(1) == "line 2"; }, 10));
  EXPECT_TRUE(view.status("Line: 2 "));
  EXPECT_EQ(view.row(24), "line 25");
}

TEST(ViewerScreen, SecondFileOpensOnItsFirstPageWithTheTabWidthKept) {
  View view(Files{{"a.txt", numbered(48)}, {"b.txt", "\tT\n" + numbered(30, "b")}});
  ASSERT_TRUE(view.status("'a.txt' Line: 1"));
  view.press({"Down", "Right", "F8"});
  ASSERT_TRUE(wait_until([&] { return view.row(1) == "ine 2"; }, 10)) << view.row(1);
  view.press({"Escape"});
  ASSERT_TRUE(view.screen().wait_for_text("RETURNED 1"));
  // The driver fills this row with 80 dots before the first viewing.
  EXPECT_EQ(view.row(5), std::string(80, '.'));  // what was under the viewer is back
  // This key answers the driver, which waits after each viewing before it opens the next file.
  view.press({"Enter"});
  ASSERT_TRUE(view.status("'b.txt' Line: 1  Page: 1/2"));
  EXPECT_EQ(view.row(1), "  T");  // tab width 2 kept, no offset
  EXPECT_EQ(view.row(2), "b 1");
  EXPECT_EQ(view.row(24), "b 23");
  view.press({"F10"});
  ASSERT_TRUE(view.screen().wait_for_text("RETURNED 2"));
}

TEST(ViewerScreen, NewTerminalSizeRecountsPages) {
  View view(Files{{"f48", numbered(48)}});
  ASSERT_TRUE(view.status("Line: 1  Page: 1/2"));
  view.press({"F3"});
  ASSERT_TRUE(view.status("Line: 25  Page: 2/2"));
  view.screen().resize(60, 15);  // pages of 14 lines: 4 of them, the last from line 35
  ASSERT_TRUE(view.status("Page: 2/4")) << view.row(0);
  EXPECT_TRUE(view.status("Line: 25 "));
  EXPECT_EQ(view.row(1), "line 25");
  EXPECT_EQ(view.row(14), "line 38");
  view.press({"F3"});
  ASSERT_TRUE(view.status("Line: 35  Page: 4/4"));  // the last page says so
  EXPECT_EQ(view.row(14), "line 48");
}

TEST(ViewerScreen, ControlCharactersShowAsQuestionMarks) {
  View view(Files{{"ctl", "a\x01" "b\x1b[31mc\x7f" "d\ndos line\r\nlone\rcr\nbell\x07\nc1\xc2\x9b" "x\n"}});
  ASSERT_TRUE(view.status("Line: 1"));
  // The escape byte becomes a question mark, and the rest of the sequence is left as ordinary
  // text.
  EXPECT_EQ(view.row(1), "a?b?[31mc?d");
  // A carriage return is dropped only right before a newline; the one inside the next line shows
  // as a question mark.
  EXPECT_EQ(view.row(2), "dos line");
  EXPECT_EQ(view.row(3), "lone?cr");
  EXPECT_EQ(view.row(4), "bell?");
  EXPECT_EQ(view.row(5), "c1?x");
  // Nothing reached the terminal as colour: the row is plain.
  EXPECT_FALSE(Screen::reversed(view.screen().cells()[1], 0, 1));
}

TEST(ViewerScreen, Utf8TextAsTheLocaleShowsIt) {
  // Two-byte letters, two wide characters of three bytes each, and a byte that is not valid UTF-8.
  const std::string text = "\xc4\x8d" "e\xc5\xa1tina \xe6\x97\xa5\xe6\x9c\xac x\nbad \xff byte\n";
  {
    // The braces end this viewing, with its terminal and folder, before the second one starts.
    View view(Files{{"u8", text}});
    ASSERT_TRUE(view.status("Line: 1"));
    EXPECT_EQ(view.row(1), "\xc4\x8d" "e\xc5\xa1tina \xe6\x97\xa5\xe6\x9c\xac x");
    EXPECT_EQ(view.row(2), "bad ? byte");
    view.press({"Right"});
    ASSERT_TRUE(wait_until([&] { return view.row(1) == "e\xc5\xa1tina \xe6\x97\xa5\xe6\x9c\xac x"; }, 10));
  }
  View plain(Files{{"u8", text}}, {{"LC_ALL", "C"}});
  ASSERT_TRUE(plain.status("Line: 1"));
  // One question mark for each byte above ASCII: two for each accented letter and six for the two
  // wide characters.
  EXPECT_EQ(plain.row(1), "??e??tina ?????? x");
}

TEST(ViewerScreen, FileThatCannotBeViewedGetsAMessage) {
  // The second name is the scratch folder itself, so both ways of failing are met in one run.
  View view(Files{{"missing.txt", "<none>"}, {".", "<none>"}});
  ASSERT_TRUE(view.screen().wait_for_text("Cannot view 'missing.txt': No such file or directory."));
  // The first Enter closes the message and the second answers the driver. A file that could not be
  // opened still counts as a finished viewing.
  view.press({"Enter"});
  ASSERT_TRUE(view.screen().wait_for_text("RETURNED 1"));
  view.press({"Enter"});
  ASSERT_TRUE(view.screen().wait_for_text("Cannot view '.': Is a directory."));
}

}  // namespace
}  // namespace mirvo::testing
