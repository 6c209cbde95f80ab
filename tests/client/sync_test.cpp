// sync_test.cpp — "sync put" and "sync GET" between a real server and a
// real client: one table of cases in both directions, checked by what each
// side's disk holds afterwards; sizes only while KeepTimeStamp is off; a
// listing cut at DirectoryLines; -n; a batch whose sync fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../support/bench.h"

namespace mirvo::testing {
namespace {

constexpr time_t OLD = 946782245;  // 2000-01-02 03:04:05 UTC
constexpr time_t NEW = OLD + 3600;

void make(const std::string& path, const std::string& content, time_t mtime = OLD) {
  write_file(path, content);
  struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

bool is_dir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One case: what the sending side (`from`) and the other side (`to`) hold
// before, and what the other side must hold after. An empty text for a
// side means no such file there.
struct Case {
  const char* what;
  const char* path;  // relative, on both sides
  const char* from;
  time_t from_time;
  const char* to;
  time_t to_time;
  const char* after;  // content on the other side afterwards
  const char* line;   // a line the client prints for it ("" for none)
};

// CaseSensitive is off in these runs: "Mixed.TXT" here and "mixed.txt"
// there are one file, of the same size and time: unchanged.
const Case CASES[] = {
    {"missing", "missing.txt", "new file", OLD, "", 0, "new file", ""},
    {"size changed", "size.txt", "12345", OLD, "123", OLD, "12345", ""},
    {"newer", "newer.txt", "new", NEW, "old", OLD, "new", ""},
    {"older", "older.txt", "aaa", OLD, "bbb", NEW, "bbb", "Kept older.txt: newer "},
    {"unchanged", "same.txt", "abcd", OLD, "wxyz", OLD, "wxyz", ""},
    {"new subfolder", "sub/deep/a.txt", "in a new folder", OLD, "", 0, "in a new folder", ""},
    {"new subfolder, second file", "sub/b.txt", "bb", OLD, "", 0, "bb", ""},
    {"case only", "Mixed.TXT", "xxxx", OLD, "", 0, "", ""},
};

class SyncTable : public ::testing::TestWithParam<bool> {};

TEST_P(SyncTable, SendsExactlyWhatIsMissingOrOlderThere) {
  bool get = GetParam();
  Bench bench("CaseSensitive = No\nProcessSubDir = Yes\nKeepTimeStamp = Yes\nOverwritting = No\n");
  std::string from = get ? bench.server_dir() : bench.client_dir();
  std::string to = get ? bench.client_dir() : bench.server_dir();
  mkdir((from + "/sub").c_str(), 0755);
  mkdir((from + "/sub/deep").c_str(), 0755);
  mkdir((from + "/empty").c_str(), 0755);
  for (const Case& c : CASES) {
    make(from + "/" + c.path, c.from, c.from_time);
    if (*c.to) make(to + "/" + c.path, c.to, c.to_time);
  }
  make(to + "/mixed.txt", "yyyy", OLD);  // the case-only namesake there
  make(to + "/only_there.txt", "stays", OLD);
  bench.start_server();
  std::string out = bench.run_client(std::string(get ? "sync GET" : "sync put") + "\nLQUIT\n");

  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    if (*c.after) {
      EXPECT_EQ(read_file(to + "/" + c.path), c.after);
    }
    if (*c.line) {
      EXPECT_TRUE(contains(out, c.line)) << out;
    }
  }
  EXPECT_FALSE(path_exists(to + "/Mixed.TXT")) << "matched only without case";
  EXPECT_EQ(read_file(to + "/mixed.txt"), "yyyy");
  EXPECT_TRUE(is_dir(to + "/empty"));
  EXPECT_EQ(read_file(to + "/only_there.txt"), "stays");  // nothing is deleted
  // Sent: missing, size, newer and the two in new folders; unchanged: the
  // same and the case-only one; kept: the older one. Folders: sub,
  // sub/deep, empty.
  EXPECT_TRUE(contains(out, "5 of 8 files sent, 2 unchanged, 1 kept (newer " +
                                std::string(get ? "here" : "on the server") + "), 3 folders made\n"))
      << out;
  EXPECT_FALSE(contains(out, "already exists")) << out;

  // A second run finds nothing to do.
  out = bench.run_client(std::string(get ? "sync GET" : "sync put") + "\nquit\n");
  EXPECT_TRUE(contains(out, "0 of 8 files sent, 7 unchanged, 1 kept")) << out;
}

INSTANTIATE_TEST_SUITE_P(BothWays, SyncTable, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Get" : "Put"; });

// With the case counting, "Mixed.TXT" and "mixed.txt" are two files: the
// one here is missing there and crosses beside the other.
TEST(Sync, CaseSensitiveNamesAreTwoFiles) {
  Bench bench("CaseSensitive = Yes\n");
  make(bench.client_dir() + "/Mixed.TXT", "xxxx");
  make(bench.server_dir() + "/mixed.txt", "yyyy");
  bench.start_server();
  std::string out = bench.run_client("sync put\nquit\n");
  EXPECT_EQ(read_file(bench.server_dir() + "/Mixed.TXT"), "xxxx");
  EXPECT_EQ(read_file(bench.server_dir() + "/mixed.txt"), "yyyy");
  EXPECT_TRUE(contains(out, "1 of 1 files sent, 0 unchanged\n")) << out;
}

// Without kept time stamps a copy's time is when it arrived: only sizes
// count, and the client says so once.
TEST(Sync, KeepTimeStampOffComparesSizesOnly) {
  Bench bench("KeepTimeStamp = No\n");
  make(bench.client_dir() + "/newer.txt", "new", NEW);
  make(bench.server_dir() + "/newer.txt", "old", OLD);
  make(bench.client_dir() + "/older.txt", "aaaa", OLD);
  make(bench.server_dir() + "/older.txt", "bbb", NEW);
  bench.start_server();
  std::string out = bench.run_client("sync put\nquit\n");
  EXPECT_EQ(read_file(bench.server_dir() + "/newer.txt"), "old");
  EXPECT_EQ(read_file(bench.server_dir() + "/older.txt"), "aaaa");
  EXPECT_TRUE(contains(out, "1 of 2 files sent, 1 unchanged\n")) << out;
  size_t said = out.find("comparing sizes only");
  ASSERT_NE(said, std::string::npos) << out;
  EXPECT_EQ(out.find("comparing sizes only", said + 1), std::string::npos) << out;
}

// -n names what would cross and moves nothing, folders included.
TEST(Sync, DryRunListsAndSendsNothing) {
  Bench bench("ProcessSubDir = Yes\n");
  make(bench.server_dir() + "/a.txt", "a");
  mkdir((bench.server_dir() + "/sub").c_str(), 0755);
  make(bench.server_dir() + "/sub/b.txt", "b");
  make(bench.client_dir() + "/x.txt", "x", NEW);
  make(bench.server_dir() + "/x.txt", "xx", OLD);
  bench.start_server();
  std::string out = bench.run_client("sync -n GET\nquit\n");
  EXPECT_TRUE(contains(out, "Would receive a.txt: missing here\n")) << out;
  EXPECT_TRUE(contains(out, "Would make folder sub here\n")) << out;
  EXPECT_TRUE(contains(out, "Would receive sub/b.txt: missing here\n")) << out;
  EXPECT_TRUE(contains(out, "Kept x.txt: newer here\n")) << out;
  EXPECT_TRUE(contains(out, "2 of 3 files would be sent, 0 unchanged, 1 kept (newer here), 1 folders to make\n"))
      << out;
  EXPECT_FALSE(path_exists(bench.client_dir() + "/a.txt"));
  EXPECT_FALSE(path_exists(bench.client_dir() + "/sub"));
}

// The server lists only DirectoryLines entries of its folder: what the
// listing leaves out may be there, newer, so sync neither sends it nor
// calls it unchanged, says the comparison is incomplete, and a batch
// counts that as a failure (exit status 2).
TEST(Sync, ACutListingIsAnIncompleteComparison) {
  Bench bench("DirectoryLines = 4\nDirSort = N\n");
  for (const char* name : {"a1", "a2", "a3", "a4", "zz"}) make(bench.server_dir() + "/" + name, "there", NEW);
  make(bench.client_dir() + "/zz", "here, older", OLD);  // beyond the cut there
  make(bench.client_dir() + "/a1", "here, older", OLD);  // listed, newer there
  write_file(bench.path("batch.txt"), "sync put\nsync GET\nquit\n");
  bench.start_server();
  std::string out = bench.run_client("", 2, {"-b", bench.path("batch.txt")});
  EXPECT_EQ(read_file(bench.server_dir() + "/zz"), "there");
  EXPECT_EQ(read_file(bench.client_dir() + "/zz"), "here, older");  // the GET did not see it either
  EXPECT_TRUE(contains(out, "Not compared zz: the listing there may not show it\n")) << out;
  EXPECT_TRUE(contains(out, "0 of 2 files sent, 0 unchanged, 1 kept (newer on the server), 1 not compared\n"))
      << out;
  EXPECT_TRUE(contains(out, "may be cut")) << out;
  // GET: a1 is older here, so it comes; a2..a4 are missing here.
  EXPECT_EQ(read_file(bench.client_dir() + "/a1"), "there");
  EXPECT_TRUE(contains(out, "4 of 4 files sent, 0 unchanged\n")) << out;
  size_t incomplete = out.find("The comparison is incomplete");
  ASSERT_NE(incomplete, std::string::npos) << out;
  EXPECT_NE(out.find("The comparison is incomplete", incomplete + 1), std::string::npos) << out;
}

TEST(Sync, WithoutDirectionSaysHow) {
  Bench bench;
  write_file(bench.client_dir() + "/batch.txt", "sync\nsync -n over\nquit\n");
  bench.start_server();
  std::string out = bench.run_client("", 2, {"-b", "batch.txt"});
  size_t first = out.find("ERROR: sync [-n] put|GET [template]");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find("ERROR: sync [-n] put|GET [template]", first + 1), std::string::npos) << out;
}

}  // namespace
}  // namespace mirvo::testing
