// The real client (`mirvo`) against a scripted server: servers that answer
// wrong or send hostile input, and the parameter records the client's
// settings commands send.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/bench.h"
#include "../support/peer.h"
#include "base/crc32.h"
#include "../support/terminal.h"
#include "files/listing_line.h"
#include "protocol/handshake.h"
#include "protocol/strings.h"
#include "protocol/words.h"

namespace mirvo::testing {
namespace {

// Starts the scripted server and waits until it has printed its first line
// (it is then listening); the client is started after it.
Process scripted_server(Bench& bench, const std::function<int()>& script) {
  Process peer = fork_peer(bench.cable(), 'b', 0, bench.path("peer.out"), script);
  EXPECT_TRUE(wait_until([&] { return !peer.output().empty(); }, 10));
  return peer;
}

// The scripted server's half of a good handshake and of the client's first
// exchange (its parameter record and M_GETINFO).
int serve_connection() {
  client_server_handshaking(0);
  wait_for_client();
  PEER_CHECK(read_word() == M_PARS);
  read_word();
  read_long();
  read_word();
  read_word();
  wait_for_client();
  PEER_CHECK(read_word() == M_GETINFO);
  send_string("scripted/peer");
  return 0;
}

TEST(ClientHandshake, WrongServersEndTheClient) {
  struct Case {
    uint16_t hello_answer;
    const char* message;
  } cases[] = {
      {0x4844, "\nOther side is not MIRVO Server\nPress Return to exit.\n"},
      {M_HELLO_CLIENT, "\nOther side uses different revision of MIRVO communication protocol.\n"},
  };
  for (const Case& c : cases) {
    Bench bench;
    Process peer = scripted_server(bench, [&] {
      std::printf("listening\n");
      wait_for_client();
      PEER_CHECK(read_word() == M_HELLO_SERVER);
      write_word(c.hello_answer);
      if (c.hello_answer == M_HELLO_CLIENT) {
        PEER_CHECK(read_word() == M_REVISION);
        write_word(M_QUIT);
      }
      return 0;
    });
    std::string out = bench.run_client("quit\n", 255);
    EXPECT_TRUE(contains(out, c.message)) << out;
    EXPECT_EQ(wait_for(peer, 10), 0) << peer.output();
  }
}

TEST(ClientSettings, EachSettingsCommandSendsItsRecord) {
  Bench bench;
  Process peer = scripted_server(bench, [] {
    client_server_handshaking(0);
    for (;;) {
      wait_for_client();
      uint16_t word = read_word();
      if (word == M_QUIT) return 0;
      if (word == M_GETINFO) {
        send_string("scripted/peer");
        continue;
      }
      PEER_CHECK(word == M_PARS);
      unsigned flags = read_word();
      unsigned long block = read_long();
      unsigned lines = read_word();
      unsigned sort = read_word();
      std::printf("PARS %04x %lu %u %04x\n", flags, block, lines, sort);
    }
  });
  std::string out = bench.run_client(
      "CASE OFF\nOVER ON\nSUBD OFF\nKEEP OFF\nCRC ON\nSORT e\nHASH OFF\nPGLEN 10\nSORT\nSTAT\nquit\n");
  EXPECT_EQ(wait_for(peer, 10), 0) << peer.output();
  EXPECT_EQ(peer.output(),
            "\n[SERVER] Connecting... OK\n\n"
            "PARS 000d 51200 200 004e\n"   // at connection: the defaults
            "PARS 000c 51200 200 004e\n"   // CASE OFF
            "PARS 000e 51200 200 004e\n"   // OVER ON
            "PARS 000a 51200 200 004e\n"   // SUBD OFF
            "PARS 0002 51200 200 004e\n"   // KEEP OFF
            "PARS 0012 51200 200 004e\n"   // CRC ON
            "PARS 0012 51200 200 0065\n");  // SORT e; HASH, PGLEN, SORT alone: none
  EXPECT_TRUE(contains(out, "Server machine: scripted/peer\n")) << out;
}

// A text too long to hold ends the client at once, wherever it comes: it
// is refused, its sender stops, and nothing more of the exchange follows.
TEST(ClientHostile, OverlongTextEndsTheClientAtOnce) {
  struct Case {
    const char* commands;
    uint16_t command;
    bool header;  // the text is a file header's path
    uint16_t length;
  } cases[] = {
      {"pwd\nquit\n", M_PWD, false, 1000},
      {"GET x\nquit\n", M_GET, true, 301},
  };
  for (const Case& c : cases) {
    Bench bench;
    Process peer = scripted_server(bench, [&] {
      PEER_CHECK(serve_connection() == 0);
      wait_for_client();
      PEER_CHECK(read_word() == c.command);
      if (c.header) {
        char template_[260];
        PEER_CHECK(receive_string(template_, sizeof template_) == 0);
        write_word(M_PUT);
      }
      PEER_CHECK(offer_length(c.length) != c.length);
      return 0;
    });
    std::string out = bench.run_client(c.commands, 255);
    std::string refused = "Refused a string of " + std::to_string(c.length) + " bytes (room for 260).\n";
    EXPECT_TRUE(contains(out, refused)) << c.commands << out;
    EXPECT_TRUE(contains(out, "The other side sent a text too long to hold; connection ended.\n")) << c.commands << out;
    EXPECT_FALSE(contains(out, "stopped answering")) << c.commands << out;
    EXPECT_EQ(wait_for(peer, 10), 0) << peer.output();
  }
}

// The names in a folder, sorted.
std::vector<std::string> scan_names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The scripted server's reading of a GET and its template.
int expect_get() {
  wait_for_client();
  PEER_CHECK(read_word() == M_GET);
  char template_[260];
  PEER_CHECK(receive_string(template_, sizeof template_) == 0);
  return 0;
}

// The end of a file sequence, then the client's quit. The client first
// checks what arrived against listings, which show nothing more.
int end_files_then_quit() {
  write_word(M_ENDPUT);
  for (;;) {
    wait_for_client();
    uint16_t word = read_word();
    if (word != M_DIR) {
      PEER_CHECK(word == M_QUIT);
      return 0;
    }
    char template_[260];
    PEER_CHECK(receive_string(template_, sizeof template_) == 0);
    send_string("     0 kB in    0 files,       0 kB free\n");
  }
}

// Offers one file of `content` under `path` in a GET's file sequence and
// sends it when taken; returns the client's answer.
uint16_t offer_file(const std::string& path, const std::string& content) {
  uint16_t answer = offer_header(path.c_str(), static_cast<uint32_t>(content.size()));
  if (answer == M_OK && !content.empty()) answer = offer_block(content);
  return answer;
}

TEST(ClientHostile, GetNeverCreatesFilesOutsideTheCurrentFolder) {
  Bench bench;
  std::string outside = bench.path("abs");
  Process peer = scripted_server(bench, [&] {
    PEER_CHECK(serve_connection() == 0);
    PEER_CHECK(expect_get() == 0);
    PEER_CHECK(offer_file("../evil", "evil") == M_ERR);
    PEER_CHECK(offer_file(outside, "evil") == M_ERR);
    PEER_CHECK(offer_file("sub/../../evil", "evil") == M_ERR);
    PEER_CHECK(offer_file("sub/..", "evil") == M_ERR);
    PEER_CHECK(offer_file("sub/..name/ok..txt", "hi") == M_OK);
    return end_files_then_quit();
  });
  std::string out = bench.run_client("GET *\nquit\n");
  EXPECT_EQ(wait_for(peer, 10), 0) << peer.output();
  EXPECT_TRUE(contains(out, "Refused ../evil: outside the current directory\n")) << out;
  EXPECT_FALSE(path_exists(bench.path("evil")));
  EXPECT_FALSE(path_exists(outside));
  EXPECT_EQ(read_file(bench.client_dir() + "/sub/..name/ok..txt"), "hi");
}

TEST(ClientHostile, GetNeverWritesThroughALink) {
  Bench bench;
  std::string cli = bench.client_dir(), outside = bench.path("outside");
  mkdir(outside.c_str(), 0755);
  write_file(outside + "/target.txt", "keep");
  mkdir((cli + "/sub").c_str(), 0755);
  symlink("../outside", (cli + "/link").c_str());
  symlink("../../outside", (cli + "/sub/inner").c_str());
  symlink("../outside/target.txt", (cli + "/flink").c_str());
  symlink("../outside/made.txt", (cli + "/dangling").c_str());
  const char* refused[] = {"link/evil.txt", "link/new/evil.txt", "sub/inner/evil.txt", "flink", "dangling"};
  Process peer = scripted_server(bench, [&] {
    PEER_CHECK(serve_connection() == 0);
    PEER_CHECK(expect_get() == 0);
    for (const char* path : refused) PEER_CHECK(offer_file(path, "evil") == M_ERR);
    PEER_CHECK(offer_file("sub/new/ok.txt", "ok") == M_OK);
    return end_files_then_quit();
  });
  std::string out = bench.run_client("GET *\nquit\n");
  EXPECT_EQ(wait_for(peer, 10), 0) << peer.output();
  for (const char* path : refused)
    EXPECT_TRUE(contains(out, std::string("Refused ") + path + ": outside the current directory\n")) << out;
  EXPECT_EQ(scan_names(outside), std::vector<std::string>{"target.txt"});
  EXPECT_EQ(read_file(outside + "/target.txt"), "keep");
  EXPECT_EQ(read_file(cli + "/sub/new/ok.txt"), "ok");
}

// While case does not count, a server that sends two names equal in lower
// case (as one that does not keep the rule itself may) has the second
// refused, files and files in folders alike: it would land on the first.
TEST(ClientReceiving, ASecondNameEqualInLowerCaseIsRefused) {
  Bench bench("CaseSensitive = No\nOverwritting = Yes\n");
  std::string cli = bench.client_dir();
  Process peer = scripted_server(bench, [&] {
    PEER_CHECK(serve_connection() == 0);
    PEER_CHECK(expect_get() == 0);
    PEER_CHECK(offer_file("Case.TXT", "upper") == M_OK);
    PEER_CHECK(offer_file("case.txt", "lower") == M_ERR);
    PEER_CHECK(offer_file("T1/f", "upper f") == M_OK);
    PEER_CHECK(offer_file("t1/f", "lower f") == M_ERR);
    PEER_CHECK(offer_file("t1/g", "lower g") == M_OK);
    return end_files_then_quit();
  });
  std::string out = bench.run_client("GET *\nquit\n");
  EXPECT_EQ(wait_for(peer, 10), 0) << peer.output();
  for (const char* path : {"case.txt", "t1/f"})
    EXPECT_TRUE(contains(out, std::string("Refused ") + path + ": a file of the same name in lower case (" + path +
                                  ") went before\n"))
        << out;
  EXPECT_EQ(scan_names(cli), (std::vector<std::string>{"Case.TXT", "T1"}));
  EXPECT_EQ(read_file(cli + "/Case.TXT"), "upper");
  EXPECT_EQ(read_file(cli + "/T1/f"), "upper f");
  EXPECT_EQ(read_file(cli + "/T1/g"), "lower g");
  EXPECT_TRUE(contains(out, "NOT EVERY FILE WAS RECEIVED\n")) << out;
}

// A server that ends a folder at the file the user declined (s at the
// question): what it did not send is named, and the reason says that the
// user declined a file, not that something failed.
TEST(ClientReceiving, FilesAServerStoppedAtADeclinedOneAreNamedSo) {
  Bench bench;
  std::string cli = bench.client_dir();
  mkdir((cli + "/d").c_str(), 0755);
  write_file(cli + "/d/a", "old");
  auto line = [](const char* name, EntryKind kind) {
    char text[LISTING_LINE];
    format_listing_line(text, name, EntryDetails{kind, 1, 946782245}, 946782245);
    return std::string(text, LISTING_LINE);
  };
  const std::string totals = "     0 kB in    2 files,       0 kB free\n";
  Process peer = scripted_server(bench, [&] {
    PEER_CHECK(serve_connection() == 0);
    PEER_CHECK(expect_get() == 0);
    PEER_CHECK(offer_file("d/a", "x") == M_SKIP);
    write_word(M_ENDPUT);  // the rest of d is not sent
    for (;;) {
      wait_for_client();
      uint16_t word = read_word();
      if (word != M_DIR) return word == M_QUIT ? 0 : 1;
      char template_[260];
      PEER_CHECK(receive_string(template_, sizeof template_) == 0);
      if (std::string(template_) == "d")
        send_string((line("d", ENTRY_DIR) + totals).c_str());
      else
        send_string((line("a", ENTRY_FILE) + line("b", ENTRY_FILE) + totals).c_str());
    }
  });
  Terminal terminal;
  ASSERT_TRUE(terminal.ok());
  std::string in = bench.path("declined.in"), out_path = bench.path("declined.out");
  write_file(in, "GET d\nquit\n");
  Process client = spawn_in_session({mirvo_program()}, cli, bench.env(bench.client_cfg()), in, out_path, &terminal);
  EXPECT_TRUE(terminal.answer(client, "[O/s/q]", 1, 's'));
  EXPECT_EQ(wait_for(client, 30), 0);
  EXPECT_EQ(wait_for(peer, 10), 0) << peer.output();
  std::string out = client.output();
  EXPECT_TRUE(contains(out, "Not received d/b: not sent: the server stopped after a file you declined\n")) << out;
  EXPECT_FALSE(contains(out, "Not received d/a")) << out;
  EXPECT_EQ(read_file(cli + "/d/a"), "old");
}

// A file that exists is replaced only by a complete copy, which keeps its
// permission bits; an incomplete new file is removed.
TEST(ClientReceiving, AnIncompleteCopyLeavesTheOldFile) {
  Bench bench("Overwritting = Yes\n");
  std::string cli = bench.client_dir();
  write_file(cli + "/f", "old content");
  write_file(cli + "/g", "old g");
  chmod((cli + "/g").c_str(), 0604);
  Process peer = scripted_server(bench, [&] {
    PEER_CHECK(serve_connection() == 0);
    PEER_CHECK(expect_get() == 0);
    PEER_CHECK(offer_header("f", 100) == M_OK);
    PEER_CHECK(offer_block(std::string(10, 'x')) == M_OK);
    PEER_CHECK(stop_data());
    PEER_CHECK(offer_header("new", 100) == M_OK);
    PEER_CHECK(offer_block(std::string(10, 'n')) == M_OK);
    PEER_CHECK(stop_data());
    PEER_CHECK(offer_file("g", "fresh g") == M_OK);
    return end_files_then_quit();
  });
  std::string out = bench.run_client("GET *\nquit\n");
  EXPECT_EQ(wait_for(peer, 10), 0) << peer.output();
  EXPECT_EQ(read_file(cli + "/f"), "old content");
  EXPECT_TRUE(contains(out, "Received 10 of 100 bytes - incomplete, removed\n")) << out;
  EXPECT_FALSE(path_exists(cli + "/new"));
  EXPECT_EQ(read_file(cli + "/g"), "fresh g");
  struct stat st;
  ASSERT_EQ(stat((cli + "/g").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 946782245);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(scan_names(cli), (std::vector<std::string>{"f", "g"}));  // no copy left behind
}

// Runs `batch` as the client's batch file against the scripted server
// `peer`; returns the client's output, checking its status and the peer's.
std::string run_batch(Bench& bench, Process& peer, const std::string& batch, int status) {
  write_file(bench.client_dir() + "/batch.txt", batch);
  std::string out = bench.run_client("", status, {"-b", "batch.txt"});
  EXPECT_EQ(wait_for(peer, 10), 0) << peer.output();
  return out;
}

// Sends `data` as one block with a CRC that never matches, four times, as
// a cable that damages every sending would; returns whether each sending
// was answered M_CRCERR.
bool offer_damaged_block(const std::string& data) {
  init_CRC32();
  uint32_t n = static_cast<uint32_t>(data.size());
  write_long(n);
  if (read_long() != n) return false;
  for (int sending = 0; sending < 4; ++sending) {
    write_block(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int32_t>(n));
    write_long(compute_CRC32(data.data(), n) ^ 1);
    if (read_word() != M_CRCERR) return false;
  }
  return true;
}

// A GET whose file ends incomplete fails in a batch as a put does: the
// file's own line, the summary and status 2, and the file after it still
// arrives.
TEST(ClientReceiving, AnIncompleteFileFailsTheBatch) {
  struct Case {
    const char* name;
    const char* settings;
    std::function<bool()> send_f;  // the data of "f" (10 bytes) after its header was taken
    const char* told;
  } cases[] = {
      {"the sender's break", "", [] { return offer_block("12345") == M_OK && stop_data(); },
       "Received 5 of 10 bytes - incomplete, removed\n"},
      {"a block longer than the file", "",
       [] {
         write_long(51200);
         return read_long() == 10;
       },
       "Received 0 of 10 bytes - incomplete, removed\n"},
      {"four CRC failures in a row", "CRC = Yes\n", [] { return offer_damaged_block("0123456789"); },
       "Received 0 of 10 bytes - incomplete, removed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench(c.settings);
    Process peer = scripted_server(bench, [&] {
      PEER_CHECK(serve_connection() == 0);
      PEER_CHECK(expect_get() == 0);
      PEER_CHECK(offer_header("f", 10) == M_OK);
      PEER_CHECK(c.send_f());
      PEER_CHECK(offer_file("ok", "") == M_OK);  // empty: no block, whatever the CRC setting
      return end_files_then_quit();
    });
    std::string out = run_batch(bench, peer, "GET *\nquit\n", 2);
    EXPECT_TRUE(contains(out, c.told)) << out;
    EXPECT_TRUE(contains(out, "\nNOT EVERY FILE WAS RECEIVED\n")) << out;
    EXPECT_FALSE(path_exists(bench.client_dir() + "/f"));
    EXPECT_TRUE(path_exists(bench.client_dir() + "/ok"));
  }
}

// The user's Quit at the overwrite question stays no failure.
TEST(ClientReceiving, QuitAtTheOverwriteQuestionIsNoFailure) {
  Bench bench;
  write_file(bench.client_dir() + "/f", "old");
  Process peer = scripted_server(bench, [&] {
    PEER_CHECK(serve_connection() == 0);
    PEER_CHECK(expect_get() == 0);
    PEER_CHECK(offer_header("f", 3) == M_SKIPQUIT);  // no terminal to answer: Quit
    return end_files_then_quit();
  });
  std::string out = run_batch(bench, peer, "GET *\nquit\n", 0);
  EXPECT_FALSE(contains(out, "NOT EVERY FILE")) << out;
  EXPECT_EQ(read_file(bench.client_dir() + "/f"), "old");
}

// A listing that does not come back whole (no totals line, as from a
// server that could not open the folder meanwhile) leaves the check
// undone: the client says so and the batch fails.
TEST(ClientReceiving, AListingThatCannotBeReadFailsTheCheck) {
  Bench bench;
  Process peer = scripted_server(bench, [&] {
    PEER_CHECK(serve_connection() == 0);
    PEER_CHECK(expect_get() == 0);
    PEER_CHECK(offer_file("f", "data") == M_OK);
    write_word(M_ENDPUT);
    wait_for_client();
    PEER_CHECK(read_word() == M_DIR);
    char template_[260];
    PEER_CHECK(receive_string(template_, sizeof template_) == 0);
    send_string("");
    wait_for_client();
    PEER_CHECK(read_word() == M_QUIT);
    return 0;
  });
  std::string out = run_batch(bench, peer, "GET *\nquit\n", 2);
  EXPECT_EQ(read_file(bench.client_dir() + "/f"), "data");
  EXPECT_TRUE(contains(out, "Could not check what arrived in ./: its listing could not be read\n")) << out;
  EXPECT_TRUE(contains(out, "\nNOT EVERY FILE WAS RECEIVED\n")) << out;
}

// A file that failed after one the user skipped still fails the put, in a
// batch and as a drop file: a receiver that answers M_SKIP to the first
// file and M_ERR to the second.
TEST(ClientSending, AFailureAfterASkipFailsTheBatchAndTheDrop) {
  for (bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "drop file" : "batch");
    Bench bench;
    write_file(bench.client_dir() + "/a", "a");
    write_file(bench.client_dir() + "/b", "b");
    Process peer = scripted_server(bench, [&] {
      PEER_CHECK(serve_connection() == 0);
      for (uint16_t answer : {M_SKIP, M_ERR}) {
        wait_for_client();
        PEER_CHECK(read_word() == M_PUT);
        char path[260];
        PEER_CHECK(receive_string(path, sizeof path) == 0);
        read_long();
        read_long();
        write_word(answer);
      }
      wait_for_client();
      PEER_CHECK(read_word() == M_ENDPUT);
      wait_for_client();
      uint16_t last = read_word();
      PEER_CHECK(last == M_QUIT || last == M_LQUIT);
      return 0;
    });
    std::string out;
    if (drop) {
      out = bench.run_client("", 2, {"?"});
      EXPECT_EQ(wait_for(peer, 10), 0) << peer.output();
    } else {
      out = run_batch(bench, peer, "put ?\nquit\n", 2);
      EXPECT_TRUE(contains(out, "\nNOT EVERY FILE WAS SENT\n")) << out;
    }
    EXPECT_TRUE(contains(out, "Skipping the file\n")) << out;
  }
}

TEST(ClientHostile, ABlockPastTheAnnouncedSizeIsRefused) {
  Bench bench;
  Process peer = scripted_server(bench, [&] {
    PEER_CHECK(serve_connection() == 0);
    PEER_CHECK(expect_get() == 0);
    PEER_CHECK(offer_header("f", 10) == M_OK);
    // A whole block for a file of 10 bytes: another length comes back.
    write_long(51200);
    PEER_CHECK(read_long() == 10);
    PEER_CHECK(offer_header("g", 0) == M_OK);  // still in step
    return end_files_then_quit();
  });
  std::string out = bench.run_client("GET f\nquit\n");
  EXPECT_EQ(wait_for(peer, 10), 0) << peer.output();
  EXPECT_TRUE(path_exists(bench.client_dir() + "/g")) << out;
  EXPECT_TRUE(contains(out, "Received 0 of 10 bytes - incomplete, removed\n")) << out;
  EXPECT_FALSE(path_exists(bench.client_dir() + "/f"));
}

}  // namespace
}  // namespace mirvo::testing
