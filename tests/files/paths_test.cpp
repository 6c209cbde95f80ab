// paths_test.cpp — splitting templates, reading and changing the current
// directory.
#include "files/paths.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "config/global.h"
#include "fixture.h"

namespace mirvo {
namespace {

using testing::TempDirTest;

TEST(Basename, SplitsTemplates) {
  const std::string long_name(120, 'n');
  struct {
    std::string pattern, dir, name;
  } cases[] = {
      {"C:\\DOS\\FORMAT.COM", "C:/DOS/", "FORMAT.COM"},
      {"src/?.c", "src/", "?.c"},
      {"work/", "work/", "*"},
      {"readme.txt", "./", "readme.txt"},
      {"/", "/", "*"},
      {"", "./", "*"},
      {"c:\\", "c:/", "*"},
      {"a/b/c/*.txt", "a/b/c/", "*.txt"},
      // Only the drive form turns backslashes into separators; elsewhere
      // they stay escapes of the template.
      {"dir\\x\\*", "./", "dir\\x\\*"},
      {"1:\\x", "./", "1:\\x"},
      // The name pattern is kept whole: cut, it would fit other names.
      {"dir/" + long_name, "dir/", long_name},
      {std::string(259, 'n'), "./", std::string(259, 'n')},
  };
  for (const auto& c : cases) {
    char dir[PATH_BUF];
    char name[PATH_BUF];
    EXPECT_EQ(basename(c.pattern.c_str(), dir, name), 0) << c.pattern;
    EXPECT_EQ(dir, c.dir) << c.pattern;
    EXPECT_EQ(name, c.name) << c.pattern;
  }
}

TEST(Basename, RefusesATemplateTooLongToHold) {
  // Cut to 259 characters, each would name another entry: the folder
  // itself ("*"), or a shorter name.
  const std::string folder(258, 'd');
  for (const std::string& pattern : {folder + "/victim.txt", std::string(300, 'x') + "/a", std::string(260, 'n')}) {
    char dir[PATH_BUF] = "untouched";
    char name[PATH_BUF] = "untouched";
    EXPECT_EQ(basename(pattern.c_str(), dir, name), -1) << pattern.size();
    EXPECT_STREQ(dir, "");
    EXPECT_STREQ(name, "");
  }
}

class Paths : public TempDirTest {};

TEST_F(Paths, GetCwdGivesTheAbsoluteDirectory) {
  char buffer[PATH_BUF];
  EXPECT_EQ(get_cwd(buffer, sizeof buffer), buffer);
  EXPECT_EQ(std::string(buffer), root_);
  char tiny[4] = "xyz";
  EXPECT_STREQ(get_cwd(tiny, sizeof tiny), "");
}

TEST_F(Paths, ChangeDir) {
  make_dir("Sub");
  const std::string sub = root_ + "/Sub";
  struct {
    int case_sensitive;
    const char* path;
    int result;
    std::string out;  // also the directory afterwards
  } cases[] = {
      {1, "", 1, root_},
      {1, nullptr, 1, root_},
      {1, "missing", 0, "BAD DIRECTORY"},
      {1, "sub", 0, "BAD DIRECTORY"},
      {0, "sub", 1, sub},
      {1, "Sub", 1, sub},
      {0, "SUB", 1, sub},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(chdir(root_.c_str()), 0);
    _case_sensitive = c.case_sensitive;
    char out[PATH_BUF] = "untouched";
    EXPECT_EQ(change_dir(c.path, out), c.result) << (c.path ? c.path : "(null)");
    EXPECT_EQ(std::string(out), c.out) << (c.path ? c.path : "(null)");
    char now[PATH_BUF];
    EXPECT_EQ(std::string(get_cwd(now, sizeof now)), c.result ? c.out : root_);
    ASSERT_EQ(chdir(root_.c_str()), 0);
    EXPECT_EQ(change_dir(c.path, nullptr), c.result);
  }
}

// ComeBack returns to the folder it was made in, even when that folder was
// renamed meanwhile, once: a second back() and the destructor stay put.
TEST_F(Paths, ComeBackReturnsOnceToTheFolderItWasMadeIn) {
  make_dir("Work");
  make_dir("Other");
  ASSERT_EQ(chdir("Work"), 0);
  char now[PATH_BUF];
  {
    ComeBack here;
    ASSERT_EQ(chdir(root_.c_str()), 0);
    ASSERT_EQ(rename("Work", "Renamed"), 0);
    ASSERT_EQ(chdir("Other"), 0);
    EXPECT_TRUE(here.back());
    EXPECT_EQ(std::string(get_cwd(now, sizeof now)), root_ + "/Renamed");
    ASSERT_EQ(chdir(root_.c_str()), 0);
    EXPECT_FALSE(here.back());
    EXPECT_EQ(std::string(get_cwd(now, sizeof now)), root_);
  }
  EXPECT_EQ(std::string(get_cwd(now, sizeof now)), root_);
  {
    ComeBack here;
    ASSERT_EQ(chdir("Other"), 0);
  }
  EXPECT_EQ(std::string(get_cwd(now, sizeof now)), root_);
}

}  // namespace
}  // namespace mirvo
