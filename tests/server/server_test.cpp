// The real server (`mirvo -s`) against a scripted client: handshakes that go
// wrong, and a client that sends hostile input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/bench.h"
#include "../support/peer.h"
#include "link/clock.h"
#include "protocol/strings.h"
#include "protocol/words.h"

namespace mirvo::testing {
namespace {

// One word the scripted client writes, and the answer it then expects
// (NO_ANSWER: it reads nothing).
struct Step {
  uint16_t word;
  uint32_t answer;
};
constexpr uint32_t NO_ANSWER = 0x10000;

// How often the server's output `log` says it is connecting.
int connects_in(const std::string& log) {
  int n = 0;
  for (size_t at = log.find("Connecting..."); at != std::string::npos; at = log.find("Connecting...", at + 1)) ++n;
  return n;
}

// Plays `steps`. A server leaving for a new handshake first waits out a
// raised strobe: after M_LQUIT the next word waits until the server's
// output (`server_log`, when given) says it is connecting again, as a new
// client comes only after the old one has gone.
int play(const std::vector<Step>& steps, const std::string& server_log = "") {
  for (const Step& step : steps) {
    const int connects = server_log.empty() ? 0 : connects_in(read_file(server_log));
    write_word(step.word);
    if (step.answer != NO_ANSWER) PEER_CHECK(read_word() == step.answer);
    if (step.word == M_LQUIT && !server_log.empty())
      PEER_CHECK(wait_until([&] { return connects_in(read_file(server_log)) > connects; }, 60));
  }
  return 0;
}

TEST(ServerHandshake, WrongPeersGetQuitAndTheServerEnds) {
  const char* not_client = "\nOther side is not MIRVO Client\nPress Return to exit.\n";
  const char* revision =
      "\nOther side uses different revision of MIRVO communication protocol.\nPress Return to exit.\n";
  struct Case {
    std::vector<Step> steps;
    const char* message;
  } cases[] = {
      {{{0x1234, M_QUIT}}, not_client},
      {{{M_HELLO_SERVER, M_HELLO_CLIENT}, {0x0301, M_QUIT}}, revision},
      // A client starting over inside the command loop, with a wrong revision.
      {{{M_HELLO_SERVER, M_HELLO_CLIENT}, {M_REVISION, M_OK}, {M_HELLO_SERVER, M_HELLO_CLIENT},
        {0x0200, M_QUIT}},
       revision},
      // After LQUIT only a full handshake reaches the server.
      {{{M_HELLO_SERVER, M_HELLO_CLIENT}, {M_REVISION, M_OK}, {M_LQUIT, NO_ANSWER}, {M_PWD, M_QUIT}},
       not_client},
  };
  for (const Case& c : cases) {
    Bench bench;
    Process& server = bench.start_server();
    Process peer = fork_peer(bench.cable(), 'a', 1, bench.path("peer.out"), [&] { return play(c.steps, server.output_path); });
    EXPECT_EQ(wait_for(peer, 30), 0) << peer.output();
    EXPECT_EQ(wait_for(server, 30), 255) << server.output();
    EXPECT_TRUE(contains(server.output(), c.message)) << server.output();
  }
}

TEST(ServerLoop, HostileClientGetsRefusalsAndTheServerStaysInStep) {
  Bench bench;
  Process& server = bench.start_server();
  Process peer = fork_peer(bench.cable(), 'a', 1, bench.path("peer.out"), [&] {
    PEER_CHECK(play({{M_HELLO_SERVER, M_HELLO_CLIENT}, {M_REVISION, M_OK}}) == 0);
    // Absurd parameter records: read in full, refused.
    for (uint32_t block : {0u, 0x80000000u}) {
      write_word(M_PARS);
      write_word(0x001F);
      write_long(block);
      write_word(0xFFFF);
      write_word(0x004E);
    }
    // Words the server does not know, and M_ENDPUT outside a transfer.
    PEER_CHECK(play({{0x1234, NO_ANSWER}, {M_EXISTS, NO_ANSWER}, {M_ENDPUT, NO_ANSWER}}) == 0);
    // Still in step: an empty cd keeps the directory; a listing before any
    // adopted record works.
    write_word(M_CD);
    send_string("");
    PEER_CHECK(read_word() == M_OK);
    char text[PATH_BUF];
    PEER_CHECK(receive_string(text, sizeof text) == 0);
    PEER_CHECK(std::string(text).find("/srv") != std::string::npos);
    write_word(M_DIR);
    send_string("");
    std::vector<char> listing(65536);
    PEER_CHECK(receive_string(listing.data(), listing.size()) == 0);
    PEER_CHECK(std::string(listing.data()).find(" kB in    0 files,") != std::string::npos);
    // An overlong path is refused with another echo; the server then waits
    // for the next command, here a client starting over.
    write_word(M_CD);
    PEER_CHECK(offer_length(1000) != 1000);
    PEER_CHECK(play({{M_HELLO_SERVER, M_HELLO_CLIENT}, {M_REVISION, M_OK}}) == 0);
    // A text of 65536 characters announces the length 0: its sender stops at
    // the echo, and the server must not answer a command it never got.
    write_word(M_CD);
    PEER_CHECK(offer_length(0) == 0);
    PEER_CHECK(play({{M_HELLO_SERVER, M_HELLO_CLIENT}, {M_REVISION, M_OK}}) == 0);
    write_word(M_REN);
    send_string("a.txt");
    PEER_CHECK(offer_length(300) != 300);
    PEER_CHECK(play({{M_HELLO_SERVER, M_HELLO_CLIENT}, {M_REVISION, M_OK}}) == 0);
    write_word(M_GETINFO);
    PEER_CHECK(receive_string(text, sizeof text) == 0);
    PEER_CHECK(std::string(text).find('/') != std::string::npos);
    write_word(M_QUIT);
    return 0;
  });
  EXPECT_EQ(wait_for(peer, 60), 0) << peer.output();
  EXPECT_EQ(wait_for(server, 10), 0) << server.output();
  std::string out = server.output();
  EXPECT_TRUE(contains(out, "Parameter record refused (block length 0, directory lines 65535).")) << out;
  EXPECT_TRUE(contains(out, "Unrecognized command\nUnrecognized command\n")) << out;
  EXPECT_TRUE(contains(out, "Refused a string of 1000 bytes (room for 260).")) << out;
  EXPECT_TRUE(contains(out, "Refused a string of 300 bytes (room for 260).")) << out;
  EXPECT_TRUE(contains(out, "Client reconnected.\n")) << out;
  EXPECT_TRUE(contains(out, "QUIT command received\n")) << out;
}

TEST(ServerLoop, ABlockPastTheAnnouncedSizeIsRefused) {
  Bench bench;
  Process& server = bench.start_server();
  Process peer = fork_peer(bench.cable(), 'a', 1, bench.path("peer.out"), [&] {
    PEER_CHECK(play({{M_HELLO_SERVER, M_HELLO_CLIENT}, {M_REVISION, M_OK}}) == 0);
    PEER_CHECK(offer_header("f", 10) == M_OK);
    // A whole block for a file of 10 bytes: another length comes back.
    write_long(51200);
    PEER_CHECK(read_long() == 10);
    write_word(M_PWD);  // still in step
    char text[PATH_BUF];
    PEER_CHECK(receive_string(text, sizeof text) == 0);
    PEER_CHECK(std::string(text).find("/srv") != std::string::npos);
    write_word(M_QUIT);
    return 0;
  });
  EXPECT_EQ(wait_for(peer, 30), 0) << peer.output();
  EXPECT_EQ(wait_for(server, 10), 0) << server.output();
  EXPECT_FALSE(path_exists(bench.server_dir() + "/f"));
  EXPECT_TRUE(contains(server.output(), "Received 0 of 10 bytes - incomplete, removed\n")) << server.output();
}

// The scripted client's start of an overwrite of the server's existing "f"
// (100 bytes announced) that ends after one block of 10.
int overwrite_f_partly() {
  PEER_CHECK(play({{M_HELLO_SERVER, M_HELLO_CLIENT}, {M_REVISION, M_OK}}) == 0);
  PEER_CHECK(offer_header("f", 100) == M_EXISTS);
  PEER_CHECK(play({{M_OK, M_OK}}) == 0);
  PEER_CHECK(offer_block(std::string(10, 'x')) == M_OK);
  return 0;
}

// Whether the server's folder holds only "f" with its old content.
bool only_the_old_f(const std::string& srv) {
  return read_file(srv + "/f") == "old content" &&
         std::distance(std::filesystem::directory_iterator(srv), {}) == 1;  // no copy left behind
}

// A file that exists is replaced only by a complete copy, which keeps its
// permission bits; an incomplete copy goes, also when the client does.
TEST(ServerLoop, AnIncompleteCopyLeavesTheOldFile) {
  for (bool client_gone : {false, true}) {
    Bench bench;
    std::string srv = bench.server_dir();
    write_file(srv + "/f", "old content");
    chmod((srv + "/f").c_str(), 0604);
    Process& server = bench.start_server();
    Process peer = fork_peer(bench.cable(), 'a', 1, bench.path("peer.out"), [&] {
      PEER_CHECK(overwrite_f_partly() == 0);
      if (client_gone) return 0;  // and nothing more: the server times out
      PEER_CHECK(stop_data());
      // The server has done with that file once it answers the next header.
      PEER_CHECK(offer_header("f", 5) == M_EXISTS);
      PEER_CHECK(only_the_old_f(srv));
      PEER_CHECK(play({{M_OK, M_OK}}) == 0);
      PEER_CHECK(offer_block("fresh") == M_OK);
      write_word(M_QUIT);
      return 0;
    });
    EXPECT_EQ(wait_for(peer, 30), 0) << peer.output();
    EXPECT_EQ(wait_for(server, 20), client_gone ? 255 : 0) << server.output();
    if (client_gone) {
      EXPECT_TRUE(only_the_old_f(srv));
      continue;
    }
    EXPECT_TRUE(contains(server.output(), "Received 10 of 100 bytes - incomplete, removed\n")) << server.output();
    EXPECT_EQ(read_file(srv + "/f"), "fresh");
    struct stat st;
    ASSERT_EQ(stat((srv + "/f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_mtime, 946782245);
  }
}

}  // namespace
}  // namespace mirvo::testing
