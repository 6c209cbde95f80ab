// leftovers_test.cpp — what counts as a temporary file a receiver left
// behind: only our exact name, only a regular file, only when no process of
// that id could still be writing it.
#include "files/leftovers.h"

#include "files/landing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "fixture.h"

namespace mirvo::testing {
namespace {

class Leftovers_ : public TempDirTest {
 protected:
  // The id of a process that has ended and been waited for.
  static long ended_pid() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status;
    waitpid(pid, &status, 0);
    return pid;
  }
  static bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
  }
  static void clean_here() {
    int dir = open(".", O_RDONLY | O_DIRECTORY);
    remove_leftovers(dir);
    close(dir);
  }
};

TEST_F(Leftovers_, OnlyTheExactNameOfAnEndedProcesssRegularFileGoes) {
  const std::string dead = std::to_string(ended_pid());
  struct Case {
    std::string name;
    bool goes;
  } cases[] = {
      {".mirvo-" + dead + "-0.tmp", true},
      {".mirvo-" + dead + "-99.tmp", true},
      {".mirvo-" + dead + "-100.tmp", false},    // no such try
      {".mirvo-" + dead + "-07.tmp", false},     // a leading zero
      {".mirvo-0" + dead + "-0.tmp", false},
      {".mirvo-" + dead + "-0.tmp.bak", false},
      {".mirvo-" + dead + "-0.TMP", false},
      {"x.mirvo-" + dead + "-0.tmp", false},
      {".mirvo-" + dead + "-.tmp", false},
      {".mirvo--0.tmp", false},
      {".mirvo-0-0.tmp", false},
      {".mirvo-" + dead + "x-0.tmp", false},
  };
  for (const Case& c : cases) make_file(c.name, 3);
  // Our name, but a folder and a link: never ours to remove.
  const std::string folder = ".mirvo-" + dead + "-1.tmp", link = ".mirvo-" + dead + "-2.tmp";
  make_dir(folder);
  ASSERT_EQ(symlink("elsewhere", link.c_str()), 0);
  clean_here();
  for (const Case& c : cases) EXPECT_EQ(exists(c.name), !c.goes) << c.name;
  EXPECT_TRUE(exists(folder));
  EXPECT_TRUE(exists(link));
}

TEST_F(Leftovers_, ARunningProcesssFileStaysUnlessItsIdCameBackLater) {
  const std::string mine = ".mirvo-" + std::to_string(getpid()) + "-0.tmp";
  const std::string older = ".mirvo-" + std::to_string(getpid()) + "-1.tmp";
  make_file(mine, 3, time(nullptr));
  // Last written long before this process started: another process of the
  // same id left it.
  make_file(older, 3, utc(2001, 1, 1));
  clean_here();
  EXPECT_TRUE(exists(mine));
  EXPECT_FALSE(exists(older));
}

// A file a peer sends under such a name would be hidden, then taken for a
// leftover and removed: it is refused, and says why.
TEST_F(Leftovers_, AFileNamedSoIsNotReceived) {
  Landing at{};
  ASSERT_EQ(landing_open(".mirvo-12345-0.tmp", false, &at), 0);
  EXPECT_EQ(landing_create(&at), nullptr);
  ASSERT_NE(at.why, nullptr);
  EXPECT_STREQ(at.why, "its name is that of a temporary file of this program");
  landing_close(&at);
  EXPECT_FALSE(exists(".mirvo-12345-0.tmp"));
}

}  // namespace
}  // namespace mirvo::testing
