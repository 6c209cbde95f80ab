// Text wrapping for the boxes, and the fitting of untrusted names to screen
// columns.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "shell/dialogs.h"
#include "shell/names.h"

namespace mirvo {
namespace {

// Wraps `text` to `width` and returns the lines, walked as the boxes walk
// them; the count returned must match.
std::vector<std::string> wrap(const std::string& text, int width) {
  // The wrapping writes into its buffer, so it gets a copy and the caller's text stays whole for
  // the comparison.
  std::string copy = text;
  int count = FormatTextToBox(copy.data(), width);
  std::vector<std::string> lines;
  const char* line = copy.c_str();
  for (int i = 0; i < count; ++i) {
    // Each line ends in a zero byte put where the break was, so copying stops there and the step
    // of size + 1 lands on the next line. "one two three four" at width 9 is walked in steps of 8
    // and 6. An empty line is a lone zero byte and moves the pointer by 1.
    lines.push_back(line);
    line += lines.back().size() + 1;
  }
  return lines;
}

// A text, the width to wrap it to, and the lines expected, without the characters dropped at the
// breaks.
struct WrapCase {
  const char* name;
  std::string text;
  int width;
  std::vector<std::string> lines;
};

class Wrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, SplitsAsAPersonReadsIt) {
  const WrapCase& c = GetParam();
  EXPECT_EQ(wrap(c.text, c.width), c.lines);
}

const std::string LONG_QUESTION =
    "The file /home/user/projects/report.txt already exists on the server. Overwrite it?";

// A break character just past the width still counts: in "abcde fghij" at 5 the blank stands at
// index 5. The hard cut of "abcdefghijkl" at 5 drops "f" and then "l", which leaves no third line.
// In the long question the first line takes 54 columns, and " on" would make it 57, over the 56
// allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, Wrap,
    ::testing::Values(
        WrapCase{"short_text_one_line", "Delete file(s)?", 15, {"Delete file(s)?"}},
        // Short enough: even a newline does not split it.
        WrapCase{"fits_with_newline", "a\nb", 3, {"a\nb"}},
        WrapCase{"breaks_at_last_blank", "one two three four", 9, {"one two", "three", "four"}},
        WrapCase{"break_exactly_at_width", "abcde fghij", 5, {"abcde", "fghij"}},
        WrapCase{"last_piece_exactly_width_no_empty_line", "ab cdefg", 5, {"ab", "cdefg"}},
        WrapCase{"breaks_at_slash_dropping_it", "/usr/local/share/doc", 11, {"/usr/local", "share/doc"}},
        WrapCase{"breaks_at_backslash", "C:\\DOCS\\LETTERS\\MAY", 10, {"C:\\DOCS", "LETTERS", "MAY"}},
        WrapCase{"breaks_at_tab", "alpha\tbeta gamma", 7, {"alpha", "beta", "gamma"}},
        // A word longer than the line is cut hard; the character at the cut goes.
        WrapCase{"hard_cut", "abcdefghijkl", 5, {"abcde", "ghijk"}},
        WrapCase{"newlines_start_lines", "first\nsecond line here", 8, {"first", "second", "line", "here"}},
        WrapCase{"empty_line_from_double_newline", "Help text:\n\nkeys are here", 10,
                 {"Help text:", "", "keys are", "here"}},
        WrapCase{"long_question_in_56",
                 LONG_QUESTION,
                 56,
                 {"The file /home/user/projects/report.txt already exists",
                  "on the server. Overwrite it?"}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(Wrap, EveryLineOfALongTextFitsAndNothingIsLost) {
  std::string text =
      "Help for MirvoShell user interface:\n\nArrow keys up and down move cursor\nTAB key switches between "
      "Client and Server window\nInsert key selects/unselects files\nKeys '+','-' and '*' on numeric keypad "
      "select files, too";
  std::vector<std::string> lines = wrap(text, 56);
  std::string joined;
  for (const std::string& line : lines) {
    // The text is plain ASCII, so bytes and columns are the same number here.
    EXPECT_LE(line.size(), 56u) << line;
    joined += line;
  }
  EXPECT_EQ(lines.front(), "Help for MirvoShell user interface:");
  EXPECT_NE(lines.back(), "");
  // Only break characters were dropped.
  std::string kept;
  // Blanks and slashes may be kept inside a line or dropped at a break, so they are left out on
  // both sides. Newlines are taken out of the original only, since each one has become a line end.
  // What remains must be equal, so a letter lost in a hard cut would show.
  for (char ch : text)
    if (ch != ' ' && ch != '\n' && ch != '/') kept += ch;
  std::string seen;
  for (char ch : joined)
    if (ch != ' ' && ch != '/') seen += ch;
  EXPECT_EQ(seen, kept);
}

// Widths count characters as the terminal shows them, and cuts fall only
// between characters: in place a hard cut drops one whole character; the
// boxes' lines lose nothing.
class WrapCharacters : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

std::string times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST_F(WrapCharacters, CountsUtf8CharactersAndCutsBetweenThem) {
  const std::string z = "\xc5\xbe";  // two bytes, one column
  // Ten characters fit in ten columns, though they are twenty bytes.
  EXPECT_EQ(wrap(times(z, 10), 10), std::vector<std::string>{times(z, 10)});
  // The in-place form puts its zero over the sixth character, so 5 and 4 of the ten remain.
  EXPECT_EQ(wrap(times(z, 10), 5), (std::vector<std::string>{times(z, 5), times(z, 4)}));
  EXPECT_EQ(wrap_text(times(z, 10), 5), (std::vector<std::string>{times(z, 5), times(z, 5)}));
  // "File" and the quoted name would take 4 + 1 + 5 = 10 columns, one too many, although the name
  // alone fits.
  EXPECT_EQ(wrap_text("File '" + times(z, 3) + "' exists", 9),
            (std::vector<std::string>{"File", "'" + times(z, 3) + "'", "exists"}));
}

TEST_F(WrapCharacters, WideCharactersTakeTwoColumnsAndAreNeverSplit) {
  const std::string ni = "\xe6\x97\xa5", hon = "\xe6\x9c\xac", go = "\xe8\xaa\x9e";  // two columns each
  // Two characters fill 4 of the 5 columns, and the third would need 6, so one column stays empty
  // on each line.
  EXPECT_EQ(wrap_text(ni + hon + go + ni + hon + go, 5),
            (std::vector<std::string>{ni + hon, go + ni, hon + go}));
  // Narrower than one character: each still gets a line of its own.
  EXPECT_EQ(wrap_text(ni + hon, 1), (std::vector<std::string>{ni, hon}));
}

TEST(WrapText, MatchesTheInPlaceFormExceptAtHardCuts) {
  // Each of these texts has a break character within reach at width 9, so neither form has to cut
  // a word.
  for (const std::string& text : {std::string("one two three four"), std::string("Help text:\n\nkeys are here"),
                                  std::string("/usr/local/share/doc")})
    EXPECT_EQ(wrap_text(text, 9), wrap(text, 9)) << text;
  // Nothing is dropped at the cuts: 12 letters become 5, 5 and 2.
  EXPECT_EQ(wrap_text("abcdefghijkl", 5), (std::vector<std::string>{"abcde", "fghij", "kl"}));
}

// A text that fits the width whole still ends its lines at its newlines:
// kept in a line, the newline would show as "?".
TEST(WrapText, EndsLinesAtNewlinesEvenWhenTheWholeFits) {
  EXPECT_EQ(wrap_text("Stopped: 0 of 3 entries copied.\n0 files crossed whole.", 56),
            (std::vector<std::string>{"Stopped: 0 of 3 entries copied.", "0 files crossed whole."}));
  EXPECT_EQ(wrap_text("a\n\nb", 40), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(wrap_text("one line", 40), std::vector<std::string>{"one line"});
}

// The text, the columns it may take, what is shown of it, and the columns that really takes up,
// which is neither the byte count nor always the limit.
struct FitCase {
  const char* name;
  std::string text;
  int columns;
  std::string shown;
  int used;
};

class Fit : public ::testing::TestWithParam<FitCase> {
 protected:
  void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_P(Fit, ShowsOnlyHarmlessCharactersWithinTheColumns) {
  const FitCase& c = GetParam();
  // No case expects -1, so a call that left the count unset would fail.
  int used = -1;
  EXPECT_EQ(screen_text(c.text, c.columns, &used), c.shown);
  EXPECT_EQ(used, c.used);
}

// The Czech word cut at 4 columns keeps 6 bytes, two of its letters taking two each. Three wide
// characters in 5 columns leave room for two, so 4 are used. A combining mark takes no column,
// which lets the "x" after it still fit in 2. Bytes that form no valid character become one
// question mark each, as the overlong and surrogate cases show.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fit,
    ::testing::Values(FitCase{"plain_fits", "readme.txt", 20, "readme.txt", 10},
                      FitCase{"plain_cut", "readme.txt", 6, "readme", 6},
                      FitCase{"zero_columns", "abc", 0, "", 0},
                      FitCase{"newline_and_tab", "a\nb\tc", 10, "a?b?c", 5},
                      FitCase{"escape_sequence", "\x1b]0;owned\x07x", 20, "?]0;owned?x", 11},
                      FitCase{"delete_char", "a\x7f", 5, "a?", 2},
                      FitCase{"c1_control_csi", "\xc2\x9b" "31m", 10, "?31m", 4},
                      FitCase{"czech_cut_on_characters", "\xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd", 4,
                              "\xc5\xbelu\xc5\xa5", 4},
                      FitCase{"wide_not_split", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 5,
                              "\xe6\x97\xa5\xe6\x9c\xac", 4},
                      FitCase{"combining_mark_joins", "e\xcc\x81x", 2, "e\xcc\x81x", 2},
                      FitCase{"invalid_byte", "a\xff" "b", 5, "a?b", 3},
                      FitCase{"lone_continuation_byte", "\x9b[2J", 5, "?[2J", 4},
                      FitCase{"truncated_sequence_at_end", "ab\xc5", 5, "ab?", 3},
                      FitCase{"overlong_slash", "\xc0\xaf", 5, "??", 2},
                      FitCase{"surrogate", "\xed\xa0\x80", 5, "???", 3}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(Fit, ATerminalWithoutUtf8ShowsNonAsciiAsQuestionMarks) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  // Each two-byte letter gives one question mark here, unlike the viewer's lines, which show one
  // for each byte in this locale.
  EXPECT_EQ(screen_text("\xc5\xbelu\xc5\xa5", 10), "?lu?");
}

}  // namespace
}  // namespace mirvo
