// The "[MIRVOSHELL]" section: read into the shell's settings, and written
// with the defaults when it is missing, keeping the rest of the file.
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/process.h"

namespace mirvo::testing {
namespace {

const std::string DEFAULT_SECTION =
    "[MIRVOSHELL]\nUseColors = Yes\nUseMarks = No\nSmoothScroll = Yes\nShowSize = Yes\nShowDate = Yes\n"
    "ShowTime = No\nViewer = \nEditor = \nTempDir = \n";

// Every test starts from the defaults, also when run in one process.
class ShellSettings : public ::testing::Test {
 protected:
  void SetUp() override { reset_shell_settings(); }
};

TEST_F(ShellSettings, ReadsTheSectionIntoTheSettings) {
  std::string path = scratch_folder() + "/mirvo.cfg";
  write_file(path,
             "[MIRVO]\nShell = Yes\n[MIRVOSHELL]\nUseColors = No\nUseMarks = Yes\nSmoothScroll = No\n"
             "ShowTime = Yes\nViewer = less -R\nTempDir = /var/tmp\n");
  EXPECT_EQ(load_shell_settings(path.c_str()), 6);
  EXPECT_EQ(use_colors, 0);
  EXPECT_EQ(use_marks, 1);
  EXPECT_EQ(smoothscroll, 0);
  EXPECT_EQ(vypisovat_delku, 1);  // not in the file: the default stays
  EXPECT_EQ(vypisovat_cas, 1);
  EXPECT_STREQ(path_to_viewer, "less -R");
  EXPECT_STREQ(path_to_editor, "");
  EXPECT_STREQ(path_to_temp, "/var/tmp");
  // A section that was read is left as it is.
  EXPECT_TRUE(contains(read_file(path), "ShowTime = Yes\nViewer = less -R\nTempDir = /var/tmp\n"));
  EXPECT_FALSE(contains(read_file(path), "Editor"));
}

struct MissingCase {
  const char* name;
  std::string before;
  bool exists;
  std::string after;
};

class MissingSection : public ::testing::TestWithParam<MissingCase> {
 protected:
  void SetUp() override { reset_shell_settings(); }
};

TEST_P(MissingSection, IsWrittenWithTheDefaults) {
  const MissingCase& c = GetParam();
  std::string path = scratch_folder() + "/mirvo.cfg";
  if (c.exists) write_file(path, c.before);
  EXPECT_LT(load_shell_settings(path.c_str()), 1);
  EXPECT_EQ(read_file(path), c.after);
  EXPECT_EQ(use_colors, 1);
  EXPECT_EQ(smoothscroll, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingSection,
    ::testing::Values(MissingCase{"no_file", "", false, DEFAULT_SECTION},
                      MissingCase{"only_the_main_section", "[MIRVO]\nTimeout = 20\n", true,
                                  "[MIRVO]\nTimeout = 20\n\n" + DEFAULT_SECTION},
                      MissingCase{"empty_section_before_another", "[MIRVOSHELL]\n[MIRVO]\nCRC = Yes\n", true,
                                  DEFAULT_SECTION + "\n[MIRVO]\nCRC = Yes\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ShellSettings, ARewriteStoresTheCurrentValues) {
  std::string path = scratch_folder() + "/mirvo.cfg";
  write_file(path, "[MIRVOSHELL]\nUseColors = Yes\n[MIRVO]\nCRC = Yes\n");
  use_colors = 0;
  std::snprintf(path_to_editor, sizeof path_to_editor, "%s", "vi");
  EXPECT_EQ(shell_config_file(path.c_str(), 1), 9);
  std::string text = read_file(path);
  EXPECT_TRUE(contains(text, "UseColors = No\n")) << text;
  EXPECT_TRUE(contains(text, "Editor = vi\n")) << text;
  EXPECT_TRUE(contains(text, "[MIRVO]\nCRC = Yes\n")) << text;
  // Each call works on a fresh table: a second rewrite writes everything again.
  EXPECT_EQ(shell_config_file(path.c_str(), 1), 9);
}

// The shell's section is checked as the main one is: a mistyped name is
// named with the name meant, a value no yes/no setting takes is refused,
// and a save keeps the mistyped line for the user to mend.
TEST_F(ShellSettings, MistypedNamesAndValuesAreToldAndKept) {
  std::string path = scratch_folder() + "/mirvo.cfg";
  write_file(path, "[MIRVOSHELL]\nUseColours = No\nShowTime = 2\nViewer = less\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(load_shell_settings(path.c_str()), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Warning: " + path + ", line 2: \"UseColours\" is not a directive of [MIRVOSHELL]; the line is ignored "
            "(did you mean UseColors?).\n"
            "Warning: " + path + ", line 3: ShowTime = \"2\" is not Yes or No; the line is ignored.\n");
  EXPECT_EQ(use_colors, 1);
  EXPECT_EQ(vypisovat_cas, 0);
  EXPECT_EQ(shell_config_file(path.c_str(), 1), 9);
  EXPECT_TRUE(contains(read_file(path), "[MIRVOSHELL]\nUseColours = No\nShowTime = No\nViewer = less\n"))
      << read_file(path);
}

}  // namespace
}  // namespace mirvo::testing
