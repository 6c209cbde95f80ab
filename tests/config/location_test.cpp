// The search for mirvo.cfg: $MIRVODIR, the program's folder, the current
// folder, the user's configuration folder, with the separators of both
// worlds and paths too long to hold.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cfg_fixture.h"
#include "config/global.h"

namespace mirvo::test {
namespace {

// The user's file of the fixture's home, where a missing file is created.
std::string users_file() { return std::string(std::getenv("HOME")) + "/.config/mirvo/mirvo.cfg"; }

// The path buffer with a guard behind it that nothing may reach.
struct guarded_path {
  char path[PATH_BUF];
  char guard[64];
};

// Creates `file` (relative to the current folder) and the folders before
// its last '/'.
void touch(const std::string& file) {
  std::size_t slash = file.rfind('/');
  if (slash != std::string::npos) std::filesystem::create_directories(file.substr(0, slash));
  write_file(file, "[MIRVO]\n");
}

// Runs hledej_config with MIRVODIR set to `mirvodir` (unset for null).
int search(const char* mirvodir, const char* program, guarded_path* buf) {
  if (mirvodir != nullptr) {
    setenv("MIRVODIR", mirvodir, 1);
  } else {
    unsetenv("MIRVODIR");
  }
  std::memset(buf, 'G', sizeof *buf);
  return hledej_config(program, buf->path);
}

bool guard_intact(const guarded_path& buf) {
  for (char c : buf.guard) {
    if (c != 'G') return false;
  }
  return true;
}

const std::string LONG_NAME(300, 'x');

struct search_case {
  const char* name;
  const char* mirvodir;
  std::string program;
  std::vector<std::string> files;
  int found;
  std::string path;   // the result path; "." for the current folder's, "" for the user's
};

const search_case search_cases[] = {
    {"MirvodirComesFirst", "env", "bin/mirvo", {"env/mirvo.cfg", "bin/mirvo.cfg", "mirvo.cfg"}, 1, "env/mirvo.cfg"},
    {"MirvodirWithSlash", "env/", "bin/mirvo", {"env/mirvo.cfg", "mirvo.cfg"}, 1, "env/mirvo.cfg"},
    {"MirvodirWithBackslashes", "C:\\MIRVO", "bin/mirvo", {"C:\\MIRVO/mirvo.cfg"}, 1, "C:\\MIRVO/mirvo.cfg"},
    {"MirvodirEndingInBackslash", "C:\\MIRVO\\", "bin/mirvo", {"C:\\MIRVO\\mirvo.cfg"}, 1, "C:\\MIRVO\\mirvo.cfg"},
    {"ProgramFolderNext", nullptr, "bin/mirvo", {"bin/mirvo.cfg", "mirvo.cfg"}, 1, "bin/mirvo.cfg"},
    {"ProgramPathCutAfterLastSlash", nullptr, "C:/TOOLS\\BIN\\MIRVO.EXE", {"C:/mirvo.cfg"}, 1, "C:/mirvo.cfg"},
    {"ProgramPathCutAfterLastBackslash", nullptr, "C:\\TOOLS\\MIRVO.EXE", {"C:\\TOOLS\\mirvo.cfg"}, 1,
     "C:\\TOOLS\\mirvo.cfg"},
    {"ProgramPathWithoutSeparator", nullptr, "mirvo", {"mirvo.cfg"}, 1, "."},
    {"CurrentFolderBeforeTheUsers", nullptr, "bin/mirvo", {"mirvo.cfg", "home/.config/mirvo/mirvo.cfg"}, 1, "."},
    {"UsersFolderLast", nullptr, "bin/mirvo", {"home/.config/mirvo/mirvo.cfg", "bin/other.cfg"}, 1, ""},
    {"NothingAnywhereNamesTheUsersFile", nullptr, "bin/mirvo", {"bin/other.cfg", "home/.config/other.cfg"}, 0, ""},
    {"ProgramPathTooLong", nullptr, "bin/" + LONG_NAME + "/mirvo", {}, 0, ""},
};

class SearchTest : public ConfigTest, public ::testing::WithParamInterface<search_case> {};

void PrintTo(const search_case& c, std::ostream* os) { *os << c.name; }

TEST_P(SearchTest, FindsTheFirstPlaceThatHasTheFile) {
  const search_case& c = GetParam();
  for (const std::string& f : c.files) touch(f);
  guarded_path buf;
  testing::internal::CaptureStdout();
  EXPECT_EQ(search(c.mirvodir, c.program.c_str(), &buf), c.found);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const std::string wanted = c.path == "." ? dir + "/mirvo.cfg" : c.path.empty() ? users_file() : c.path;
  EXPECT_EQ(std::string(buf.path), wanted);
  EXPECT_TRUE(guard_intact(buf));
}

INSTANTIATE_TEST_SUITE_P(Places, SearchTest, ::testing::ValuesIn(search_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ConfigTest, NullProgramPathSkipsTheProgramFolder) {
  guarded_path buf;
  EXPECT_EQ(search(nullptr, nullptr, &buf), 0);
  EXPECT_EQ(std::string(buf.path), users_file());
}

struct unfound_case {
  const char* name;
  std::string mirvodir;
};

// These pay the real 2-second pause.
const unfound_case unfound_cases[] = {
    {"FolderWithoutTheFile", "empty"},
    {"TooLongForThePathBuffer", "env/" + LONG_NAME},
};

class UnfoundMirvodirTest : public ConfigTest, public ::testing::WithParamInterface<unfound_case> {};

void PrintTo(const unfound_case& c, std::ostream* os) { *os << c.name; }

TEST_P(UnfoundMirvodirTest, IsReportedAndTheSearchGoesOn) {
  const unfound_case& c = GetParam();
  ASSERT_EQ(mkdir("empty", 0755), 0);
  touch("bin/mirvo.cfg");
  guarded_path buf;
  testing::internal::CaptureStdout();
  EXPECT_EQ(search(c.mirvodir.c_str(), "bin/mirvo", &buf), 1);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "MIRVODIR is set but '" + c.mirvodir + "/mirvo.cfg' is not found!\n\n");
  EXPECT_STREQ(buf.path, "bin/mirvo.cfg");
  EXPECT_TRUE(guard_intact(buf));
}

INSTANTIATE_TEST_SUITE_P(Mirvodir, UnfoundMirvodirTest, ::testing::ValuesIn(unfound_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ConfigTest, CurrentFolderTooLongIsNamedRelatively) {
  for (int depth = 0; depth < 6; ++depth) {
    std::string sub(50, static_cast<char>('a' + depth));
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    ASSERT_EQ(chdir(sub.c_str()), 0);
  }
  guarded_path buf;
  EXPECT_EQ(search(nullptr, "mirvo", &buf), 0);
  EXPECT_EQ(std::string(buf.path), users_file());
  touch("mirvo.cfg");
  EXPECT_EQ(search(nullptr, "mirvo", &buf), 1);
  EXPECT_STREQ(buf.path, "mirvo.cfg");
  EXPECT_TRUE(guard_intact(buf));
}

struct user_folder_case {
  const char* name;
  const char* xdg;   // XDG_CONFIG_HOME; null: unset
  const char* home;  // HOME, "@" standing for the test's folder; null: unset
  std::string path;  // the user's file, "@" standing for the test's folder
};

// XDG_CONFIG_HOME first; a relative or empty value does not count, nor does
// a relative HOME; without HOME the system's record of the user's home.
const user_folder_case user_folder_cases[] = {
    {"XdgConfigHome", "@/xdg", "@/home", "@/xdg/mirvo/mirvo.cfg"},
    {"XdgConfigHomeWithSlash", "@/xdg/", "@/home", "@/xdg/mirvo/mirvo.cfg"},
    {"HomeWithoutXdg", nullptr, "@/home", "@/home/.config/mirvo/mirvo.cfg"},
    {"EmptyXdgIsUnset", "", "@/home", "@/home/.config/mirvo/mirvo.cfg"},
    {"RelativeXdgDoesNotCount", "xdg", "@/home", "@/home/.config/mirvo/mirvo.cfg"},
    {"HomeSlashAlone", nullptr, "/", "/.config/mirvo/mirvo.cfg"},
    {"RelativeHomeDoesNotCount", nullptr, "home", "<system>/.config/mirvo/mirvo.cfg"},
    {"NoHomeTheSystemsRecord", nullptr, nullptr, "<system>/.config/mirvo/mirvo.cfg"},
};

class UserFolderTest : public ConfigTest, public ::testing::WithParamInterface<user_folder_case> {
 protected:
  // `text` with "@" standing for the test's folder and "<system>" for the
  // user's home as the system records it.
  std::string expand(const char* text) const {
    std::string out = text;
    if (std::size_t at = out.find('@'); at != std::string::npos) out.replace(at, 1, dir);
    if (std::size_t at = out.find("<system>"); at != std::string::npos) {
      const passwd* user = getpwuid(getuid());
      out.replace(at, 8, user != nullptr ? user->pw_dir : "?");
    }
    return out;
  }
};

void PrintTo(const user_folder_case& c, std::ostream* os) { *os << c.name; }

TEST_P(UserFolderTest, NamesTheUsersFile) {
  const user_folder_case& c = GetParam();
  if (c.xdg != nullptr)
    setenv("XDG_CONFIG_HOME", expand(c.xdg).c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  if (c.home != nullptr)
    setenv("HOME", expand(c.home).c_str(), 1);
  else
    unsetenv("HOME");
  EXPECT_EQ(user_config_path(), expand(c.path.c_str()));
  guarded_path buf;
  EXPECT_EQ(search(nullptr, "bin/mirvo", &buf), 0);
  EXPECT_EQ(std::string(buf.path), expand(c.path.c_str()));
}

INSTANTIATE_TEST_SUITE_P(Environment, UserFolderTest, ::testing::ValuesIn(user_folder_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ConfigTest, AUsersFileTooLongToHoldIsNoPlaceToCreateOne) {
  setenv("XDG_CONFIG_HOME", (dir + "/" + LONG_NAME).c_str(), 1);
  guarded_path buf;
  EXPECT_EQ(search(nullptr, "bin/mirvo", &buf), 0);
  EXPECT_STREQ(buf.path, "");
  EXPECT_TRUE(guard_intact(buf));
}

// The folders on the way are made, private; what is there stays as it is;
// a file on the way is named as the reason.
TEST_F(ConfigTest, TheUsersFolderIsMadeOnTheWayToTheFile) {
  ASSERT_EQ(mkdir("home", 0755), 0);
  const std::string file = dir + "/home/.config/mirvo/mirvo.cfg";
  ASSERT_EQ(make_config_folder(file.c_str()), 0);
  struct stat st;
  ASSERT_EQ(stat((dir + "/home/.config/mirvo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((dir + "/home").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u) << "an existing folder keeps its mode";
  EXPECT_FALSE(std::filesystem::exists(file)) << "only the folders";
  EXPECT_EQ(make_config_folder(file.c_str()), 0) << "again: nothing to do";

  touch("plain");
  errno = 0;
  EXPECT_EQ(make_config_folder((dir + "/plain/mirvo/mirvo.cfg").c_str()), -1);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(make_config_folder(""), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(ConfigTest, FileExistsOnlyForWhatOpens) {
  touch("there.cfg");
  EXPECT_EQ(file_exists("there.cfg"), 1);
  EXPECT_EQ(file_exists("absent.cfg"), 0);
  EXPECT_EQ(file_exists("absent/there.cfg"), 0);
}

}  // namespace
}  // namespace mirvo::test
