// The parts of the file-tree code that need no link: the tree walk, the
// deletion of what a template names, and the overwrite question.
#include "files/tree.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../protocol/link_ends.h"
#include "../support/terminal.h"
#include "fixture.h"
#include "link/buffers.h"
#include "protocol/strings.h"
#include "protocol/words.h"

namespace mirvo::testing {
namespace {

class TreeTest : public TempDirTest {};

struct Report {
  std::string path, real_path;
  EntryKind kind;
};
std::vector<Report> reports;
std::string stop_at;

int record(void*, const char* path, const char* real_path, const EntryDetails& details) {
  reports.push_back({path, real_path, details.kind});
  return path == stop_at ? 7 : 0;
}

std::vector<std::string> paths_of(const std::vector<Report>& list) {
  std::vector<std::string> paths;
  for (const Report& r : list) paths.push_back(r.path);
  return paths;
}

size_t index_of(const std::string& path) {
  auto paths = paths_of(reports);
  return static_cast<size_t>(std::find(paths.begin(), paths.end(), path) - paths.begin());
}

TEST_F(TreeTest, WalkIsPreOrderPassesPipesAndDoesNotLoop) {
  make_dir("top");
  make_file("top/a.txt", 3);
  make_dir("top/sub");
  make_file("top/sub/b.txt", 4);
  make_dir("top/sub/deeper");
  make_file("top/sub/deeper/.c", 5);
  make_dir("other");
  make_file("other/x.txt", 6);
  ASSERT_EQ(symlink("..", "top/sub/up"), 0);            // back to top: a loop
  ASSERT_EQ(symlink("../other", "top/elsewhere"), 0);   // not a loop: followed
  ASSERT_EQ(mkfifo("top/pipe", 0644), 0);

  reports.clear();
  EXPECT_EQ(walk_tree("top", "top", record, nullptr), 0);
  auto paths = paths_of(reports);
  std::vector<std::string> sorted = paths;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"top", "top/a.txt", "top/elsewhere", "top/elsewhere/x.txt",
                                              "top/pipe", "top/sub", "top/sub/b.txt", "top/sub/deeper",
                                              "top/sub/deeper/.c", "top/sub/up"}));
  EXPECT_EQ(paths.front(), "top");
  EXPECT_LT(index_of("top/sub"), index_of("top/sub/deeper"));
  EXPECT_LT(index_of("top/sub/deeper"), index_of("top/sub/deeper/.c"));
  EXPECT_LT(index_of("top/elsewhere"), index_of("top/elsewhere/x.txt"));
  EXPECT_EQ(reports[index_of("top/pipe")].kind, ENTRY_OTHER);
  EXPECT_EQ(reports[index_of("top/sub/up")].kind, ENTRY_DIR);
  EXPECT_EQ(reports[index_of("top/a.txt")].kind, ENTRY_FILE);
}

TEST_F(TreeTest, WalkHandsItsContextToEveryReport) {
  make_dir("top");
  make_dir("top/sub");
  make_file("top/sub/b.txt", 4);
  make_file("top/a.txt", 3);
  // Each report adds to the count the walk was given, nothing kept aside.
  std::pair<int, int64_t> count{0, 0};
  auto counting = [](void* context, const char*, const char*, const EntryDetails& details) {
    auto& seen = *static_cast<std::pair<int, int64_t>*>(context);
    ++seen.first;
    if (details.kind == ENTRY_FILE) seen.second += details.size;
    return 0;
  };
  EXPECT_EQ(walk_tree("top", "top", counting, &count), 0);
  EXPECT_EQ(count, (std::pair<int, int64_t>{4, 7}));
}

TEST_F(TreeTest, WalkStopsAtTheFirstNonzeroReport) {
  make_dir("top");
  make_dir("top/sub");
  make_file("top/sub/b.txt", 4);
  reports.clear();
  stop_at = "top/sub";
  EXPECT_EQ(walk_tree("top", "top", record, nullptr), 7);
  stop_at.clear();
  EXPECT_EQ(paths_of(reports), (std::vector<std::string>{"top", "top/sub"}));
}

TEST_F(TreeTest, WalkNamesPathsBeyond259CharactersFailsAndGoesOn) {
  std::string name(100, 'n');
  std::string deep = "t/" + name + "/" + name;
  make_dir("t");
  make_dir("t/" + name);
  make_dir(deep);
  make_file(deep + "/" + std::string(60, 'f'), 1);  // 266 characters
  make_dir(deep + "/" + std::string(60, 'd'));     // and all below it
  make_file(deep + "/" + std::string(60, 'd') + "/x", 1);
  make_file(deep + "/short", 1);
  make_file("t/z.txt", 1);
  reports.clear();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(walk_tree("t", "t", record, nullptr), -1);
  std::string said = ::testing::internal::GetCapturedStdout();
  std::vector<std::string> sorted = paths_of(reports);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"t", "t/" + name, deep, deep + "/short", "t/z.txt"}));
  EXPECT_TRUE(said.find("Path too long: " + deep + "/" + std::string(60, 'f') + "\n") != std::string::npos) << said;
  EXPECT_TRUE(said.find("Path too long: " + deep + "/" + std::string(60, 'd') + "\n") != std::string::npos) << said;
}

TEST_F(TreeTest, WalkNamesAFolderItCannotOpenFailsAndGoesOn) {
  make_dir("t");
  make_dir("t/locked");
  make_file("t/locked/hidden.txt", 1);
  make_file("t/z.txt", 1);
  ASSERT_EQ(chmod("t/locked", 0), 0);
  ASSERT_EQ(chmod(root_.c_str(), 0777), 0);
  // As root every folder opens: the walk runs as another user.
  Process p;
  p.output_path = root_ + "/out";
  std::fflush(nullptr);
  p.pid = fork();
  if (p.pid == 0) {
    int fd = open(p.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(fd, 1);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    int result = walk_tree(
        "t", "t",
        [](void*, const char* path, const char*, const EntryDetails&) {
          std::printf("[%s]", path);
          return 0;
        },
        nullptr);
    _exit(result == -1 ? 0 : 101);
  }
  EXPECT_EQ(wait_for(p, 20), 0);
  chmod("t/locked", 0755);
  std::string said = p.output();
  EXPECT_NE(said.find("Can't open t/locked\n"), std::string::npos) << said;
  EXPECT_NE(said.find("[t/z.txt]"), std::string::npos) << said;
  EXPECT_EQ(said.find("hidden"), std::string::npos) << said;
}

TEST_F(TreeTest, WalkShowsNamesInTheScanCaseAndKeepsRealPaths) {
  make_dir("Top");
  make_file("Top/ReadMe.TXT", 1);
  _case_sensitive = 0;  // names shown in lower case
  reports.clear();
  EXPECT_EQ(walk_tree("top", "Top", record, nullptr), 0);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].path, "top/readme.txt");
  EXPECT_EQ(reports[1].real_path, "Top/ReadMe.TXT");
}

bool gone(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) != 0;
}

TEST_F(TreeTest, DeleteFilesAndTrees) {
  make_dir("d");
  make_file("d/a.txt", 1);
  make_file("d/b.txt", 1);
  make_file("d/c.dat", 1);
  make_dir("d/tree");
  make_dir("d/tree/sub");
  make_file("d/tree/sub/.hidden", 1);
  make_file("d/tree/x.txt", 1);
  make_dir("kept");
  make_file("kept/k.txt", 1);
  ASSERT_EQ(symlink("../kept", "d/link"), 0);

  EXPECT_EQ(delete_files("d/*.txt"), 0);
  EXPECT_TRUE(gone("d/a.txt") && gone("d/b.txt"));
  EXPECT_FALSE(gone("d/c.dat"));
  EXPECT_FALSE(gone("d/tree/x.txt"));  // the pattern names the top entries only

  EXPECT_EQ(delete_files("d/tree"), 0);
  EXPECT_TRUE(gone("d/tree"));

  // A link to a directory goes itself; what it points at stays.
  EXPECT_EQ(delete_files("d/link"), 0);
  EXPECT_TRUE(gone("d/link"));
  EXPECT_FALSE(gone("kept/k.txt"));

  EXPECT_EQ(delete_files("d/nothing*"), 0);
  EXPECT_EQ(delete_files("missing/*"), -2);
}

TEST_F(TreeTest, DeleteWithALongTemplateTakesOnlyWhatItNames) {
  // Names longer than a listing shows: the template's tail still counts.
  const std::string prefix(98, 'p');
  make_dir("d");
  make_file("d/" + prefix + "1.bak", 1);
  make_file("d/" + prefix + "1.txt", 1);
  EXPECT_EQ(delete_files(("d/" + prefix + "*.bak").c_str()), 0);
  EXPECT_TRUE(gone("d/" + prefix + "1.bak"));
  EXPECT_FALSE(gone("d/" + prefix + "1.txt"));
}

TEST_F(TreeTest, DeleteWithoutSubdirectoriesLeavesDirectoriesAndFails) {
  make_dir("d");
  make_dir("d/tree");
  make_file("d/tree/x", 1);
  make_file("d/f", 1);
  _send_subdir = 0;
  EXPECT_EQ(delete_files("d/*"), -1);
  EXPECT_FALSE(gone("d/tree/x"));
  EXPECT_TRUE(gone("d/f"));
}

TEST_F(TreeTest, DeleteReachesRealNamesWithCaseSensitiveOff) {
  make_dir("Docs");
  make_file("Docs/Notes.TXT", 1);
  _case_sensitive = 0;
  EXPECT_EQ(delete_files("docs/notes.txt"), 0);
  EXPECT_TRUE(gone("Docs/Notes.TXT"));
}

TEST_F(TreeTest, AFileThatCannotBeRemovedFailsTheDeletion) {
  // A directory whose entries this process may not remove: as root that
  // takes another user, so the deletion runs in a child that becomes one.
  make_dir("d");
  make_dir("d/locked");
  make_file("d/locked/stays", 1);
  make_dir("d/free");
  make_dir("d/free/sub");
  make_file("d/free/sub/goes", 1);
  make_file("d/goes", 1);
  ASSERT_EQ(chmod(root_.c_str(), 0777), 0);
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0) {
      if (system(("chown -R 65534:65534 " + root_ + "/d").c_str()) != 0 || setgid(65534) != 0 ||
          setuid(65534) != 0)
        _exit(100);
    }
    if (chmod("d/locked", 0555) != 0) _exit(101);
    _exit(delete_files("d/*") == -1 ? 0 : 102);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  chmod("d/locked", 0755);
  EXPECT_FALSE(gone("d/locked/stays"));
  EXPECT_TRUE(gone("d/free"));
  EXPECT_TRUE(gone("d/goes"));
}

// Runs send_1_file for `name` in a child (as another user when running as
// root, so that permissions hold) and returns its result and output. Files
// it refuses never reach the link, so none is needed.
std::pair<int, std::string> send_alone(const std::string& name, const std::string& out) {
  std::fflush(nullptr);
  Process p;
  p.output_path = out;
  p.pid = fork();
  if (p.pid == 0) {
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(fd, 1);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    EntryDetails details{ENTRY_FILE, 0, 0};
    _exit(send_1_file("*", name.c_str(), name.c_str(), details) + 10);
  }
  return {wait_for(p, 20) - 10, p.output()};
}

TEST_F(TreeTest, FilesThatCannotBeSentFailWithoutTouchingTheLink) {
  make_file("locked.txt", 10);
  ASSERT_EQ(chmod("locked.txt", 0), 0);
  make_file("huge", off_t{1} << 32);  // sparse: 4 GiB cannot be announced in 32 bits
  ASSERT_EQ(mkfifo("pipe", 0666), 0);
  ASSERT_EQ(chmod("pipe", 0666), 0);
  ASSERT_EQ(chmod(root_.c_str(), 0777), 0);
  struct {
    const char* name;
    int result;
    const char* output;
  } cases[] = {
      {"locked.txt", -1, "Can't open locked.txt\n"},
      {"huge", -1, "Can't send huge: 4 GB or larger\n"},
      {"pipe", 0, ""},  // taken for a file by a racing scan: passed over, never waited on
  };
  for (const auto& c : cases) {
    auto [result, output] = send_alone(c.name, root_ + "/out");
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(output, c.output) << c.name;
  }
}

TEST(TreeReceive, AnUnreadableFileStillExistsAndIsNotEmptiedUnasked) {
  LinkEnds ends;
  std::string target = ends.path("locked");
  write_file(target, "0123456789");
  ASSERT_EQ(chmod(target.c_str(), 0222), 0);  // may be written, not read
  ASSERT_EQ(chmod(ends.path("").c_str(), 0777), 0);
  ends.start(1, [] {
    send_string("locked");
    write_long(3);
    write_long(0);
    uint16_t answer = read_word();
    write_word(M_ERR);  // the user does not allow overwriting it
    return answer == M_EXISTS ? 0 : 1;
  });
  ends.start(0, [] {
    // Permissions bind only a user other than root.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 100;
    return do_receive_file() == 1 ? 0 : 2;
  });
  auto [cli, srv] = ends.finish();
  EXPECT_EQ(cli.status, 0) << cli.output;
  EXPECT_EQ(srv.status, 0) << srv.output;
  chmod(target.c_str(), 0644);
  EXPECT_EQ(read_file(target), "0123456789");
}

// Received paths that must not become files: on the client anything
// absolute or climbing out with "..", on either side an empty name.
TEST(TreeReceive, PathsThatNameNoPlaceHereAreAnsweredErr) {
  struct Case {
    int receiver;  // 1 the client receives, 0 the server
    const char* path;
  } cases[] = {
      {1, "/tmp/mirvo-outside"}, {1, "../outside"}, {1, "sub/../../outside"}, {1, ".."},
      {1, ""},                   {0, ""},
  };
  for (const Case& c : cases) {
    LinkEnds ends;
    std::string path = c.path;
    ends.start(!c.receiver, [&] {
      send_string(path.c_str());
      write_long(3);
      write_long(0);
      return read_word() == M_ERR ? 0 : 1;
    });
    ends.start(c.receiver, [] { return do_receive_file() == -1 ? 0 : 2; });
    auto [cli, srv] = ends.finish();
    EXPECT_EQ(cli.status, 0) << c.path << cli.output;
    EXPECT_EQ(srv.status, 0) << c.path << srv.output;
    struct stat st;
    EXPECT_NE(lstat("/tmp/mirvo-outside", &st), 0) << c.path;
    EXPECT_NE(lstat(ends.path("../outside").c_str(), &st), 0) << c.path;
  }
}

// A current directory too deep for a 260-byte buffer is still the current
// directory after a put from a folder below it.
TEST(TreeSend, SendingReturnsToADeepCurrentDirectory) {
  LinkEnds ends;
  std::string deep = ends.path(std::string(60, 'd'));
  while (deep.size() < 2 * PATH_BUF) deep += "/" + std::string(60, 'd');
  std::filesystem::create_directories(deep + "/sub");
  deep = std::filesystem::canonical(deep).string();
  write_file(deep + "/sub/f", "abc");
  ends.start(1, [&] {
    if (chdir(deep.c_str()) != 0) return 1;
    int result = do_send_files("sub/f");
    char cwd[4 * PATH_BUF];
    if (getcwd(cwd, sizeof cwd) == nullptr || deep != cwd) return 3;
    return result == 0 ? 0 : 2;
  });
  ends.start(0, [] { return receive_files(); });
  auto [cli, srv] = ends.finish();
  EXPECT_EQ(cli.status, 0) << cli.output;
  EXPECT_EQ(srv.status, 0) << srv.output;
  EXPECT_EQ(read_file(ends.path("f")), "abc");
}

// Runs q_overwrite in a child on a terminal of its own (or on none) and
// answers with `key`; returns the result and what it printed.
std::pair<int, std::string> ask(const std::string& out, const char* key) {
  Terminal terminal;
  EXPECT_TRUE(terminal.ok());
  std::fflush(nullptr);
  Process p;
  p.output_path = out;
  p.pid = fork();
  if (p.pid == 0) {
    setsid();
    if (key != nullptr) terminal.attach();
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    _exit(q_overwrite("dir/f.txt") + 1);
  }
  if (key != nullptr) {
    EXPECT_TRUE(terminal.answer(p, "[O/s/q]", 1, *key));
  }
  int status = wait_for(p, 20);
  return {status - 1, p.output()};
}

TEST_F(TreeTest, OverwriteQuestionAnswers) {
  const std::string question = "File 'dir/f.txt' already exists - Overwrite/Skip/Quit? [O/s/q]";
  const std::string erased = "\r" + std::string(77, ' ') + "\r";
  const std::string stopped = "Stopped at 'dir/f.txt': it and the files after it are not copied.\n";
  struct {
    const char* key;
    int result;
    std::string tail;
  } answers[] = {
      {"\r", 1, erased}, {"\n", 1, erased},     {"o", 1, erased},     {"O", 1, erased},
      {"s", 0, " SKIP\n"}, {"S", 0, " SKIP\n"}, {"q", -1, " QUIT\n" + stopped}, {"x", -1, " QUIT\n" + stopped},
      {nullptr, -1, " QUIT\n" + stopped},  // no terminal to ask: nobody agreed to overwrite
  };
  for (const auto& a : answers) {
    auto [result, output] = ask(root_ + "/out", a.key);
    EXPECT_EQ(result, a.result) << (a.key ? a.key : "none");
    EXPECT_EQ(output, question + a.tail) << (a.key ? a.key : "none");
  }
}

TEST_F(TreeTest, OverwritingOnAsksNothing) {
  _default_overwrite = 1;
  auto [result, output] = ask(root_ + "/out", nullptr);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(output, "");
}

}  // namespace
}  // namespace mirvo::testing
