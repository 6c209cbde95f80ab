// A real server and an interactive client that gets signals: Ctrl-C at the
// prompt cancels the line and is forgotten; a hang-up or termination leaves
// as LQUIT does, at the prompt or after stopping a transfer, and the server
// waits for the next client.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "../support/bench.h"
#include "../support/programs.h"
#include "../support/prompt_client.h"
#include "../support/terminal.h"
#include "../support/turns.h"
#include "listing_util.h"

namespace mirvo::testing {
namespace {

const char* const LQUIT_LINE = "LQUIT command received, Server will wait for another connection...\n";

TEST(Signals, HangupOrTerminationAtThePromptLeavesAsLquit) {
  for (int signal_number : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal_number));
    Bench bench;
    Process& server = bench.start_server();
    {
      PromptClient client(bench);
      ASSERT_TRUE(client.shows("Server machine: ")) << client.process.output();
      ASSERT_TRUE(client.shows(">>")) << client.process.output();
      kill(client.process.pid, signal_number);
      EXPECT_EQ(wait_for(client.process, 10), 0) << client.process.output();
    }
    EXPECT_TRUE(wait_until([&] { return contains(server.output(), LQUIT_LINE); }, 10)) << server.output();
    std::string out = bench.run_client("pwd\nquit\n");
    EXPECT_TRUE(contains(out, ">>" + real_path(bench.server_dir()) + "\n")) << out;
    EXPECT_EQ(wait_for(server, 10), 0) << server.output();
  }
}

TEST(Signals, ClosingTheClientsTerminalLeavesAsLquit) {
  Bench bench;
  Process& server = bench.start_server();
  Process client;
  {
    Terminal terminal;
    ASSERT_TRUE(terminal.ok());
    // The terminal is the client's controlling terminal and its input, as
    // in a terminal window; closing our side is closing the window.
    client = spawn_in_session({mirvo_program()}, bench.client_dir(), bench.env(bench.client_cfg()),
                              terminal.name(), bench.path("tty.out"), &terminal);
    ASSERT_TRUE(wait_until([&] { return contains(client.output(), "Server machine: "); }, 10)) << client.output();
    ASSERT_TRUE(wait_until([&] { return contains(client.output(), ">>"); }, 10)) << client.output();
  }
  EXPECT_EQ(wait_for(client, 10), 0) << client.output();
  EXPECT_TRUE(wait_until([&] { return contains(server.output(), LQUIT_LINE); }, 10)) << server.output();
  std::string out = bench.run_client("pwd\nquit\n");
  EXPECT_TRUE(contains(out, ">>" + real_path(bench.server_dir()) + "\n")) << out;
  EXPECT_EQ(wait_for(server, 10), 0) << server.output();
}

TEST(Signals, CtrlCAtThePromptCancelsTheLineAndIsForgotten) {
  Bench bench;
  const std::string data(51200 + 17, 'd');  // two blocks: a break ends it at the first
  write_file(bench.client_dir() + "/f", data);
  Process& server = bench.start_server();
  PromptClient client(bench);
  ASSERT_TRUE(client.shows("Server machine: ")) << client.process.output();
  ASSERT_TRUE(client.shows(">>")) << client.process.output();
  kill(client.process.pid, SIGINT);
  EXPECT_TRUE(client.shows(">>\n>>", 5)) << client.process.output();
  client.type("put f\nquit\n");
  EXPECT_EQ(wait_for(client.process, 20), 0) << client.process.output();
  EXPECT_EQ(wait_for(server, 10), 0) << server.output();
  EXPECT_TRUE(read_file(bench.server_dir() + "/f") == data) << client.process.output();
}

TEST(Signals, TerminationDuringATransferStopsItAndLeaves) {
  Turn turn;
  for (bool get : {false, true}) {
    SCOPED_TRACE(get ? "GET" : "put");
    Bench bench;
    const std::string from = get ? bench.server_dir() : bench.client_dir();
    const std::string to = get ? bench.client_dir() : bench.server_dir();
    const size_t size = 20 * 1024 * 1024;
    for (const char* name : {"big1", "big2"}) write_file(from + "/" + name, std::string(size, 'b'));
    Process& server = bench.start_server();
    std::string client_out;
    {
      PromptClient client(bench);
      ASSERT_TRUE(client.shows("Server machine: ")) << client.process.output();
      client.type(get ? "GET big*\n" : "put big*\n");
      ASSERT_TRUE(client.shows(get ? "Receiving big" : "Sending big")) << client.process.output();
      kill(client.process.pid, SIGTERM);
      EXPECT_EQ(wait_for(client.process, 30), 0) << client.process.output();
      EXPECT_TRUE(contains(client.process.output(), "<Transfer interrupted>")) << client.process.output();
      client_out = client.process.output();
    }
    EXPECT_TRUE(wait_until([&] { return contains(server.output(), LQUIT_LINE); }, 10)) << server.output();
    // The file under way stopped short and was removed, private copy and
    // all; the next was never begun.
    const std::string& receiver = get ? client_out : server.output();
    EXPECT_TRUE(contains(receiver, " bytes - incomplete, removed\n")) << receiver;
    EXPECT_EQ(scan_order(to), std::vector<std::string>{});
    std::string out = bench.run_client("quit\n");
    EXPECT_TRUE(contains(out, "[CLIENT] Connecting... OK\n")) << out;
    EXPECT_EQ(wait_for(server, 10), 0) << server.output();
  }
}

// A server waiting for its next client says which signal ended it: nobody
// pressed a key.
TEST(Signals, HangupOrTerminationOfAWaitingServerIsNamed) {
  for (auto [signal_number, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGHUP, "SIGHUP"}}) {
    SCOPED_TRACE(name);
    Bench bench;
    Process& server = bench.start_server();
    bench.run_client("LQUIT\n");
    ASSERT_TRUE(wait_until([&] { return contains(server.output(), LQUIT_LINE); }, 10)) << server.output();
    kill(server.pid, signal_number);
    EXPECT_EQ(wait_for(server, 10), 255) << server.output();
    EXPECT_TRUE(contains(server.output(), std::string("\nWaiting for client ended by ") + name + ".\n"))
        << server.output();
    EXPECT_FALSE(contains(server.output(), "interrupted by user")) << server.output();
  }
}

// SIGTERM to a server in the middle of a transfer, sending or receiving:
// the transfer stops and the server ends as on Ctrl-C, with status 255
// and its port at rest, without waiting for a Return nobody will press.
TEST(Signals, TerminationOfABusyServerEndsIt) {
  Turn turn;
  for (bool get : {false, true}) {
    SCOPED_TRACE(get ? "GET" : "put");
    Bench bench;
    const std::string from = get ? bench.server_dir() : bench.client_dir();
    write_file(from + "/big", std::string(20 * 1024 * 1024, 'b'));
    Process& server = bench.start_server();
    PromptClient client(bench);
    ASSERT_TRUE(client.shows("Server machine: ")) << client.process.output();
    client.type(get ? "GET big\n" : "put big\n");
    ASSERT_TRUE(client.shows(get ? "Receiving big" : "Sending big")) << client.process.output();
    kill(server.pid, SIGTERM);
    EXPECT_EQ(wait_for(server, 30), 255) << server.output();
    EXPECT_FALSE(contains(server.output(), "Press Return")) << server.output();
    EXPECT_EQ(read_cable_end(bench.cable(), END_B).control, 0x24);
    // Nothing incomplete stays behind on the receiving side (a receiving
    // client may still be at it when the server has ended).
    const std::string to = get ? bench.client_dir() : bench.server_dir();
    EXPECT_TRUE(wait_until([&] { return scan_order(to).empty(); }, 10)) << scan_order(to).size();
  }
}

TEST(Signals, TerminationDuringDropFilesLeavesTheServerWaiting) {
  Turn turn;
  Bench bench("QuitAfterDrop = Yes\n");
  const size_t size = 20 * 1024 * 1024;
  for (const char* name : {"big1", "big2"}) write_file(bench.client_dir() + "/" + name, std::string(size, 'b'));
  Process& server = bench.start_server();
  Process client = spawn_in_session({mirvo_program(), "big1", "big2"}, bench.client_dir(),
                                    bench.env(bench.client_cfg()), "", bench.path("drop.out"), nullptr);
  EXPECT_TRUE(wait_until([&] { return contains(client.output(), "Sending big1"); }, 10)) << client.output();
  kill(client.pid, SIGTERM);
  wait_for(client, 30);  // its status tells how the files went
  EXPECT_TRUE(wait_until([&] { return contains(server.output(), LQUIT_LINE); }, 10)) << server.output();
  EXPECT_FALSE(path_exists(bench.server_dir() + "/big2"));
  std::string out = bench.run_client("quit\n");
  EXPECT_TRUE(contains(out, "[CLIENT] Connecting... OK\n")) << out;
  EXPECT_EQ(wait_for(server, 10), 0) << server.output();
}

}  // namespace
}  // namespace mirvo::testing
