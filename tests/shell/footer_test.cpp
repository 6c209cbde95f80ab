// The panel footers' wording: figures whole at every width, words shorter
// as room runs out, one file said as one.
#include <gtest/gtest.h>

#include <string>

#include "shell/footer.h"

namespace mirvo {
namespace {

struct FooterCase {
  std::string totals;
  int width;
  std::string shown;
};

class Totals : public ::testing::TestWithParam<FooterCase> {};

TEST_P(Totals, KeepFiguresWhole) {
  const FooterCase& c = GetParam();
  std::string shown = totals_footer(c.totals, c.width);
  EXPECT_EQ(shown, c.shown);
  EXPECT_LE(static_cast<int>(shown.size()), c.width);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, Totals,
    ::testing::Values(
        // Room enough: the line as the listing gives it.
        FooterCase{"   123 kB in   45 files,  987654 kB free\n", 40, "   123 kB in   45 files,  987654 kB free"},
        // 80 columns: 38 of them; the free space loses its padding first.
        FooterCase{"   123 kB in   45 files, 98765432 kB free\n", 38, "123 kB in 45 files, 98765432 kB free"},
        FooterCase{"     1 kB in    1 files,  987654 kB free\n", 38, "     1 kB in    1 file, 987654 kB free"},
        FooterCase{"     0 kB in    1 files, 123456789 kB free\n", 30, "0k 1 file 123456789k free"},
        // Too narrow for all three figures: the free space goes, not a digit.
        FooterCase{"123456 kB in 1234 files, 1234567 kB free\n", 18, "123456k 1234 files"},
        FooterCase{" 3 drives\n", 18, " 3 drives"}, FooterCase{" 1 drives\n", 18, " 1 drive"},
        // Another shape: cut as it stands.
        FooterCase{"Directory listing too long\n", 10, "Directory "}));

TEST(SelectedFooter, SaysOneFileAndShortensWords) {
  EXPECT_EQ(selected_footer(3, 2, 38), "     3 kB in    2 selected files");
  EXPECT_EQ(selected_footer(1, 1, 38), "     1 kB in    1 selected file");
  EXPECT_EQ(selected_footer(123456, 1234, 18), "123456k 1234 sel");
  EXPECT_EQ(selected_footer(12, 3, 18), "12 kB, 3 sel.");
}

// A selection of a listing that may be cut keeps the warning, its figures
// before its words, as the width allows.
TEST(SelectedFooter, OfACutListingSaysSo) {
  struct {
    int width;
    const char* limit;
    const char* shown;
  } cases[] = {
      {60, "DirectoryLines", "     1 kB in  200 selected files, maybe cut: DirectoryLines"},
      {38, "DirectoryLines", "1k 200 sel., maybe cut: DirectoryLines"},
      {38, "server max ~510", "1 kB in 510 selected, maybe cut"},
      {20, "DirectoryLines", "1k 200 sel, cut?"},
      {10, "DirectoryLines", "1k 200 sel"},
  };
  for (const auto& c : cases) {
    int count = std::string(c.limit) == "DirectoryLines" ? 200 : 510;
    EXPECT_EQ(selected_footer(1, count, c.width, c.limit), c.shown) << c.width << " " << c.limit;
  }
  EXPECT_EQ(selected_footer(3, 2, 38, nullptr), "     3 kB in    2 selected files");
}

TEST(CutFooter, KeepsTheCount) {
  EXPECT_EQ(cut_footer(1000, "DirectoryLines", 38), "1000 files, maybe cut: DirectoryLines");
  EXPECT_EQ(cut_footer(1000, "DirectoryLines", 18), "1000 files, cut?");
  EXPECT_EQ(cut_footer(1, "server max ~510", 30), "1 file, maybe cut");
}

}  // namespace
}  // namespace mirvo
