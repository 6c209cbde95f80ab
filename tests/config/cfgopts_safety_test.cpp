// A rewrite leaves the configuration file fully rewritten or exactly as it
// was, touches no other file, and keeps symbolic links and permissions.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "cfg_fixture.h"
#include "config/global.h"

namespace mirvo::test {
namespace {

// Rewrites real files through update_config, then checks what is on disk: content, permission
// bits, links and folder listings, where a leftover temporary file would show as an extra entry.
// Success is expected to return 19 and refusal -1. Cases that need a size limit or fewer rights
// make the call in a forked child, so the test process keeps its own limits and rights for the
// checks that follow.
constexpr const char* OLD_CONTENT = "[MIRVO]\nPort = 2f8\n[KEEP]\nx = 1\n";

// Follows links and gives 0 when stat fails, so LinkTest can read 0 as "the target does not
// exist".
mode_t mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Uses lstat, which looks at the link itself, so a dangling link still counts as one.
bool is_link(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Runs update_config in a child process after `limit` has limited it, and
// returns its result.
int update_in_child(const std::string& path, bool (*limit)()) {
  pid_t pid = fork();
  if (pid == 0) {
    if (!limit()) _exit(255);
    // An exit status holds only 0 to 255, so the result travels one higher: -1 becomes 0 and 19
    // becomes 20, and the parent subtracts 1 again. A limit that could not be set exits with 255
    // and arrives as 254. _exit skips the exit handlers and output buffers copied from the test
    // process.
    _exit(update_config(path.c_str(), configs, MIRVO_SECTION) + 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal gives -100, so a crash cannot pass for the expected -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) - 1 : -100;
}

// Gives up root's right to ignore permissions.
bool as_nobody() { return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0); }

// Lets no file grow beyond 64 bytes, as a full disk would.
bool small_disk() {
  struct rlimit limit = {64, 64};
  // By default SIGXFSZ kills the process; ignored, it lets the oversized write fail with an error
  // that update_config can report.
  std::signal(SIGXFSZ, SIG_IGN);
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

TEST_F(ConfigTest, AFileNamedTempInTheCurrentFolderSurvives) {
  write_file("temp.$$$", "the user's own data\n");
  write_file("mirvo.cfg", OLD_CONTENT);
  EXPECT_EQ(update_config("mirvo.cfg", configs, MIRVO_SECTION), 19);
  EXPECT_EQ(read_file("temp.$$$"), "the user's own data\n");
  EXPECT_EQ(read_file("mirvo.cfg"), "[MIRVO]\nPort = 378\n" + defaults_without({"Port"}) + "\n[KEEP]\nx = 1\n");
  EXPECT_EQ(folder_entries(dir), (std::vector<std::string>{"mirvo.cfg", "temp.$$$"}));
}

TEST_F(ConfigTest, RewriteInAnotherFolderLeavesNothingBehind) {
  ASSERT_EQ(mkdir("etc", 0755), 0);
  ASSERT_EQ(mkdir("work", 0755), 0);
  // Working from a third folder keeps the current folder apart from the file's folder, so a
  // leftover in either one is noticed.
  ASSERT_EQ(chdir("work"), 0);
  EXPECT_EQ(update_config("../etc/mirvo.cfg", configs, MIRVO_SECTION), 19);
  EXPECT_EQ(read_file(path("etc/mirvo.cfg")), DEFAULT_FILE);
  EXPECT_EQ(folder_entries(path("etc")), std::vector<std::string>{"mirvo.cfg"});
  EXPECT_TRUE(folder_entries(path("work")).empty());
}

TEST_F(ConfigTest, PermissionBitsAreKept) {
  write_file("mirvo.cfg", OLD_CONTENT);
  ASSERT_EQ(chmod("mirvo.cfg", 0640), 0);
  EXPECT_EQ(update_config("mirvo.cfg", configs, MIRVO_SECTION), 19);
  EXPECT_EQ(mode_of("mirvo.cfg"), 0640u);

  // The mask applies to the whole process, so it is fixed for a predictable 0666 & ~022 = 0644 and
  // restored before the check.
  mode_t old_mask = umask(022);
  EXPECT_EQ(update_config("new.cfg", configs, MIRVO_SECTION), 19);
  umask(old_mask);
  EXPECT_EQ(mode_of("new.cfg"), 0644u);
}

struct link_case {
  const char* name;
  const char* link_to;   // what the link "mirvo.cfg" in the current folder holds
  const char* target;    // the file that must receive the content, from the test folder
};

// A relative link is resolved from the folder that holds it. In Chain, mirvo.cfg leads to
// conf/hop.cfg, whose "real.cfg" means conf/real.cfg; the file of the same name in the test folder
// reveals a lookup from the wrong place.
const link_case link_cases[] = {
    {"Relative", "real.cfg", "real.cfg"},
    {"IntoOtherFolder", "conf/real.cfg", "conf/real.cfg"},
    {"Chain", "conf/hop.cfg", "conf/real.cfg"},  // conf/hop.cfg -> real.cfg
    {"Dangling", "conf/absent.cfg", "conf/absent.cfg"},
};

void PrintTo(const link_case& c, std::ostream* os) { *os << c.name; }

class LinkTest : public ConfigTest, public ::testing::WithParamInterface<link_case> {};

TEST_P(LinkTest, LinkStaysALinkAndItsTargetIsRewritten) {
  const link_case& c = GetParam();
  ASSERT_EQ(mkdir("conf", 0755), 0);
  write_file("real.cfg", OLD_CONTENT);
  write_file("conf/real.cfg", OLD_CONTENT);
  ASSERT_EQ(chmod("conf/real.cfg", 0600), 0);
  ASSERT_EQ(symlink("real.cfg", "conf/hop.cfg"), 0);
  ASSERT_EQ(symlink(c.link_to, "mirvo.cfg"), 0);
  // Must be read before the rewrite, which creates the missing target in the Dangling case.
  bool existed = mode_of(c.target) != 0;
  mode_t mode = mode_of(c.target);

  EXPECT_EQ(update_config("mirvo.cfg", configs, MIRVO_SECTION), 19);
  EXPECT_TRUE(is_link("mirvo.cfg"));
  std::string expected = existed ? "[MIRVO]\nPort = 378\n" + defaults_without({"Port"}) + "\n[KEEP]\nx = 1\n"
                                 : DEFAULT_FILE;
  EXPECT_EQ(read_file(c.target), expected);
  if (existed) {
    EXPECT_EQ(mode_of(c.target), mode);
  }
  // Nothing else was touched and no temporary file was left.
  std::vector<std::string> conf = {"hop.cfg", "real.cfg"};
  // Goes to the front because the listing is compared in name order.
  if (!existed) conf.insert(conf.begin(), "absent.cfg");
  EXPECT_EQ(folder_entries(path("conf")), conf);
  EXPECT_EQ(folder_entries(dir), (std::vector<std::string>{"conf", "mirvo.cfg", "real.cfg"}));
  if (std::string(c.target) != "real.cfg") {
    EXPECT_EQ(read_file("real.cfg"), OLD_CONTENT);
  }
  EXPECT_TRUE(is_link("conf/hop.cfg"));
}

INSTANTIATE_TEST_SUITE_P(Links, LinkTest, ::testing::ValuesIn(link_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ConfigTest, LinkLoopIsRefused) {
  ASSERT_EQ(symlink("b.cfg", "a.cfg"), 0);
  ASSERT_EQ(symlink("a.cfg", "b.cfg"), 0);
  EXPECT_EQ(update_config("a.cfg", configs, MIRVO_SECTION), -1);
  EXPECT_EQ(folder_entries(dir), (std::vector<std::string>{"a.cfg", "b.cfg"}));
}

TEST_F(ConfigTest, FailedWriteLeavesTheFileAsItWas) {
  write_file("mirvo.cfg", OLD_CONTENT);
  // OLD_CONTENT is 32 bytes and fits under the 64-byte limit, so only the longer new content can
  // hit it.
  EXPECT_EQ(update_in_child("mirvo.cfg", small_disk), -1);
  EXPECT_EQ(read_file("mirvo.cfg"), OLD_CONTENT);
  EXPECT_EQ(folder_entries(dir), std::vector<std::string>{"mirvo.cfg"});
}

TEST_F(ConfigTest, MissingFolderCreatesNothing) {
  EXPECT_EQ(update_config("nowhere/mirvo.cfg", configs, MIRVO_SECTION), -1);
  EXPECT_TRUE(folder_entries(dir).empty());
}

// Each mode in the table gives owner, group and others the same bits, so a case means the same
// whether the child owns the files or has become another user.
struct denied_case {
  const char* name;
  mode_t folder_mode;
  mode_t file_mode;
};

// The folder refuses the temporary file even where the file itself is
// writable; or the file cannot be read, so its other lines cannot be kept.
const denied_case denied_cases[] = {
    {"FolderNotWritable", 0555, 0666},
    {"FileNotReadable", 0777, 0222},
};

void PrintTo(const denied_case& c, std::ostream* os) { *os << c.name; }

class DeniedTest : public ConfigTest, public ::testing::WithParamInterface<denied_case> {};

TEST_P(DeniedTest, FileStaysAsItWas) {
  const denied_case& c = GetParam();
  // The child needs search permission on every folder of the path, including the test folder
  // itself, to reach the file after giving up root.
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  ASSERT_EQ(mkdir("cfg", 0755), 0);
  write_file("cfg/mirvo.cfg", OLD_CONTENT);
  ASSERT_EQ(chmod("cfg/mirvo.cfg", c.file_mode), 0);
  ASSERT_EQ(chmod("cfg", c.folder_mode), 0);
  EXPECT_EQ(update_in_child(path("cfg/mirvo.cfg"), as_nobody), -1);
  EXPECT_EQ(read_file("cfg/mirvo.cfg"), OLD_CONTENT);
  EXPECT_EQ(mode_of("cfg/mirvo.cfg"), c.file_mode);
  EXPECT_EQ(folder_entries(path("cfg")), std::vector<std::string>{"mirvo.cfg"});
}

INSTANTIATE_TEST_SUITE_P(Permissions, DeniedTest, ::testing::ValuesIn(denied_cases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace mirvo::test
