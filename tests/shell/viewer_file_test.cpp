// The internal viewer's file side without a screen: line starts, counting,
// the last page, going to a line, searching (both ways, in either case,
// wrapping) and building display lines, checked against a
// plain model of the text over a cache of a few bytes, so that every scan
// crosses block boundaries.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <random>
#include <string>
#include <vector>

#include "../support/process.h"
#include "link/buffers.h"
#include "shell/viewer.h"

namespace mirvo {
namespace {

using testing::scratch_folder;
using testing::write_file;

// Opens `text` in the viewer with a cache of `block` bytes.
void open_text(const std::string& text, int block = 7) {
  std::string path = scratch_folder() + "/view.txt";
  write_file(path, text);
  // The cache size goes in before the open, so this file is read through blocks of that size and
  // not those of an earlier test.
  buffer_len = block;
  // ASSERT_EQ leaves only the function it stands in, and needs that function to return void. After
  // a failed open the calling test goes on with its next statement.
  ASSERT_EQ(view_open(path.c_str()), 0);
}

// Where each line of `text` starts, as a reader counts lines: a final
// newline starts no further line.
std::vector<int64_t> line_starts(const std::string& text) {
  std::vector<int64_t> starts{0};
  // The bound leaves out a newline in the last byte: "l1\nl2\n" gives starts 0 and 3, not 6.
  // Written as i + 1 < size, it also holds for an empty text, where size() - 1 would wrap round to
  // a huge number.
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  return starts;
}

// Builds short random texts, has the viewer count and step through them, and compares its globals
// and scans with line_starts(). Page heights run from 1 to 5 and blocks from 1 to 9 bytes, so
// texts shorter than a page and blocks shorter than a line both come up.
TEST(ViewerFile, LinesPagesAndLineStartsMatchAModelOfRandomTexts) {
  // A fixed seed gives the same texts on each run, and the trace below names the text and page of
  // a failing round.
  std::mt19937 random(11);
  // The newline stands twice, so two characters in five end a line, and empty lines and runs of
  // them are common.
  const std::string alphabet = "ab\n\n\t";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    int length = random() % 60;
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    open_text(text, 1 + random() % 9);
    const int page = 1 + random() % 5;
    // The counts and the last page depend on the page height, so this call has to come before they
    // are read.
    spocitej(page);
    std::vector<int64_t> starts = line_starts(text);
    const int64_t lines = starts.size();
    SCOPED_TRACE("text '" + text + "' page " + std::to_string(page));
    EXPECT_EQ(EndPos, static_cast<int64_t>(text.size()));
    ASSERT_EQ(pocetradku, lines);
    // Rounds up, so a partly filled page counts: 7 lines at 3 to a page make (7 + 2) / 3 = 3
    // pages.
    EXPECT_EQ(pocetstran, (lines + page - 1) / page);
    EXPECT_EQ(poslstrana, std::max<int64_t>(lines - page, 0));
    EXPECT_EQ(LastPagePos, starts[poslstrana]);
    for (int64_t i = 0; i < lines; ++i) {
      // The last line has no successor. With a final newline the scan stops at the end of the
      // file; without one it stays where it began. So from offset 2, "a\nb\n" gives 4 and "a\nb"
      // gives 2.
      int64_t next = i + 1 < lines ? starts[i + 1] : (text.size() > 0 && text.back() == '\n' ? EndPos : starts[i]);
      EXPECT_EQ(findnextnl(starts[i]), next) << "line " << i;
      if (i > 0) {
        EXPECT_EQ(findprevnl(starts[i]), starts[i - 1]) << "line " << i;
      }
    }
    // There is no line before the first, so stepping back from offset 0 stays there.
    EXPECT_EQ(findprevnl(0), 0);
    for (int64_t p = 0; p < EndPos; ++p) EXPECT_EQ(soubor(p), static_cast<unsigned char>(text[p]));
    // A read at the end of the file gives a newline, so a scan running off an unfinished last line
    // still meets a line end.
    EXPECT_EQ(soubor(EndPos), '\n');
    view_close();
  }
}

// Checks find_string, which looks at the starting line first and then down to the end of the text,
// without wrapping. In that it differs from search_text, which tries its starting line last.
TEST(ViewerFile, SearchFindsEveryOccurrenceAsAModelDoes) {
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    int length = random() % 50;
    // Two characters in four are "a", so near misses such as "aaab" for "aab" come up often and
    // the scan must back up after them.
    for (int i = 0; i < length; ++i) text += "aab\n"[random() % 4];
    std::string wanted;
    for (int i = 0, n = 1 + random() % 3; i < n; ++i) wanted += "ab"[random() % 2];
    open_text(text, 1 + random() % 6);
    spocitej(4);
    std::vector<int64_t> starts = line_starts(text);
    const int64_t from_line = random() % starts.size();
    SCOPED_TRACE("text '" + text + "' wanted '" + wanted + "' from line " + std::to_string(from_line));
    FoundLine found = find_string(wanted, from_line, starts[from_line]);
    int64_t expected = -1;
    for (int64_t i = from_line; i < static_cast<int64_t>(starts.size()) && expected < 0; ++i) {
      // The model cuts the line off at its newline, so a match can't run on into the next line.
      size_t end = text.find('\n', starts[i]);
      if (text.substr(starts[i], end == std::string::npos ? std::string::npos : end - starts[i]).find(wanted) !=
          std::string::npos)
        expected = i;
    }
    ASSERT_EQ(found.line, expected);
    if (expected >= 0) {
      EXPECT_EQ(found.offset, starts[expected]);
    }
    view_close();
  }
}

TEST(ViewerFile, SearchEdgeCases) {
  open_text("first\nxaaab\nAAB\n");
  spocitej(24);
  // The scan goes back after a partial match: "aab" is inside "xaaab".
  EXPECT_EQ(find_string("aab", 0, 0).line, 1);
  EXPECT_EQ(find_string("AAB", 0, 0).line, 2);  // exact case only
  EXPECT_EQ(find_string("aab", 2, findnextnl(findnextnl(0))).line, -1);
  EXPECT_EQ(find_string("", 0, 0).line, -1);
  EXPECT_EQ(find_string("t\nx", 0, 0).line, -1);  // no match across a line end
  view_close();
  // The length is given because the literal holds a zero byte; without it the string would end
  // after "a".
  open_text(std::string("a\0b\n", 4));
  spocitej(24);
  EXPECT_EQ(find_string("", 0, 0).line, -1);  // not even beside a zero byte
  view_close();
}

// The line index `search_text` should give, by a plain model: the lines
// of `text` after (before) `from` holding `wanted`, then those from the
// other end; ASCII letters fold when `any_case`.
FoundLine model_search(const std::string& text, const std::string& wanted, bool backward, bool any_case,
                       int64_t from) {
  // The cast to unsigned char matters: std::tolower is undefined for the negative values that
  // bytes above 127 have where char is signed.
  auto fold = [&](std::string s) {
    if (any_case)
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::vector<int64_t> starts = line_starts(text);
  const int64_t lines = starts.size();
  auto holds = [&](int64_t i) {
    size_t end = text.find('\n', starts[i]);
    return fold(text.substr(starts[i], end == std::string::npos ? std::string::npos : end - starts[i]))
               .find(fold(wanted)) != std::string::npos;
  };
  // Returned as constructed when no line matches; the test takes a negative line to mean nothing
  // was found.
  FoundLine found;
  // Starts one line away and reaches the starting line only at the last step, so a match there
  // counts only when no other line has one.
  for (int64_t step = 1; step <= lines; ++step) {
    const int64_t i = ((backward ? from - step : from + step) % lines + lines) % lines;
    if (holds(i)) {
      found.line = i;
      found.offset = starts[i];
      found.wrapped = backward ? i >= from : i <= from;
      break;
    }
  }
  return found;
}

// Compares search_text with model_search in both directions, exact and folded. Texts mix both
// cases of two letters, so a round often holds matches that differ only in case.
TEST(ViewerFile, SearchBothWaysInEitherCaseWrapsAsAModelDoes) {
  std::mt19937 random(17);
  for (int round = 0; round < 1500; ++round) {
    std::string text;
    int length = random() % 50;
    for (int i = 0; i < length; ++i) text += "aAbB\n"[random() % 5];
    std::string wanted;
    for (int i = 0, n = 1 + random() % 3; i < n; ++i) wanted += "abAB"[random() % 4];
    const bool backward = random() % 2, any_case = random() % 2;
    open_text(text, 1 + random() % 9);
    spocitej(4);
    std::vector<int64_t> starts = line_starts(text);
    const int64_t from = random() % starts.size();
    SCOPED_TRACE("text '" + text + "' wanted '" + wanted + "' from line " + std::to_string(from) +
                 (backward ? " backward" : " forward") + (any_case ? " any case" : " exact") + " block " +
                 std::to_string(buffer_len));
    FoundLine expected = model_search(text, wanted, backward, any_case, from);
    // The line number and its byte offset go in as a pair and must name the same line.
    FoundLine found = search_text(wanted, backward, any_case, from, starts[from]);
    ASSERT_EQ(found.line, expected.line);
    if (expected.line >= 0) {
      EXPECT_EQ(found.offset, expected.offset);
      EXPECT_EQ(found.wrapped, expected.wrapped);
    }
    view_close();
  }
}

// One search and its outcome. `wrapped` is compared only when a line is expected, so its value
// means nothing beside a `line` of -1.
struct SearchCase {
  const char* name;
  const char* text;
  int block;  // bytes of the reader's cache
  const char* wanted;
  bool backward;
  bool any_case;
  int64_t from;      // the line the search starts from
  int64_t line;      // the line found, -1 for none
  bool wrapped;
};

class ViewerSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(ViewerSearch, FindsTheLineTheUserExpects) {
  // The cases with accented letters need a UTF-8 locale to be decoded and folded. The locale
  // belongs to the whole process and stays set after this test.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  const SearchCase& c = GetParam();
  open_text(c.text, c.block);
  spocitej(24);
  std::vector<int64_t> starts = line_starts(c.text);
  FoundLine found = search_text(c.wanted, c.backward, c.any_case, c.from, starts[c.from]);
  EXPECT_EQ(found.line, c.line);
  if (c.line >= 0) {
    EXPECT_EQ(found.offset, starts[c.line]);
    EXPECT_EQ(found.wrapped, c.wrapped);
  }
  view_close();
}

// Five lines with matches on 1 and 3, so next, previous and wrapped searches have answers that can
// be told apart.
constexpr const char* TWO_NEEDLES = "top\nneedle one\nmiddle\nneedle two\nend\n";
// Larger than the texts it is used with, so those cases fit in one block and test the search order
// alone.
constexpr int BIG = 51200;

// The small blocks are chosen to split a match: with 7 bytes, "01234needle" breaks after "ne";
// with 8, the two bytes of one accented letter fall on either side. The "{X}" case guards against
// folding by flipping a bit, since "[" and "{" differ by the same bit as "A" and "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerSearch,
    ::testing::Values(
        SearchCase{"forward_next", TWO_NEEDLES, BIG, "needle", false, false, 0, 1, false},
        SearchCase{"forward_past_its_own_line", TWO_NEEDLES, BIG, "needle", false, false, 1, 3, false},
        SearchCase{"forward_wraps_to_the_first", TWO_NEEDLES, BIG, "needle", false, false, 3, 1, true},
        SearchCase{"forward_wraps_from_the_last_line", TWO_NEEDLES, BIG, "needle", false, false, 4, 1, true},
        SearchCase{"forward_only_its_own_line", "a\nneedle\nb\n", BIG, "needle", false, false, 1, 1, true},
        SearchCase{"backward_previous", TWO_NEEDLES, BIG, "needle", true, false, 3, 1, false},
        SearchCase{"backward_nearest_before", TWO_NEEDLES, BIG, "needle", true, false, 4, 3, false},
        SearchCase{"backward_wraps_to_the_last", TWO_NEEDLES, BIG, "needle", true, false, 1, 3, true},
        SearchCase{"backward_from_the_top_wraps", TWO_NEEDLES, BIG, "needle", true, false, 0, 3, true},
        SearchCase{"backward_only_its_own_line", "a\nneedle\nb\n", BIG, "needle", true, false, 1, 1, true},
        SearchCase{"nowhere_forward", TWO_NEEDLES, BIG, "pin", false, false, 2, -1, false},
        SearchCase{"nowhere_backward", TWO_NEEDLES, BIG, "pin", true, true, 2, -1, false},
        SearchCase{"exact_misses_other_case", "a\nNeedle\n", BIG, "needle", false, false, 0, -1, false},
        SearchCase{"any_case_lower_finds_mixed", "a\nNeEdLe\n", BIG, "needle", false, true, 0, 1, false},
        SearchCase{"any_case_upper_finds_lower", "a\nneedle\nb\n", BIG, "NEEDLE", true, true, 2, 1, false},
        SearchCase{"any_case_folds_letters_only", "a\n[x]\n{x}\n", BIG, "{X}", false, true, 0, 2, false},
        SearchCase{"any_case_utf8_letters", "a\n\xc4\x8c" "E\xc5\xa0TINA\n", BIG, "\xc4\x8d" "e\xc5\xa1tina", false,
                   true, 0, 1, false},
        SearchCase{"exact_utf8_other_case_missed", "a\n\xc4\x8c" "E\xc5\xa0TINA\n", BIG, "\xc4\x8d" "E\xc5\xa0TINA",
                   false, false, 0, -1, false},
        SearchCase{"any_case_invalid_byte_is_itself", "a\nx\xff" "y\nx\xfe" "y\n", BIG, "X\xfe" "Y", false, true, 0, 2,
                   false},
        SearchCase{"partial_match_resumes", "first\nxaaab\n", BIG, "aab", false, false, 0, 1, false},
        SearchCase{"across_block_boundary_forward", "01234needle\n", 7, "needle", false, false, 0, 0, true},
        SearchCase{"across_block_boundary_backward", "01234needle\nx\n", 7, "needle", true, false, 1, 0, false},
        SearchCase{"across_boundary_any_case_forward", "x\n0123NEEDLE\n", 7, "needle", false, true, 0, 1, false},
        SearchCase{"across_boundary_any_case_backward", "x\n0123NEEDLE\nx\n", 7, "needle", true, true, 2, 1, false},
        SearchCase{"across_boundary_utf8_split", "x\n01234\xc4\x8c" "e\nz\n", 8, "\xc4\x8d" "E", true, true, 2, 1,
                   false},
        SearchCase{"at_the_very_end_without_newline", "x\nab needle", 4, "needle", false, false, 0, 1, false},
        SearchCase{"at_the_very_end_backward", "x\nab needle", 4, "needle", true, false, 0, 1, true}),
    [](const auto& p) { return std::string(p.param.name); });

// Steps from a random known line to a random target, with no spocitej for the text, so line_start
// has to manage without the counts.
TEST(ViewerFile, LineStartFromAnyKnownLineMatchesAModel) {
  std::mt19937 random(23);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    int length = random() % 40;
    for (int i = 0; i < length; ++i) text += "ab\n\n"[random() % 4];
    open_text(text, 1 + random() % 9);
    std::vector<int64_t> starts = line_starts(text);
    const int64_t lines = starts.size();
    const int64_t known = random() % lines;
    // The cast comes before the subtraction so that 0 - 1 is -1; the generator's type is unsigned.
    const int64_t target = static_cast<int64_t>(random() % (lines + 3)) - 1;  // -1 to 2 past the last
    SCOPED_TRACE("text '" + text + "' from line " + std::to_string(known) + " to " + std::to_string(target) +
                 " block " + std::to_string(buffer_len));
    // A target outside the text ends at the nearest line: -1 at the first, anything past the end
    // at the last.
    EXPECT_EQ(line_start(target, known, starts[known]), starts[std::clamp<int64_t>(target, 0, lines - 1)]);
    view_close();
  }
}

struct GotoCase {
  const char* name;
  const char* text;
  int64_t known;   // the line stepped from
  int64_t target;
  int64_t offset;  // where the line gone to starts
};

class ViewerGoto : public ::testing::TestWithParam<GotoCase> {};

TEST_P(ViewerGoto, StepsToTheLineStart) {
  const GotoCase& c = GetParam();
  // Three bytes hold "l1\n" exactly, while "line1\n" needs two blocks, so line ends fall on the
  // last byte of a block.
  open_text(c.text, 3);
  std::vector<int64_t> starts = line_starts(c.text);
  EXPECT_EQ(line_start(c.target, c.known, starts[c.known]), c.offset);
  view_close();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerGoto,
    ::testing::Values(GotoCase{"first_line", "l1\nl2\nl3\n", 2, 0, 0},
                      GotoCase{"below_the_first_is_the_first", "l1\nl2\nl3\n", 1, -5, 0},
                      GotoCase{"second_line", "l1\nl2\nl3\n", 0, 1, 3},
                      GotoCase{"forward_across_blocks", "line1\nline2\nline3\nline4\n", 0, 3, 18},
                      GotoCase{"back_across_blocks", "line1\nline2\nline3\nline4\n", 3, 1, 6},
                      GotoCase{"past_the_end_is_the_last_line", "l1\nl2\nl3\n", 0, 99, 6},
                      GotoCase{"final_newline_starts_no_line", "l1\nl2\n", 0, 2, 3},
                      GotoCase{"last_line_without_newline", "l1\nl2\nl3", 0, 2, 6},
                      GotoCase{"empty_lines_count", "\n\n\nx\n", 0, 3, 3},
                      GotoCase{"empty_file", "", 0, 5, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ViewerFile, EmptyFileIsOneLineOnOnePage) {
  open_text("");
  spocitej(24);
  EXPECT_EQ(pocetradku, 1);
  EXPECT_EQ(pocetstran, 1);
  EXPECT_EQ(poslstrana, 0);
  EXPECT_EQ(ctiradek(0, 0, 80), "");
  view_close();
}

// `start_ch` counts characters skipped at the left, not bytes or columns; `columns` is the screen
// width, of which the last column stays unused.
struct LineCase {
  const char* name;
  const char* text;
  int start_ch;
  int columns;
  int tab;
  const char* shown;
};

class ViewerLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ViewerLine, BuildsWhatTheScreenShows) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  const LineCase& c = GetParam();
  // With 3-byte blocks, the three-byte character after "ab" is split between two of them.
  open_text(c.text, 3);
  // A global that ctiradek uses to expand tabs, so it is set before the line is built.
  tab_size = c.tab;
  EXPECT_EQ(ctiradek(0, c.start_ch, c.columns), c.shown);
  view_close();
  // The global outlives the test, so the 8 goes back for tests that don't set it. EXPECT_EQ above
  // does not leave the function, so a failed case gets here too.
  tab_size = 8;
}

// Tabs run to the next multiple of the tab size: after "abcde", size 4 adds three spaces and size
// 2 adds one. Width 4 leaves three usable columns, too few for "ab" and a two-column character, so
// that is dropped whole; width 5 just fits it. A combining mark with nothing before it becomes a
// question mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerLine,
    ::testing::Values(
        LineCase{"tab_at_column_0", "\tx\n", 0, 80, 8, "        x"},
        LineCase{"tab_at_column_7", "1234567\tx\n", 0, 80, 8, "1234567 x"},
        LineCase{"tab_2", "abcde\tx", 0, 80, 2, "abcde x"},
        LineCase{"tab_4", "abcde\tx", 0, 80, 4, "abcde   x"},
        LineCase{"tab_stops_from_first_shown_column", "ab\tx", 1, 80, 8, "b       x"},
        LineCase{"skipped_tab_is_one_character", "\tx", 1, 80, 8, "x"},
        LineCase{"start_past_short_line", "abc\nlonger line\n", 5, 80, 8, ""},
        LineCase{"last_column_never_written", "0123456789", 0, 6, 8, "01234"},
        LineCase{"tab_cut_at_the_edge", "ab\tx", 0, 6, 8, "ab   "},
        LineCase{"control_characters_as_question_marks", "a\x01" "b\x1b[1mc\x7f" "d\n", 0, 80, 8, "a?b?[1mc?d"},
        LineCase{"c1_control_as_one_question_mark", "a\xc2\x9b" "b", 0, 80, 8, "a?b"},
        LineCase{"carriage_return_before_newline_unseen", "dos\r\nnext", 0, 80, 8, "dos"},
        LineCase{"lone_carriage_return_shown", "a\rb", 0, 80, 8, "a?b"},
        LineCase{"utf8_whole", "\xc4\x8d" "e\xc5\xa1tina", 0, 80, 8, "\xc4\x8d" "e\xc5\xa1tina"},
        LineCase{"utf8_skip_counts_characters", "\xc4\x8d" "x", 1, 80, 8, "x"},
        LineCase{"wide_character_not_split_at_edge", "ab\xe6\x97\xa5", 0, 4, 8, "ab"},
        LineCase{"wide_character_fits", "ab\xe6\x97\xa5", 0, 5, 8, "ab\xe6\x97\xa5"},
        LineCase{"invalid_bytes", "a\xff\xc4z", 0, 80, 8, "a??z"},
        LineCase{"lone_combining_mark", "\xcc\x81" "a\xcc\x81", 0, 80, 8, "?a\xcc\x81"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ViewerFile, NonUtf8LocaleShowsHighBytesAsQuestionMarks) {
  // Set here because other tests in this process switch to UTF-8. In "C" the two bytes of the
  // letter are no longer one character, so each gives its own question mark.
  std::setlocale(LC_CTYPE, "C");
  open_text("\xc4\x8d" "x\n");
  EXPECT_EQ(ctiradek(0, 0, 80), "??x");
  view_close();
}

// view_open reports a refusal as an errno value, which tells the three cases apart. No view_close
// follows, as nothing was opened.
TEST(ViewerFile, OpenRefusesWhatIsNotARegularFile) {
  std::string dir = scratch_folder();
  EXPECT_EQ(view_open((dir + "/missing").c_str()), ENOENT);
  EXPECT_EQ(view_open(dir.c_str()), EISDIR);
  std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(view_open(fifo.c_str()), EINVAL);  // and does not wait for a writer
}

}  // namespace
}  // namespace mirvo
