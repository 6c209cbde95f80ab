// The message box and the edit box on a real terminal: what a person sees
// (place, border, highlighted button, field), what each key does and what
// the box hands back to its caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "driver_screen.h"

namespace mirvo::testing {
namespace {

// One box shown by the dialog driver program.
class Box : public Driver {
 public:
  // Driver puts the program's path before `args` and the result file's path after them, so a test
  // gives just what stands between, such as {"message", "35", "Delete file(s)?"}.
  explicit Box(std::vector<std::string> args, const std::string& term = "tmux-256color")
      : Driver("shell_dialog_driver", std::move(args), term) {}
};

// find_label takes the first match from the top left, so `label` must not also occur earlier on
// the screen. With no match it returns row -1, and the row >= 0 test keeps cells[-1] from being
// read.
bool label_highlighted(Screen& screen, const std::string& label) {
  auto cells = screen.cells();
  auto [row, column] = find_label(cells, label);
  return row >= 0 && Screen::reversed(cells[row], column, label.size());
}

// Type 35 is 3 + (2 << 4): the low four bits pick the button set, here Yes and No, and the bits
// above give the index of the default button. Index 2 lies past the two buttons, 0 and 1, so the
// highlight falls back to the first.
TEST(MessageBoxScreen, DeleteQuestionStandsCentredWithYesHighlightedAndGoesAway) {
  Box box({"message", "35", "Delete file(s)?"});
  ASSERT_TRUE(box.screen().wait_for_text("[ No ]"));
  // One snapshot serves all the checks of the drawing. The box begins at row 9 and column 30; the
  // spans start at 29 and take 21 cells to include a backdrop dot on either side, which catches a
  // box that is too wide or out of place.
  auto cells = box.screen().cells();
  // 19 columns wide, 5 rows high, at row (25 - 5 - 1) / 2 and column (80 - 19) / 2.
  EXPECT_EQ(Screen::span(cells[8], 29, 21), repeat(".", 21));
  EXPECT_EQ(Screen::span(cells[9], 29, 21), "." + TL + repeat(H, 17) + TR + ".");
  EXPECT_EQ(Screen::span(cells[10], 29, 21), "." + V + " Delete file(s)? " + V + ".");
  EXPECT_EQ(Screen::span(cells[11], 29, 21), "." + V + repeat(" ", 17) + V + ".");
  EXPECT_EQ(Screen::span(cells[12], 29, 21), "." + V + " [ Yes ]  [ No ] " + V + ".");
  EXPECT_EQ(Screen::span(cells[13], 29, 21), "." + BL + repeat(H, 17) + BR + ".");
  EXPECT_EQ(Screen::span(cells[14], 29, 21), repeat(".", 21));
  // "[ Yes ]" at box column 2, "[ No ]" at 11; the out-of-range default highlights Yes.
  EXPECT_TRUE(Screen::reversed(cells[12], 32, 7));
  EXPECT_FALSE(Screen::reversed(cells[12], 41, 1));
  EXPECT_FALSE(Screen::reversed(cells[10], 32, 1));

  box.press({"n"});
  EXPECT_EQ(box.result(), "result=4\n");
  // The result file and the screen are read separately, so having the result does not mean the
  // terminal has been redrawn. This wait has to come before the second snapshot.
  ASSERT_TRUE(box.screen().wait_for_text("RETURNED"));
  cells = box.screen().cells();
  for (int row = 9; row <= 13; ++row) EXPECT_EQ(Screen::span(cells[row], 29, 21), repeat(".", 21)) << row;
}

// `set` is passed as the whole type, so the default index in the upper bits is 0 and Enter takes
// the first button. `first` is not read where `cancels` is 1, because the test returns after
// Escape.
struct EscapeCase {
  int set;
  int cancels;  // 1 where the set has "[ Cancel ]"
  int first;    // value of the first button, which Enter takes otherwise
};

class MessageBoxEscape : public ::testing::TestWithParam<EscapeCase> {};

// Without a Cancel button Escape must leave the box open. result(0.6) returning "" means no result
// file appeared in that time, and the Enter afterwards shows that the box still works: set 6 then
// gives 6, its first button.
TEST_P(MessageBoxEscape, CancelsOnlyWhereACancelButtonExists) {
  const EscapeCase& c = GetParam();
  Box box({"message", std::to_string(c.set), "Go on?"});
  ASSERT_TRUE(box.screen().wait_for_text(" ]"));
  box.press({"Escape"});
  if (c.cancels) {
    EXPECT_EQ(box.result(), "result=2\n");
    return;
  }
  // Past the wait that tells a lone Escape from a key sequence.
  EXPECT_EQ(box.result(0.6), "");
  box.press({"Enter"});
  EXPECT_EQ(box.result(), "result=" + std::to_string(c.first) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Sets, MessageBoxEscape,
                         ::testing::Values(EscapeCase{1, 0, 1}, EscapeCase{2, 1, 1}, EscapeCase{3, 0, 3},
                                           EscapeCase{4, 1, 3}, EscapeCase{5, 1, 5}, EscapeCase{6, 0, 6}),
                         [](const auto& p) { return "set" + std::to_string(p.param.set); });

struct HotCase {
  const char* name;
  int type;
  const char* key;
  int value;
};

class MessageBoxHotLetter : public ::testing::TestWithParam<HotCase> {};

TEST_P(MessageBoxHotLetter, ChoosesAtOnceWithoutEnter) {
  const HotCase& c = GetParam();
  Box box({"message", std::to_string(c.type), "Choose"});
  ASSERT_TRUE(box.screen().wait_for_text(" ]"));
  box.press({c.key});
  EXPECT_EQ(box.result(), "result=" + std::to_string(c.value) + "\n");
}

// A value belongs to the button, not to its place in a set: Cancel gives 2 both in set 2 and in
// set 4. The upper-case Y checks that the letter's case does not matter.
INSTANTIATE_TEST_SUITE_P(
    Letters, MessageBoxHotLetter,
    ::testing::Values(HotCase{"ok_o", 1, "o", 1}, HotCase{"okcancel_c", 2, "c", 2}, HotCase{"yesno_y", 3, "y", 3},
                      HotCase{"yesno_upper_Y", 3, "Y", 3}, HotCase{"yesno_n", 3, "n", 4},
                      HotCase{"yesnocancel_c", 4, "c", 2}, HotCase{"retry_r", 5, "r", 5},
                      HotCase{"abort_a", 6, "a", 6}, HotCase{"ignore_i", 6, "i", 7}),
    [](const auto& p) { return std::string(p.param.name); });

// `type` is the set plus the default index shifted left by four, so 6 | (2 << 4) = 38 opens set 6
// with its third button highlighted.
struct MoveCase {
  const char* name;
  int type;
  std::vector<std::string> keys;
  std::string highlighted;
  int value;  // what Enter then returns
};

class MessageBoxHighlight : public ::testing::TestWithParam<MoveCase> {};

// The highlight is checked before Enter and the value after it, so a box that highlights one
// button and returns another fails. The check polls because the screen follows the keys with a
// delay; with empty `keys` it tests the default button.
TEST_P(MessageBoxHighlight, MovesAndWrapsAndEnterTakesIt) {
  const MoveCase& c = GetParam();
  Box box({"message", std::to_string(c.type), "Choose"});
  ASSERT_TRUE(box.screen().wait_for_text(" ]"));
  box.press(c.keys);
  EXPECT_TRUE(wait_until([&] { return label_highlighted(box.screen(), c.highlighted); }, 5)) << box.screen().text();
  box.press({"Enter"});
  EXPECT_EQ(box.result(), "result=" + std::to_string(c.value) + "\n");
}

// 3 - (1 << 4) is -13, whose low four bits are still 3: the set is Yes and No with index -1, which
// falls back to the first button as index 2 does in type 35. The Page Down case starts on Cancel
// so that a key taken for "R" would return 5 instead of 2.
INSTANTIATE_TEST_SUITE_P(
    Moves, MessageBoxHighlight,
    ::testing::Values(MoveCase{"tab_moves_on", 3, {"Tab"}, "[ No ]", 4},
                      MoveCase{"tab_wraps_to_first", 3, {"Tab", "Tab"}, "[ Yes ]", 3},
                      MoveCase{"right_moves_on", 6, {"Right", "Right"}, "[ Ignore ]", 7},
                      MoveCase{"left_wraps_to_last", 6, {"Left"}, "[ Ignore ]", 7},
                      MoveCase{"right_wraps_to_first", 6 | (2 << 4), {"Right"}, "[ Abort ]", 6},
                      MoveCase{"default_index", 4 | (2 << 4), {}, "[ Cancel ]", 2},
                      MoveCase{"default_out_of_range", 35, {}, "[ Yes ]", 3},
                      MoveCase{"default_negative", 3 - (1 << 4), {}, "[ Yes ]", 3},
                      MoveCase{"not_a_letter_does_nothing", 3, {"x", "Down"}, "[ Yes ]", 3},
                      // Page Down's key code ends in the byte of "R": it is no letter.
                      MoveCase{"page_down_is_not_retry", 5 | (1 << 4), {"NPage"}, "[ Cancel ]", 2}),
    [](const auto& p) { return std::string(p.param.name); });

// Sets 1 to 6 are the ones tested above; 0 and 7 lie just outside them and 15 is the largest
// number the low four bits can hold. The buttons tested return 1 to 7, so 0 is distinct from their
// answers.
TEST(MessageBoxScreen, AnUnknownButtonSetShowsNothingAndReturnsZero) {
  for (const char* type : {"0", "7", "15"}) {
    Box box({"message", type, "Nothing to see"});
    EXPECT_EQ(box.result(), "result=0\n") << type;
    ASSERT_TRUE(box.screen().wait_for_text("RETURNED"));
    EXPECT_FALSE(contains(box.screen().text(), "Nothing")) << type;
    EXPECT_FALSE(contains(box.screen().text(), TL)) << type;
  }
}

// The edit box under a 31-character prompt: 35 columns wide at column 22,
// rows 10 to 14, its field on row 13 from column 24.
const std::string PROMPT = "Enter the new name of the file:";
constexpr int FIELD_ROW = 13, FIELD_COLUMN = 24;

// `size` is the buffer's size in bytes with the terminator counted in, so size 8 holds seven bytes
// of text. `text` is expected both on the screen and in the result.
struct EditCase {
  const char* name;
  int size;
  std::string initial;
  std::vector<std::string> keys;
  std::string text;
  std::string accept = "Enter";
};

class EditBoxKeys : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditBoxKeys, EditAsShownAndHandBackATerminatedText) {
  const EditCase& c = GetParam();
  Box box({"edit", std::to_string(c.size), "Rename", PROMPT, c.initial});
  ASSERT_TRUE(box.screen().wait_for_text(PROMPT));
  box.press(c.keys);
  int field = std::min(c.size, 31);
  // The field shows the edited text on reverse video before it is accepted.
  int characters = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the six bytes of
  // ZLUT count as four. Padding by bytes would make `shown` two cells too short.
  for (char ch : c.text) characters += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  // A case's text must not have more characters than `field`: the number of spaces would go
  // negative and turn into a huge length.
  std::string shown = c.text + std::string(field - characters, ' ');
  EXPECT_TRUE(wait_until(
      [&] {
        auto cells = box.screen().cells();
        return Screen::span(cells[FIELD_ROW], FIELD_COLUMN, field) == shown &&
               Screen::reversed(cells[FIELD_ROW], FIELD_COLUMN, field);
      },
      5))
      << box.screen().text();
  box.press({c.accept});
  EXPECT_EQ(box.result(), "result=1\ntext=" + c.text + "\nsame=" + (c.text == c.initial ? "1" : "0") +
                              "\nterminated=1\nguard=1\n");
}

const std::string ZLUT = "\xc5\xbelu\xc5\xa5";  // four characters, six bytes

// The cursor starts before the first character, so the appending cases move it to the end first.
// Size 8 with "hello" has room for two more bytes, giving "helloab". In size 6 with "abcd" one
// byte is free: the two-byte character is refused whole and the "e" after it still fits. That
// literal is split before "e" because "\xbee" would be read as one hex escape.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditBoxKeys,
    ::testing::Values(
        EditCase{"end_then_typing_appends", 20, "hello", {"End", "=XY"}, "helloXY"},
        EditCase{"right_stops_at_the_end", 20, "hello", {"Right", "Right", "Right", "Right", "Right", "Right", "Right", "=!"}, "hello!"},
        EditCase{"home_goes_to_the_start", 20, "hello", {"End", "Home", "=A"}, "Ahello"},
        EditCase{"left_stops_at_the_start", 20, "hello", {"Left", "Left", "=A"}, "Ahello"},
        EditCase{"left_in_the_middle", 20, "hello", {"End", "Left", "Left", "=-"}, "hel-lo"},
        EditCase{"backspace_then_delete", 20, "hello", {"Right", "Right", "BSpace", "DC"}, "hlo"},
        EditCase{"backspace_at_the_start_does_nothing", 20, "hello", {"BSpace", "=X"}, "Xhello"},
        EditCase{"delete_at_the_end_does_nothing", 20, "hello", {"End", "DC", "=!"}, "hello!"},
        EditCase{"ctrl_y_empties_and_starts_over", 20, "hello", {"End", "C-y", "=new"}, "new"},
        EditCase{"ctrl_x_empties_too", 20, "hello", {"End", "C-x", "=ab"}, "ab"},
        EditCase{"empty_start", 10, "", {"=abc"}, "abc"},
        EditCase{"full_buffer_takes_no_more", 8, "hello", {"End", "=abcdef"}, "helloab"},
        EditCase{"full_buffer_refuses_at_the_start", 6, "hello", {"Home", "=XY"}, "hello"},
        EditCase{"utf8_backspace_takes_a_whole_character", 20, ZLUT, {"End", "BSpace"}, "\xc5\xbelu"},
        EditCase{"utf8_right_steps_over_a_whole_character", 20, ZLUT, {"Right", "DC"}, "\xc5\xbeu\xc5\xa5"},
        EditCase{"utf8_character_that_does_not_fit_is_refused", 6, "abcd", {"End", "=\xc5\xbe" "e"}, "abcde"},
        EditCase{"keypad_enter_accepts", 20, "hello", {"End", "=!"}, "hello!", "KPEnter"}),
    [](const auto& p) { return std::string(p.param.name); });

class EditBoxCancel : public ::testing::TestWithParam<const char*> {};

// Home and two deletes turn "report.txtXYZ" into "port.txtXYZ". Waiting for that text proves the
// edit took place before the cancelling key, so an unchanged buffer is not just the effect of keys
// that came too late.
TEST_P(EditBoxCancel, LeavesTheCallersBufferExactlyAsItWas) {
  Box box({"edit", "30", "Rename", PROMPT, "report.txt"});
  ASSERT_TRUE(box.screen().wait_for_text(PROMPT));
  box.press({"End", "=XYZ", "Home", "DC", "DC"});
  ASSERT_TRUE(box.screen().wait_for_text("port.txtXYZ"));
  box.press({GetParam()});
  EXPECT_EQ(box.result(), "result=0\ntext=report.txt\nsame=1\nterminated=1\nguard=1\n");
  ASSERT_TRUE(box.screen().wait_for_text("RETURNED"));
  EXPECT_FALSE(contains(box.screen().text(), PROMPT));
  EXPECT_FALSE(box.screen().cursor().visible);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditBoxCancel, ::testing::Values("Escape", "F9", "F10"));

TEST(EditBoxScreen, TitlePromptFieldAndCursorStandWhereAPersonLooks) {
  Box box({"edit", "20", "Rename", PROMPT, "hello"});
  ASSERT_TRUE(box.screen().wait_for_text(PROMPT));
  auto cells = box.screen().cells();
  // 35 columns wide (the prompt and 4), 5 rows high, at row (25 - 5) / 2, column (80 - 35) / 2.
  EXPECT_EQ(Screen::span(cells[9], 22, 35), repeat(".", 35));
  EXPECT_EQ(Screen::span(cells[10], 21, 37), "." + TL + H + "Rename" + repeat(H, 26) + TR + ".");
  EXPECT_TRUE(Screen::reversed(cells[10], 24, 6));
  EXPECT_FALSE(Screen::reversed(cells[10], 30, 1));
  EXPECT_EQ(Screen::span(cells[11], 22, 35), V + " " + PROMPT + " " + V);
  EXPECT_EQ(Screen::span(cells[12], 22, 35), V + repeat(" ", 33) + V);
  // The field: 20 cells (the buffer's size), reverse video, the text at its start.
  EXPECT_EQ(Screen::span(cells[13], 22, 35), V + " hello" + repeat(" ", 27) + V);
  EXPECT_TRUE(Screen::reversed(cells[13], 24, 20));
  EXPECT_FALSE(Screen::reversed(cells[13], 44, 1));
  EXPECT_EQ(Screen::span(cells[14], 22, 35), BL + repeat(H, 33) + BR);

  // Polls for a visible cursor at `column` on the field's row, since the terminal moves it some
  // time after the key is sent.
  auto at = [&](int column) {
    return wait_until(
        [&] {
          Screen::Cursor c = box.screen().cursor();
          return c.visible && c.row == FIELD_ROW && c.column == column;
        },
        5);
  };
  EXPECT_TRUE(at(FIELD_COLUMN));
  box.press({"End"});
  EXPECT_TRUE(at(FIELD_COLUMN + 5));
  box.press({"Left", "Left"});
  EXPECT_TRUE(at(FIELD_COLUMN + 3));
  box.press({"Home"});
  EXPECT_TRUE(at(FIELD_COLUMN));
  box.press({"Enter"});
  EXPECT_EQ(box.result(), "result=1\ntext=hello\nsame=1\nterminated=1\nguard=1\n");
}

// The help opens over the edit box, which must keep its text and cursor meanwhile: the "!" typed
// after closing the help lands at the end, where End had put the cursor.
TEST(EditBoxScreen, F1ShowsTheKeysInAWideBoxAndEditingGoesOn) {
  Box box({"edit", "20", "", "Name:", "hello"});
  ASSERT_TRUE(box.screen().wait_for_text("Name:"));
  box.press({"End", "F1"});
  ASSERT_TRUE(box.screen().wait_for_text("Help for MirvoShell EditBox:"));
  auto rows = box.screen().cells();
  // Eight wrapped lines: a 60-column box of 12 rows at row 6, column 10.
  EXPECT_EQ(Screen::span(rows[6], 10, 60), TL + repeat(H, 58) + TR);
  EXPECT_EQ(Screen::span(rows[7], 10, 30), V + " Help for MirvoShell EditBox:");
  EXPECT_EQ(Screen::span(rows[9], 12, 52), "Navigation - arrow keys Right and Left, Home and End");
  EXPECT_EQ(Screen::span(rows[12], 12, 55), "Function keys F9, F10, Undo or Escape close the EditBox");
  EXPECT_EQ(Screen::span(rows[13], 12, 50), "Return or Enter ends the editing box and sends the");
  EXPECT_EQ(Screen::span(rows[14], 12, 28), "entered string to MirvoShell");
  EXPECT_EQ(Screen::span(rows[16], 37, 6), "[ OK ]");  // (60 - 6) / 2 columns in
  EXPECT_TRUE(Screen::reversed(rows[16], 37, 6));
  EXPECT_EQ(Screen::span(rows[17], 10, 60), BL + repeat(H, 58) + BR);

  box.press({"Enter"});
  // Without this wait the "!" and the second Enter could reach the help while it is still open.
  EXPECT_TRUE(wait_until([&] { return !contains(box.screen().text(), "Help for"); }, 5));
  box.press({"=!", "Enter"});
  EXPECT_EQ(box.result(), "result=1\ntext=hello!\nsame=0\nterminated=1\nguard=1\n");
}

TEST(ShellScreen, ATerminalWithoutColoursStoresUseColorsOff) {
  for (auto [term, stored] : {std::pair{"vt100", "No"}, std::pair{"tmux-256color", "Yes"}}) {
    Box box({"colors", "cfg"}, term);
    ASSERT_TRUE(box.screen().ok());
    // The driver's report is awaited before cfg is read from its scratch folder, so the file is
    // not looked for too early.
    EXPECT_EQ(box.result(), "written=9\n") << term;
    std::string text = read_file(box.dir() + "/cfg");
    EXPECT_TRUE(contains(text, std::string("UseColors = ") + stored + "\n")) << term << "\n" << text;
  }
}

}  // namespace
}  // namespace mirvo::testing
