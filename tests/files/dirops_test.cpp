// md and ren by names shown in lower case reach the real entries, and ren
// never replaces another entry.
#include "files/dirops.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "../support/process.h"
#include "config/global.h"

namespace mirvo {
namespace {

using testing::path_exists;
using testing::read_file;
using testing::write_file;

class DirOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    mkdir("Docs", 0755);
    mkdir("Docs/Sub", 0755);
    write_file("Readme.TXT", "readme");
    write_file("Ab", "upper");
    write_file("aB", "lower");
    _case_sensitive = 0;
  }
  // Out of the scratch folder before it goes, so that the next test in
  // this process does not start in a folder that is gone.
  void TearDown() override { ASSERT_EQ(chdir("/"), 0); }
  testing::ScratchDir dir_;
};

TEST_F(DirOpsTest, CaseSensitiveNamesStayAsWritten) {
  _case_sensitive = 1;
  EXPECT_EQ(make_directory("docs"), 0);
  EXPECT_TRUE(path_exists("docs"));
  EXPECT_EQ(rename_entry("readme.txt", "x"), -1);
}

TEST_F(DirOpsTest, MakeDirectoryReachesRealParentAndRefusesCaseTwins) {
  EXPECT_EQ(make_directory("docs/sub/new"), 0);
  EXPECT_TRUE(path_exists("Docs/Sub/new"));
  EXPECT_EQ(make_directory("docs"), -1);
  EXPECT_FALSE(path_exists("docs"));
}

TEST_F(DirOpsTest, RenameReachesRealEntryAndKeepsTheNewCase) {
  EXPECT_EQ(rename_entry("readme.txt", "docs/Notes.txt"), 0);
  EXPECT_EQ(read_file("Docs/Notes.txt"), "readme");
  EXPECT_FALSE(path_exists("Readme.TXT"));
  // A change of case only is a rename of the entry onto itself.
  EXPECT_EQ(rename_entry("docs/notes.txt", "docs/NOTES.TXT"), 0);
  EXPECT_EQ(read_file("Docs/NOTES.TXT"), "readme");
  EXPECT_FALSE(path_exists("Docs/Notes.txt"));
}

TEST_F(DirOpsTest, ACaseOnlyRenameInTheCurrentFolderTakesTheNewSpelling) {
  EXPECT_EQ(rename_entry("readme.txt", "README.txt"), 0);
  EXPECT_EQ(read_file("README.txt"), "readme");
  EXPECT_FALSE(path_exists("Readme.TXT"));
  EXPECT_EQ(rename_entry("docs", "DOCS"), 0);
  EXPECT_TRUE(path_exists("DOCS/Sub"));
  EXPECT_FALSE(path_exists("Docs"));
}

TEST_F(DirOpsTest, RenameNeverReplacesAnotherEntry) {
  for (int sensitive : {0, 1}) {
    _case_sensitive = sensitive;
    EXPECT_EQ(rename_entry("Ab", "aB"), -1);
    EXPECT_EQ(read_file("Ab"), "upper");
    EXPECT_EQ(read_file("aB"), "lower");
  }
  _case_sensitive = 0;
  EXPECT_EQ(rename_entry("Readme.TXT", "ab"), -1);  // twin of an existing entry
  EXPECT_EQ(rename_entry("nothing", "new"), -1);
  EXPECT_FALSE(path_exists("new"));
}

}  // namespace
}  // namespace mirvo
