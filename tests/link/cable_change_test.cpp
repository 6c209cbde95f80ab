// cable_change_test.cpp — the cable file changing under a running pair of
// the real program: truncated in the middle of a file, both ends stop with a
// message and status 255, the receiver's temporary copy is gone and the
// file it was to replace is as it was; removed
// while the server waits for the client's next command, the server says so
// and ends.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../support/bench.h"

namespace mirvo::testing {
namespace {

constexpr double SAFETY_S = 60;  // a lost program, not a measure

// Names in `dir` that begin with `prefix`.
int count_named(const std::string& dir, const std::string& prefix) {
  int n = 0;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = d ? readdir(d) : nullptr) {
    if (std::string(e->d_name).rfind(prefix, 0) == 0) ++n;
  }
  if (d) closedir(d);
  return n;
}

TEST(CableChange, TruncatedMidFileEndsBothWithTheTemporaryCopyRemoved) {
  Bench bench("Overwritting = Yes\n");
  write_file(bench.server_dir() + "/big", "the old copy");
  // Sparse, so it costs no disk, and far too long to cross before the cut.
  const std::string big = bench.client_dir() + "/big";
  write_file(big, "");
  ASSERT_EQ(truncate(big.c_str(), 1L << 30), 0);
  Process& server = bench.start_server();
  Process& client = bench.start_client("put big\nquit\n");
  ASSERT_TRUE(wait_until([&] { return count_named(bench.server_dir(), ".mirvo-") > 0; }, SAFETY_S))
      << client.output();
  ASSERT_EQ(truncate(bench.cable().c_str(), 0), 0);

  const std::string said = "The virtual cable " + bench.cable() + " was truncated while in use; the link is lost.";
  EXPECT_EQ(wait_for(server, SAFETY_S), 255) << server.output();
  EXPECT_EQ(wait_for(client, SAFETY_S), 255) << client.output();
  EXPECT_TRUE(contains(server.output(), said)) << server.output();
  EXPECT_TRUE(contains(client.output(), said)) << client.output();
  EXPECT_EQ(count_named(bench.server_dir(), ".mirvo-"), 0);
  EXPECT_EQ(read_file(bench.server_dir() + "/big"), "the old copy");
}

TEST(CableChange, RemovedWhileTheServerWaitsEndsTheServer) {
  Bench bench;
  const std::string keys = bench.path("keys");
  ASSERT_EQ(mkfifo(keys.c_str(), 0600), 0);
  Process& server = bench.start_server();
  Process client = spawn({mirvo_program()}, bench.client_dir(), bench.env(bench.client_cfg()), keys,
                         bench.path("client.out"));
  const int typing = open(keys.c_str(), O_WRONLY);  // meets the client's open
  ASSERT_GE(typing, 0);
  ASSERT_EQ(write(typing, "pwd\n", 4), 4);
  // The answer to pwd names the server's folder: the session is up and the
  // server is back waiting for the next command.
  ASSERT_TRUE(wait_until([&] { return contains(client.output(), real_path(bench.server_dir())); }, SAFETY_S))
      << client.output();
  ASSERT_EQ(unlink(bench.cable().c_str()), 0);

  EXPECT_EQ(wait_for(server, SAFETY_S), 255) << server.output();
  EXPECT_TRUE(contains(server.output(), "The virtual cable " + bench.cable() + " was removed or replaced while in use"))
      << server.output();
  close(typing);  // the client's next read ends its input
  wait_for(client, SAFETY_S);
  stop(client);
}

}  // namespace
}  // namespace mirvo::testing
