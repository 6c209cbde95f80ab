// Rows that would read alike on a real terminal: a name ending in a blank
// beside the same name without, and a FIFO, a dangling link and an empty
// file, in this computer's panel, in a UTF-8 locale and in one without.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../support/shell_session.h"

namespace mirvo::testing {
namespace {

constexpr int HALF = 40, WIDTH = 38, FIRST_ROW = 4, PAGE = 17;
const std::string DOT = "\xc2\xb7";  // the middle dot, as the terminal holds it

// The rows of panel `side`, each 38 columns of cells as a person reads
// them: a bullet of the special graphics set (a terminal's character set
// without the middle dot) reads as the dot.
std::vector<std::string> panel_rows(ShellSession& s, int side) {
  auto cells = s.screen().cells();
  std::vector<std::string> rows;
  for (int row = FIRST_ROW; row < FIRST_ROW + PAGE && row < static_cast<int>(cells.size()); ++row) {
    std::string text;
    for (int i = side * HALF + 1; i < side * HALF + 1 + WIDTH && i < static_cast<int>(cells[row].size()); ++i) {
      const Cell& cell = cells[row][i];
      text += cell.graphic && cell.text == "~" ? DOT : cell.text;
    }
    rows.push_back(text);
  }
  return rows;
}

// The row of panel `side` that begins with `start` (mark, name column, size
// column and a blank), or -1.
int row_of(ShellSession& s, int side, const std::string& start) {
  std::vector<std::string> rows = panel_rows(s, side);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].rfind(start, 0) == 0) return FIRST_ROW + static_cast<int>(i);
  return -1;
}

// Mark, the 16-column name column (`columns` of them used by `name`) and the
// size column, as an 80-column screen shows a row.
std::string row_start(const std::string& mark, const std::string& name, int columns, const std::string& size) {
  return mark + name + std::string(16 - columns, ' ') + std::string(10 - size.size(), ' ') + size + " ";
}

std::string dump(ShellSession& s) { return "\n" + s.screen().text(); }

class RowMarks : public ::testing::TestWithParam<const char*> {};

TEST_P(RowMarks, TrailingBlankAndKindsShowAndOnlyTheRealNameCrosses) {
  ShellSession s({.environment = {std::string("LC_ALL=") + GetParam()}});
  std::string here = s.client_dir() + "/";
  write_file(here + "dup", "x");
  write_file(here + "dup ", "y");
  write_file(here + "empty", "");
  ASSERT_EQ(mkfifo((here + "pipe").c_str(), 0644), 0);
  ASSERT_EQ(symlink("nowhere", (here + "gone").c_str()), 0);
  ASSERT_EQ(mkdir((here + "sub").c_str(), 0755), 0);
  ASSERT_EQ(symlink("sub", (here + "to_sub").c_str()), 0);
  // The server's lines carry a size or <DIR> only: its FIFO reads as 0 bytes.
  ASSERT_EQ(mkfifo((s.server_dir() + "/far_pipe").c_str(), 0644), 0);
  ASSERT_TRUE(s.start());

  struct {
    std::string start;
  } rows[] = {
      {row_start(" ", "dup", 3, "1")},     {row_start(" ", "dup" + DOT, 4, "1")},
      {row_start(" ", "empty", 5, "0")},   {row_start(" ", "pipe", 4, "<FIFO>")},
      {row_start(" ", "gone", 4, "<BROKEN>")}, {row_start("<", "sub", 3, "<DIR>")},
      {row_start("<", "to_sub", 6, "<LINK>")},
  };
  for (const auto& r : rows)
    EXPECT_TRUE(wait_until([&] { return row_of(s, 0, r.start) >= 0; }, 10)) << "'" << r.start << "'" << dump(s);
  EXPECT_GE(row_of(s, 1, row_start(" ", "far_pipe", 8, "0")), 0) << dump(s);

  // The dot is drawn in the row's own attributes: under the cursor it is
  // part of the bar.
  int dotted = row_of(s, 0, rows[1].start);
  ASSERT_GE(dotted, FIRST_ROW + 1) << dump(s);
  for (int i = FIRST_ROW; i < dotted; ++i) s.screen().keys({"Down"});
  EXPECT_TRUE(wait_until([&] { return Screen::reversed(s.screen().cells()[dotted], 1, WIDTH); }, 10)) << dump(s);

  // What crosses is the name itself, blank and all, never the dot.
  s.screen().keys({"F5"});
  EXPECT_TRUE(wait_until([&] { return read_file(s.server_dir() + "/dup ") == "y"; }, 15)) << dump(s);
  EXPECT_FALSE(path_exists(s.server_dir() + "/dup" + DOT));
  EXPECT_FALSE(path_exists(s.server_dir() + "/dup"));
}

INSTANTIATE_TEST_SUITE_P(Locales, RowMarks, ::testing::Values("C.UTF-8", "C"),
                         [](const auto& param) { return std::string(param.param) == "C" ? "C" : "Utf8"; });

}  // namespace
}  // namespace mirvo::testing
