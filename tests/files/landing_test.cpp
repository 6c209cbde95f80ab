// landing_test.cpp — a file's arrival under a private name: it takes its
// own name only when complete, and a complete copy that cannot take it is
// told as such, never passed off as arrived.
#include "files/landing.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "fixture.h"

namespace mirvo::testing {
namespace {

class Landing_ : public TempDirTest {
 protected:
  // Opens and creates "file" with `text` written, ready for landing_finish.
  FILE* begin(const std::string& text) {
    EXPECT_EQ(landing_open("file", false, &at_), 0);
    FILE* file = landing_create(&at_);
    EXPECT_NE(file, nullptr);
    std::fputs(text.c_str(), file);
    return file;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // The folder's names other than `except`.
  static int others_than(const char* except) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(".")) n += e.path().filename() != except;
    return n;
  }
  Landing at_{};
};

TEST_F(Landing_, ACompleteCopyTakesItsNameAndReplacesTheOldFile) {
  std::ofstream("file") << "old";
  FILE* file = begin("new");
  EXPECT_EQ(read("file"), "old") << "the old file stays whole while the new one is written";
  EXPECT_TRUE(landing_finish(&at_, file, true, false, 0));
  landing_close(&at_);
  EXPECT_EQ(read("file"), "new");
  EXPECT_EQ(others_than("file"), 0) << "no temporary file is left";
}

TEST_F(Landing_, AnIncompleteCopyLeavesTheOldFileAndNothingElse) {
  std::ofstream("file") << "old";
  FILE* file = begin("ne");
  EXPECT_FALSE(landing_finish(&at_, file, false, false, 0));
  EXPECT_EQ(at_.why, nullptr) << "an incomplete copy is a break, not a failure to explain";
  landing_close(&at_);
  EXPECT_EQ(read("file"), "old");
  EXPECT_EQ(others_than("file"), 0);
}

// Something took the name while the file crossed (here a folder): the
// complete copy is not placed, and the reason says so.
TEST_F(Landing_, ACompleteCopyThatCannotTakeItsNameSaysWhy) {
  FILE* file = begin("new");
  ASSERT_EQ(mkdir("file", 0755), 0);
  ASSERT_EQ(mkdir("file/inside", 0755), 0);
  EXPECT_FALSE(landing_finish(&at_, file, true, false, 0));
  ASSERT_NE(at_.why, nullptr);
  EXPECT_NE(std::string(at_.why).find("could not take its name"), std::string::npos) << at_.why;
  landing_close(&at_);
  struct stat st;
  ASSERT_EQ(stat("file", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the folder stays";
  EXPECT_EQ(others_than("file"), 0) << "the temporary file is removed";
}

}  // namespace
}  // namespace mirvo::testing
