// The search for mirvo.cfg: $MIRVODIR, the program's folder, the current
// folder, with the separators of both worlds and paths too long to hold.
#include <sys/stat.h>

#include <cstring>

#include "cfg_fixture.h"
#include "config/global.h"

namespace mirvo::test {
namespace {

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
  std::string path;   // the result path; "" for the current folder's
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
    {"ProgramPathWithoutSeparator", nullptr, "mirvo", {"mirvo.cfg"}, 1, ""},
    {"CurrentFolderLast", nullptr, "bin/mirvo", {"mirvo.cfg", "bin/other.cfg"}, 1, ""},
    {"NothingAnywhere", nullptr, "bin/mirvo", {"bin/other.cfg"}, 0, ""},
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
  EXPECT_EQ(std::string(buf.path), c.path.empty() ? dir + "/mirvo.cfg" : c.path);
  EXPECT_TRUE(guard_intact(buf));
}

INSTANTIATE_TEST_SUITE_P(Places, SearchTest, ::testing::ValuesIn(search_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ConfigTest, NullProgramPathSkipsTheProgramFolder) {
  guarded_path buf;
  EXPECT_EQ(search(nullptr, nullptr, &buf), 0);
  EXPECT_EQ(std::string(buf.path), dir + "/mirvo.cfg");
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
  EXPECT_STREQ(buf.path, "mirvo.cfg");
  touch("mirvo.cfg");
  EXPECT_EQ(search(nullptr, "mirvo", &buf), 1);
  EXPECT_STREQ(buf.path, "mirvo.cfg");
  EXPECT_TRUE(guard_intact(buf));
}

TEST_F(ConfigTest, FileExistsOnlyForWhatOpens) {
  touch("there.cfg");
  EXPECT_EQ(file_exists("there.cfg"), 1);
  EXPECT_EQ(file_exists("absent.cfg"), 0);
  EXPECT_EQ(file_exists("absent/there.cfg"), 0);
}

}  // namespace
}  // namespace mirvo::test
