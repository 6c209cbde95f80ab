// The temporary file a receiver writes into, between a real server and a
// real client: one left by a receiver killed mid-file is neither listed nor
// sent, and the next file received into its folder removes it; the
// temporary file of a process that runs stays, and so does one whose
// process id came back in a later process.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../support/bench.h"

namespace mirvo::testing {
namespace {

constexpr double SAFETY_S = 60;  // a lost program, not a measure

std::vector<std::string> names_in(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = d ? readdir(d) : nullptr) {
    if (std::string(e->d_name).rfind(prefix, 0) == 0) names.push_back(e->d_name);
  }
  if (d) closedir(d);
  return names;
}

std::string temp_of(long pid, int attempt) {
  return ".mirvo-" + std::to_string(pid) + "-" + std::to_string(attempt) + ".tmp";
}

// The id of a process that has ended and been waited for.
long ended_pid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status;
  waitpid(pid, &status, 0);
  return pid;
}

void set_mtime(const std::string& path, time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

TEST(Leftovers, KilledReceiversFileIsNotListedNorSentAndGoesAtTheNextReceive) {
  Bench bench;
  const std::string srv = bench.server_dir(), cli = bench.client_dir();
  // Sparse, so it costs no disk, and far too long to cross while the
  // sender is stopped.
  write_file(cli + "/big", "");
  ASSERT_EQ(truncate((cli + "/big").c_str(), 1L << 30), 0);
  Process& server = bench.start_server();
  Process& sender = bench.start_client("put big\nquit\n");
  ASSERT_TRUE(wait_until([&] { return !names_in(srv, ".mirvo-").empty(); }, SAFETY_S)) << sender.output();
  // The middle of the file lasts for as long as the sender is stopped.
  ASSERT_EQ(kill(sender.pid, SIGSTOP), 0);
  stop(server);  // kill -9, and waited for: its id runs no process now
  stop(sender);
  const std::vector<std::string> left = names_in(srv, ".mirvo-");
  ASSERT_EQ(left.size(), 1u);
  const std::string leftover = left[0];

  // A running process's file (this test's), and one whose id runs a process
  // that started after the file was last written: that id came back.
  const std::string live = temp_of(getpid(), 0), reused = temp_of(getpid(), 1);
  write_file(srv + "/" + live, "being written");
  write_file(srv + "/" + reused, "left in 2001");
  set_mtime(srv + "/" + reused, 978307200);
  write_file(srv + "/theirs", "the server's file");
  write_file(cli + "/small", "a small file");
  bench.start_server();
  std::string out = bench.run_client("dir\nGET *\nput small\nquit\n");

  EXPECT_FALSE(contains(out, ".mirvo-")) << out;
  EXPECT_EQ(read_file(cli + "/theirs"), "the server's file");
  EXPECT_TRUE(names_in(cli, ".mirvo-").empty());
  EXPECT_EQ(read_file(srv + "/small"), "a small file");
  EXPECT_FALSE(path_exists(srv + "/" + leftover)) << leftover;
  EXPECT_FALSE(path_exists(srv + "/" + reused));
  EXPECT_EQ(read_file(srv + "/" + live), "being written");
}

// Files named like temporary ones of processes that ended, and of this
// one, stay out of listings and transfers in both directions; the first
// file received into a folder removes only the ended processes' files.
TEST(Leftovers, NoListingOrTransferShowsOrSendsThem) {
  struct Case {
    const char* commands;
    bool from_client;  // where the temporary files are
  } cases[] = {
      {"LDIR\nput *\n", true},
      {"sync put\n", true},
      {"dir\nGET *\n", false},
      {"sync GET\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    Bench bench("ProcessSubDir = Yes\n");
    const std::string from = c.from_client ? bench.client_dir() : bench.server_dir();
    const std::string to = c.from_client ? bench.server_dir() : bench.client_dir();
    const std::string dead = temp_of(ended_pid(), 0), live = temp_of(getpid(), 0);
    mkdir((from + "/sub").c_str(), 0755);
    for (const std::string& folder : {from, from + "/sub"}) {
      write_file(folder + "/" + dead, "left behind");
      write_file(folder + "/" + live, "being written");
      write_file(folder + "/file", "a file");
    }
    // A temporary file of an ended process where files arrive.
    mkdir((to + "/sub").c_str(), 0755);
    write_file(to + "/sub/" + dead, "left behind");
    bench.start_server();
    std::string out = bench.run_client(std::string(c.commands) + "quit\n");
    EXPECT_FALSE(contains(out, ".mirvo-")) << out;
    EXPECT_EQ(read_file(to + "/sub/file"), "a file") << out;
    EXPECT_TRUE(names_in(to, ".mirvo-").empty());
    EXPECT_TRUE(names_in(to + "/sub", ".mirvo-").empty());
    EXPECT_EQ(read_file(from + "/" + live), "being written");
  }
}

}  // namespace
}  // namespace mirvo::testing
