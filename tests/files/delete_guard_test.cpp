// The refusals a delete meets before it removes anything: through a link,
// or of a folder whose loss takes a file system, the home folder or the
// current folder with it. Only scratch folders are ever given to
// delete_files; the system's own folders go to the check alone.
#include "files/delete_guard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/tree.h"
#include "fixture.h"

namespace mirvo::testing {
namespace {

class DeleteGuard : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    const char* home = std::getenv("HOME");
    saved_home_ = home != nullptr ? home : "";
    make_dir("up");
    make_dir("up/home");
    make_file("up/home/keep.txt", 3);
    make_file("up/home/notes.md", 3);
    make_dir("w");
    make_dir("w/deep");
    make_file("w/deep/here.txt", 3);
    make_file("w/other.txt", 3);
    make_dir("K");
    make_file("K/k1", 3);
    ASSERT_EQ(symlink("../K", "w/klink"), 0);
    ASSERT_EQ(symlink(real("up/home").c_str(), "w/tohome"), 0);
    setenv("HOME", real("up/home").c_str(), 1);
    ASSERT_EQ(chdir("w/deep"), 0);  // the process's current folder
  }
  void TearDown() override {
    setenv("HOME", saved_home_.c_str(), 1);
    TempDirTest::TearDown();
  }
  std::string real(const std::string& path) const {
    char out[PATH_MAX];
    return realpath((root_ + "/" + path).c_str(), out) != nullptr ? out : "";
  }
  std::string every_entry_of(const std::string& path) const {
    return "Refused: that would delete every entry of " + real(path);
  }
  bool there(const std::string& path) const {
    struct stat st;
    return lstat((root_ + "/" + path).c_str(), &st) == 0;
  }

  std::string saved_home_;
};

const std::vector<std::string> ALL_FILES = {"up/home/keep.txt", "up/home/notes.md", "w/deep/here.txt",
                                            "w/other.txt", "K/k1", "w/klink", "w/tohome"};

// Each refused template removes nothing at all and says why.
TEST_F(DeleteGuard, RefusedTemplatesRemoveNothing) {
  const std::string home = real("up/home");
  struct Case {
    std::string template_;
    std::string refusal;
  } cases[] = {
      {home, every_entry_of("up/home")},
      {home + "/", every_entry_of("up/home")},
      {home + "/*", every_entry_of("up/home")},
      {"../../up", every_entry_of("up")},
      {real("up") + "/*", every_entry_of("up/home")},
      {"../deep", every_entry_of("w/deep")},
      {real("w/deep"), every_entry_of("w/deep")},
      {"../../w", every_entry_of("w")},
      {"../", every_entry_of("w/deep")},
      {"..", every_entry_of("w")},
      {".", every_entry_of("w/deep")},
      {"../klink/k1", "Refused: ../klink/k1 passes through the link ../klink"},
      {"../klink/", "Refused: ../klink/ passes through the link ../klink"},
      {"../tohome/*", "Refused: ../tohome/* passes through the link ../tohome"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.template_);
    EXPECT_EQ(delete_refusal(c.template_.c_str()), c.refusal);
    std::string refused;
    EXPECT_EQ(delete_files(c.template_.c_str(), &refused), -1);
    EXPECT_EQ(refused, c.refusal);
    for (const std::string& f : ALL_FILES) EXPECT_TRUE(there(f)) << f;
  }
}

// Templates that name only some entries of a guarded folder, links the
// template names themselves, and what lies elsewhere, go as asked.
TEST_F(DeleteGuard, OtherTemplatesDeleteWhatTheyName) {
  const std::string home = real("up/home");
  struct Case {
    std::string template_;
    std::string gone;  // relative to the test folder
  } cases[] = {
      {home + "/*.md", "up/home/notes.md"},  // keep.txt is spared
      {"../tohome", "w/tohome"},             // the link goes, home stays
      {"../klink", "w/klink"},
      {"../other.txt", "w/other.txt"},
      {"here.*", "w/deep/here.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.template_);
    EXPECT_EQ(delete_refusal(c.template_.c_str()), "");
    std::string refused = "not cleared";
    EXPECT_EQ(delete_files(c.template_.c_str(), &refused), 0);
    EXPECT_EQ(refused, "");
    EXPECT_FALSE(there(c.gone));
  }
  EXPECT_TRUE(there("up/home/keep.txt"));
  EXPECT_TRUE(there("K/k1"));
}

// The root and the system's mount points: only the check is asked, never a
// delete, so that nothing can be lost whatever it answers.
TEST_F(DeleteGuard, TheRootAndMountPointsAreRefused) {
  for (const char* t : {"/", "/*", "//", "/./", "/..", "/../*"}) {
    EXPECT_EQ(delete_refusal(t), "Refused: that would delete every entry of /") << t;
  }
  struct stat root_st, st;
  ASSERT_EQ(stat("/", &root_st), 0);
  int mounts = 0;
  for (const char* m : {"/proc", "/sys", "/dev"}) {
    if (lstat(m, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev == root_st.st_dev) continue;
    ++mounts;
    EXPECT_EQ(delete_refusal(m), std::string("Refused: that would delete every entry of ") + m);
    EXPECT_EQ(delete_refusal((std::string(m) + "/").c_str()),
              std::string("Refused: that would delete every entry of ") + m);
  }
  EXPECT_GT(mounts, 0) << "no mount point below / to try";
}

}  // namespace
}  // namespace mirvo::testing
