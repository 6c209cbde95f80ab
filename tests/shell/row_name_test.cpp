// The name column of a panel row: names fitted to their columns, and the
// columns where the blanks that end a name stand, whole or shortened.
#include "shell/row_name.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <string>
#include <vector>

namespace mirvo {
namespace {

struct RowNameCase {
  std::string name;
  int width;
  std::string text;
  std::vector<int> blanks;
};

void PrintTo(const RowNameCase& c, std::ostream* out) { *out << "'" << c.name << "' in " << c.width; }

class RowName : public ::testing::TestWithParam<RowNameCase> {
 protected:
  void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_P(RowName, TextAndTrailingBlanks) {
  const RowNameCase& c = GetParam();
  std::vector<int> blanks = {99};  // what was there before goes
  EXPECT_EQ(name_column(c.name, c.width, &blanks), c.text);
  EXPECT_EQ(blanks, c.blanks);
  EXPECT_EQ(name_column(c.name, c.width), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RowName,
    ::testing::Values(
        // `dup` and `dup ` give one text; only the blank's column tells them apart.
        RowNameCase{"dup", 16, "dup             ", {}},
        RowNameCase{"dup ", 16, "dup             ", {3}},
        RowNameCase{"a b  ", 8, "a b     ", {3, 4}},
        RowNameCase{"   ", 5, "     ", {0, 1, 2}},
        // A wide character takes two columns; the blank after it the third.
        RowNameCase{"\xe6\x97\xa5 ", 6, "\xe6\x97\xa5    ", {2}},
        RowNameCase{"\xc4\x8d" "aj ", 6, "\xc4\x8d" "aj   ", {3}},
        // Shortened: blanks in the head stay where they are, those among
        // the last three columns move with them after the "~".
        RowNameCase{"averylongfilename.txt  ", 12, "averylon~t  ", {10, 11}},
        RowNameCase{"ab" + std::string(30, ' '), 12, "ab      ~   ", {2, 3, 4, 5, 6, 7, 9, 10, 11}},
        RowNameCase{"averylongfilename.txt", 12, "averylon~txt", {}},
        // Too narrow to shorten: simply cut, and so are the blanks.
        RowNameCase{"dup ", 3, "dup", {}},
        RowNameCase{"ab  ", 3, "ab ", {2}}));

}  // namespace
}  // namespace mirvo
