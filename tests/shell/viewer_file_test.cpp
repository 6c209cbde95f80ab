// The internal viewer's file side without a screen: line starts, counting,
// the last page, searching and building display lines, checked against a
// plain model of the text over a cache of a few bytes, so that every scan
// crosses block boundaries.
#include <gtest/gtest.h>

#include <sys/stat.h>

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
  // The cache size is set before the file is opened, and each caller closes the file with
  // view_close() before it opens the next text.
  std::string path = scratch_folder() + "/view.txt";
  write_file(path, text);
  buffer_len = block;
  ASSERT_EQ(view_open(path.c_str()), 0);
}

// Where each line of `text` starts, as a reader counts lines: a final
// newline starts no further line.
std::vector<int64_t> line_starts(const std::string& text) {
  std::vector<int64_t> starts{0};
  // The last byte is left out of the scan, so "a\n\nb\n" gives 0, 2 and 3 but no start at 5.
  // Writing the bound as i + 1 keeps it from wrapping round on an empty text, which still has its
  // one line at 0.
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  return starts;
}

TEST(ViewerFile, LinesPagesAndLineStartsMatchAModelOfRandomTexts) {
  // A fixed seed gives the same texts on every run, so a failing round can be repeated.
  std::mt19937 random(11);
  // Two of the five characters are newlines, which makes empty lines and texts ending in a newline
  // common.
  const std::string alphabet = "ab\n\n\t";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    int length = random() % 60;
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    open_text(text, 1 + random() % 9);
    const int page = 1 + random() % 5;
    // This call fills in the line count, the page count and the last page's position, which the
    // checks below read.
    spocitej(page);
    std::vector<int64_t> starts = line_starts(text);
    const int64_t lines = starts.size();
    SCOPED_TRACE("text '" + text + "' page " + std::to_string(page));
    EXPECT_EQ(EndPos, static_cast<int64_t>(text.size()));
    ASSERT_EQ(pocetradku, lines);
    // Rounds up: 7 lines in pages of 3 make (7 + 2) / 3 = 3 pages.
    EXPECT_EQ(pocetstran, (lines + page - 1) / page);
    EXPECT_EQ(poslstrana, std::max<int64_t>(lines - page, 0));
    EXPECT_EQ(LastPagePos, starts[poslstrana]);
    for (int64_t i = 0; i < lines; ++i) {
      // After the last line there is nowhere to go, and the result depends on the final newline:
      // from offset 2, "a\nb\n" gives EndPos, 4, while "a\nb" gives 2 again.
      int64_t next = i + 1 < lines ? starts[i + 1] : (text.size() > 0 && text.back() == '\n' ? EndPos : starts[i]);
      EXPECT_EQ(findnextnl(starts[i]), next) << "line " << i;
      if (i > 0) {
        EXPECT_EQ(findprevnl(starts[i]), starts[i - 1]) << "line " << i;
      }
    }
    EXPECT_EQ(findprevnl(0), 0);
    for (int64_t p = 0; p < EndPos; ++p) EXPECT_EQ(soubor(p), static_cast<unsigned char>(text[p]));
    // One past the last byte reads as a newline, so a last line without one ends like the others.
    EXPECT_EQ(soubor(EndPos), '\n');
    view_close();
  }
}

TEST(ViewerFile, SearchFindsEveryOccurrenceAsAModelDoes) {
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    int length = random() % 50;
    for (int i = 0; i < length; ++i) text += "aab\n"[random() % 4];
    std::string wanted;
    // One to three letters out of two make partial and overlapping matches frequent, which is
    // where a scan that does not go back far enough would miss one.
    for (int i = 0, n = 1 + random() % 3; i < n; ++i) wanted += "ab"[random() % 2];
    open_text(text, 1 + random() % 6);
    spocitej(4);
    std::vector<int64_t> starts = line_starts(text);
    const int64_t from_line = random() % starts.size();
    SCOPED_TRACE("text '" + text + "' wanted '" + wanted + "' from line " + std::to_string(from_line));
    // The line number and the byte offset describe the same starting point and have to agree. The
    // starting line itself is searched too.
    FoundLine found = find_string(wanted, from_line, starts[from_line]);
    int64_t expected = -1;
    for (int64_t i = from_line; i < static_cast<int64_t>(starts.size()) && expected < 0; ++i) {
      // Without a further newline, find() gives npos and the model takes the rest of the text as
      // the line.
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
  // The length is given because a string built from the bare literal would end at the zero byte.
  open_text(std::string("a\0b\n", 4));
  spocitej(24);
  EXPECT_EQ(find_string("", 0, 0).line, -1);  // not even beside a zero byte
  view_close();
}

TEST(ViewerFile, EmptyFileIsOneLineOnOnePage) {
  open_text("");
  spocitej(24);
  EXPECT_EQ(pocetradku, 1);
  EXPECT_EQ(pocetstran, 1);
  EXPECT_EQ(poslstrana, 0);
  EXPECT_EQ(ctiradek(0, 0, 80), "");
  view_close();
}

// One text and the line expected from it: start_ch counts the characters skipped on the left, and
// columns is the full width, of which the last column stays unused.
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
  // The locale decides which bytes form one character. It holds for the whole process, so the test
  // for other locales sets its own.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  const LineCase& c = GetParam();
  open_text(c.text, 3);
  tab_size = c.tab;
  EXPECT_EQ(ctiradek(0, c.start_ch, c.columns), c.shown);
  view_close();
  // The tab width is a global, so it goes back to 8 for the tests that follow.
  tab_size = 8;
}

// Some literals are split because a hex escape takes in every hex digit after it: "\x01b" would be
// one character. In the edge cases, 6 columns leave 5 to write, so the tab after "ab" gives three
// blanks and no "x"; a wide character after "ab" needs 4 cells, which 5 columns offer and 4 do
// not.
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
  // In this locale the two bytes of the first letter are two characters, each shown as its own
  // question mark.
  std::setlocale(LC_CTYPE, "C");
  open_text("\xc4\x8d" "x\n");
  EXPECT_EQ(ctiradek(0, 0, 80), "??x");
  view_close();
}

TEST(ViewerFile, OpenRefusesWhatIsNotARegularFile) {
  std::string dir = scratch_folder();
  // A refusal comes back as the errno value itself, where 0 means opened.
  EXPECT_EQ(view_open((dir + "/missing").c_str()), ENOENT);
  EXPECT_EQ(view_open(dir.c_str()), EISDIR);
  std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(view_open(fifo.c_str()), EINVAL);  // and does not wait for a writer
}

}  // namespace
}  // namespace mirvo
