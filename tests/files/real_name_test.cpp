// Reaching real entries through names shown in lower case, and the
// directory and rename operations built on that.
#include "files/real_name.h"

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

// The entries include "Ab" and "aB" side by side, so the tests need a file system that tells case
// apart.
class RealNameTest : public ::testing::Test {
 protected:
  // The change of directory comes first because everything after it uses relative names. The case
  // setting is put back to 0 for each test, since some of them change it.
  void SetUp() override {
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    mkdir("Docs", 0755);
    mkdir("Docs/Sub", 0755);
    write_file("Readme.TXT", "readme");
    write_file("Ab", "upper");
    write_file("aB", "lower");
    _case_sensitive = 0;
  }
  // The result is copied into a string before the local buffer goes out of scope.
  std::string resolved(const char* path) {
    char out[PATH_BUF];
    return real_name(path, out, sizeof out);
  }
  testing::ScratchDir dir_;
};

TEST_F(RealNameTest, ResolvesEachComponentIgnoringCase) {
  // Each part is looked up inside the real folder found so far, and doubled slashes, "." and a
  // trailing slash are kept. A part without a counterpart stays as written, and so does what
  // follows it: "missing/docs" does not pick up the top-level Docs. For "ab" the result is "Ab"
  // because 'A' (65) sorts before 'a' (97).
  struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"docs", "Docs"},
      {"docs/sub", "Docs/Sub"},
      {"DOCS/SUB/", "Docs/Sub/"},
      {"./docs//sub", "./Docs/Sub"},
      {"docs/sub/new.txt", "Docs/Sub/new.txt"},
      {"missing/docs", "missing/docs"},
      {"Docs", "Docs"},
      {"readme.txt", "Readme.TXT"},
      {"ab", "Ab"},  // several candidates: the first in byte order
      {"aB", "aB"},  // exists as written
  };
  for (const auto& c : cases) EXPECT_EQ(resolved(c.path), c.expected) << c.path;
  std::string absolute = dir_.path() + "/docs/sub";
  EXPECT_EQ(resolved(absolute.c_str()), dir_.path() + "/Docs/Sub");
}

TEST_F(RealNameTest, CaseSensitiveNamesStayAsWritten) {
  _case_sensitive = 1;
  EXPECT_EQ(resolved("docs/sub"), "docs/sub");
  // With case respected, "docs" is a free name next to "Docs", so the directory is created.
  EXPECT_EQ(make_directory("docs"), 0);
  EXPECT_TRUE(path_exists("docs"));
}

TEST_F(RealNameTest, ResultIsCutToTheBuffer) {
  // Five bytes hold four characters and the NUL, so "Docs/Sub" is cut to "Docs"; too small a
  // buffer is not reported as an error.
  char out[5];
  EXPECT_STREQ(real_name("docs/sub", out, sizeof out), "Docs");
}

TEST_F(RealNameTest, MakeDirectoryReachesRealParentAndRefusesCaseTwins) {
  EXPECT_EQ(make_directory("docs/sub/new"), 0);
  EXPECT_TRUE(path_exists("Docs/Sub/new"));
  // "docs" is taken here because the existing "Docs" differs only in case, and the check below
  // makes sure no second folder appeared.
  EXPECT_EQ(make_directory("docs"), -1);
  EXPECT_FALSE(path_exists("docs"));
}

TEST_F(RealNameTest, RenameReachesRealEntryAndKeepsTheNewCase) {
  // The folder part of the new name is resolved to the real "Docs", while the last part keeps the
  // case it was given.
  EXPECT_EQ(rename_entry("readme.txt", "docs/Notes.txt"), 0);
  EXPECT_EQ(read_file("Docs/Notes.txt"), "readme");
  EXPECT_FALSE(path_exists("Readme.TXT"));
  // A change of case only is a rename of the entry onto itself.
  EXPECT_EQ(rename_entry("docs/notes.txt", "docs/NOTES.TXT"), 0);
  EXPECT_EQ(read_file("Docs/NOTES.TXT"), "readme");
  EXPECT_FALSE(path_exists("Docs/Notes.txt"));
}

TEST_F(RealNameTest, RenameNeverReplacesAnotherEntry) {
  // Both modes must refuse: "aB" is an entry of its own, so even with case ignored this is not a
  // mere change of case of "Ab". Both contents are read back to show that neither file was
  // replaced.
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
