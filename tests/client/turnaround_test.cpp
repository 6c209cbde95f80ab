// Many small exchanges back to back between a real server and a real client:
// a tree of many small files and a batch of many commands arrive complete
// and in order in both directions, and Ctrl-C still ends a server that waits
// for a client or for the next command, early in its wait and late.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "../support/bench.h"
#include "../support/turns.h"
#include "listing_util.h"

namespace mirvo::testing {
namespace {

// Content that differs from file to file, of a size from 0 to 2999 bytes.
std::string content(int i) {
  std::string s(static_cast<size_t>(i * 7919 % 3000), '\0');
  for (size_t k = 0; k < s.size(); ++k) s[k] = static_cast<char>((k * 31 + static_cast<size_t>(i)) & 0xFF);
  return s;
}

// The paths of the files the output says were sent or received, in order.
std::vector<std::string> moved(const std::string& output) {
  std::vector<std::string> paths;
  static const std::regex line(R"((?:Sending|Receiving) (?:empty file )?(tree/\S+))");
  for (std::sregex_iterator m(output.begin(), output.end(), line), end; m != end; ++m) paths.push_back((*m)[1]);
  return paths;
}

// Runs a client to its end and returns its output. The bound is generous:
// with both ends on one busy core every exchange waits for the scheduler.
std::string run_to_end(Bench& bench, const std::string& input) {
  Process& client = bench.start_client(input);
  EXPECT_EQ(wait_for(client, 110), 0) << client.output();
  return client.output();
}

TEST(Turnaround, ATreeOfManySmallFilesArrivesCompleteAndInOrder) {
  Turn turn;
  constexpr int FILES = 100;
  for (bool get : {false, true}) {
    Bench bench("ProcessSubDir = Yes\n");
    std::string from = get ? bench.server_dir() : bench.client_dir();
    std::string to = get ? bench.client_dir() : bench.server_dir();
    mkdir((from + "/tree").c_str(), 0755);
    mkdir((from + "/tree/sub").c_str(), 0755);
    for (int i = 0; i < FILES; ++i)
      write_file(from + (i % 4 ? "/tree/f" : "/tree/sub/g") + std::to_string(i), content(i));
    // The walk reports a folder's files where the scan meets the folder.
    std::vector<std::string> order;
    for (const std::string& name : scan_order(from + "/tree")) {
      if (name != "sub") {
        order.push_back("tree/" + name);
        continue;
      }
      for (const std::string& deeper : scan_order(from + "/tree/sub")) order.push_back("tree/sub/" + deeper);
    }
    Process& server = bench.start_server();
    std::string out = run_to_end(bench, get ? "GET tree\nquit\n" : "put tree\nquit\n");
    EXPECT_EQ(wait_for(server, 60), 0) << server.output();
    for (int i = 0; i < FILES; ++i) {
      std::string path = to + (i % 4 ? "/tree/f" : "/tree/sub/g") + std::to_string(i);
      EXPECT_TRUE(read_file(path) == content(i)) << (get ? "GET " : "put ") << path;
    }
    EXPECT_EQ(moved(out), order) << (get ? "GET" : "put");
    EXPECT_EQ(moved(server.output()), order) << (get ? "GET" : "put");
  }
}

TEST(Turnaround, ABatchOfManyCommandsRunsCompleteAndInOrder) {
  constexpr int ROUNDS = 40;
  Bench bench;
  std::string batch;
  for (int i = 0; i < ROUNDS; ++i) {
    std::string n = std::to_string(i);
    write_file(bench.client_dir() + "/up" + n, content(i));
    write_file(bench.server_dir() + "/down" + n, content(i + ROUNDS));
    batch += "md d" + n + "\ncd d" + n + "\nput up" + n + "\npwd\ncd ..\nGET down" + n + "\n";
  }
  Process& server = bench.start_server();
  std::string out = run_to_end(bench, batch + "quit\n");
  EXPECT_EQ(wait_for(server, 60), 0) << server.output();
  const std::string top = real_path(bench.server_dir());
  size_t at = 0;
  for (int i = 0; i < ROUNDS; ++i) {
    std::string n = std::to_string(i);
    EXPECT_TRUE(read_file(bench.server_dir() + "/d" + n + "/up" + n) == content(i)) << n;
    EXPECT_TRUE(read_file(bench.client_dir() + "/down" + n) == content(i + ROUNDS)) << n;
    // Each round's answers come after the previous round's, in the order asked.
    for (const std::string& answer : {"Directory on server is now " + top + "/d" + n + "\n",
                                      top + "/d" + n + "\n", "Directory on server is now " + top + "\n"}) {
      size_t found = out.find(answer, at);
      ASSERT_NE(found, std::string::npos) << "round " << n << ": " << answer << out.substr(at, 400);
      at = found + answer.size();
    }
  }
}

// Ctrl-C to a server that waits for a client, or for the next command of a
// client at its prompt, sent at once and after the wait has begun to sleep.
TEST(Turnaround, CtrlCEndsAWaitingServer) {
  for (bool client_at_prompt : {false, true})
    for (int after_ms : {0, 400}) {
      Bench bench;
      Process& server = bench.start_server();
      Process client;
      int typing = -1;
      if (client_at_prompt) {
        std::string fifo = bench.path("typed");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        client = spawn({mirvo_program()}, bench.client_dir(), bench.env(bench.client_cfg()), fifo,
                       bench.path("client.out"));
        typing = open(fifo.c_str(), O_WRONLY);
        ASSERT_TRUE(write(typing, "pwd\n", 4) == 4);
        ASSERT_TRUE(wait_until([&] { return contains(client.output(), real_path(bench.server_dir()) + "\n>>"); }, 20))
            << client.output();
      }
      usleep(static_cast<useconds_t>(after_ms * 1000));
      kill(server.pid, SIGINT);
      EXPECT_EQ(wait_for(server, 10), 255) << client_at_prompt << " " << after_ms;
      EXPECT_TRUE(contains(server.output(), "\nWaiting for client interrupted by user.\n")) << server.output();
      if (typing >= 0) close(typing);
      stop(client);
    }
}

}  // namespace
}  // namespace mirvo::testing
