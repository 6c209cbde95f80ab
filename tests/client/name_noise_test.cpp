// A file's name hit by noise on the cable, with CRC on: the CRC keeps the
// data whole but not the path in the file's header. The real client runs a
// batch against a server of the real program whose end of the cable flips
// one bit of one byte of a name, as a noisy cable does; a name that did
// not arrive is told and fails the batch. Against the clean real server the
// same check finds nothing wrong with names a listing cannot show as they
// are, nor with a listing that may be cut.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../support/bench.h"
#include "../support/peer.h"
#include "base/crc32.h"
#include "link/backend.h"
#include "link/lines.h"
#include "link/vcable_regs.h"
#include "protocol/handshake.h"
#include "server/server.h"

namespace mirvo::testing {
namespace {

// The only 'Q' that crosses after the start of the session is the one in
// this name; the noise turns it into a 'U'.
const std::string NAME = "fileQ019.txt";
const std::string GARBLED = "fileU019.txt";
constexpr uint8_t HIT = 'Q';
constexpr uint8_t BIT = 0x04;

// A port whose data lines flip BIT the first time they carry HIT: read
// from the cable (`reads`) or written to it.
class NoisyEnd : public PortBackend {
 public:
  NoisyEnd(PortBackend* clean, bool reads) : clean_(clean), reads_(reads) {}
  uint8_t in(uint16_t address) override {
    uint8_t value = clean_->in(address);
    return reads_ ? hit(address, value) : value;
  }
  void out(uint16_t address, uint8_t value) override { clean_->out(address, reads_ ? value : hit(address, value)); }
  void lpt_table(uint16_t table[3]) override { clean_->lpt_table(table); }

 private:
  uint8_t hit(uint16_t address, uint8_t value) {
    if (spent_ || address != data_reg() || value != HIT) return value;
    spent_ = true;
    return value ^ BIT;
  }
  PortBackend* clean_;
  bool reads_;
  bool spent_ = false;
};

// The real server in `dir`, its cable end noisy once the session is up:
// on what it reads (a put) or on what it writes (a GET).
Process noisy_server(Bench& bench, bool reads) {
  const std::string dir = bench.server_dir();
  Process peer = fork_peer(bench.cable(), 'b', 0, bench.path("peer.out"), [dir, reads] {
    PEER_CHECK(chdir(dir.c_str()) == 0);
    init_CRC32();  // as the program's link setup does
    std::printf("listening\n");
    client_server_handshaking(0);
    wait_for_client();
    PEER_CHECK(read_word() == M_PARS);
    PEER_CHECK(receive_parameters() == 0);
    wait_for_client();
    PEER_CHECK(read_word() == M_GETINFO);
    send_string("noisy/peer");
    PortBackend* clean = port_backend;
    VirtualCable* direct = direct_cable;
    NoisyEnd noisy(clean, reads);
    port_backend = &noisy;
    direct_cable = nullptr;  // every register access through the noise
    do_server();
    port_backend = clean;
    direct_cable = direct;
    return 0;
  });
  EXPECT_TRUE(wait_until([&] { return !peer.output().empty(); }, 10));
  return peer;
}

// A batch run to its end; its status is checked, its output returned.
std::string run_batch(Bench& bench, const std::string& commands, int status) {
  write_file(bench.path("batch.txt"), commands + "quit\n");
  return bench.run_client("", status, {"-b", bench.path("batch.txt")});
}

TEST(NameNoise, APutWhoseNameArrivedOtherwiseFails) {
  struct Case {
    const char* old_copy;  // on the server before, under the right name
  } cases[] = {{nullptr}, {"an older version"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_copy ? c.old_copy : "no old copy");
    Bench bench("CRC = Yes\n");
    write_file(bench.client_dir() + "/" + NAME, "the new version, intact");
    if (c.old_copy) write_file(bench.server_dir() + "/" + NAME, c.old_copy);
    Process peer = noisy_server(bench, true);
    std::string out = run_batch(bench, "put " + NAME + "\n", 2);
    EXPECT_EQ(wait_for(peer, 30), 0) << peer.output();
    // The stand-in did damage: the data is whole, under another name.
    ASSERT_EQ(read_file(bench.server_dir() + "/" + GARBLED), "the new version, intact") << out;
    EXPECT_TRUE(contains(out, "Not received " + NAME + ": its name did not arrive intact\n")) << out;
    EXPECT_TRUE(contains(out, "NOT EVERY FILE WAS SENT")) << out;
  }
}

TEST(NameNoise, AGetWhoseNameArrivedOtherwiseTellsBothNames) {
  Bench bench("CRC = Yes\n");
  write_file(bench.server_dir() + "/" + NAME, "intact data");
  Process peer = noisy_server(bench, false);
  std::string out = run_batch(bench, "GET *\n", 2);
  EXPECT_EQ(wait_for(peer, 30), 0) << peer.output();
  ASSERT_EQ(read_file(bench.client_dir() + "/" + GARBLED), "intact data") << out;
  EXPECT_TRUE(contains(out, "Not received " + NAME + ": its name did not arrive intact\n")) << out;
  EXPECT_TRUE(contains(out, "Received " + GARBLED + ": a name the server does not list")) << out;
  EXPECT_TRUE(contains(out, "NOT EVERY FILE WAS RECEIVED")) << out;
}

// No noise: files in a folder and an older file of another size replaced
// check out both ways; on a put also names a listing line cannot show as
// they are (ending in blanks, longer than 99 characters) and a listing cut
// at DirectoryLines, where the names beyond it are asked for one by one.
TEST(NameNoise, CleanTransfersPassTheCheck) {
  const std::vector<std::string> plain = {"a", "b", "c", "d"};
  std::vector<std::string> awkward = plain;
  awkward.insert(awkward.end(), {"trail   ", std::string(120, 'l')});
  struct Case {
    const char* command;
    const std::vector<std::string>& names;
    const char* settings;
  } cases[] = {
      {"put *\n", awkward, "DirectoryLines = 3\n"},
      {"put *\n", plain, ""},
      {"GET *\n", plain, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + c.settings);
    Bench bench(std::string("CRC = Yes\nProcessSubDir = Yes\nOverwritting = Yes\n") + c.settings);
    const bool put = c.command[0] == 'p';
    const std::string from = put ? bench.client_dir() : bench.server_dir();
    const std::string to = put ? bench.server_dir() : bench.client_dir();
    for (const std::string& name : c.names) write_file(from + "/" + name, "content of " + name);
    mkdir((from + "/sub").c_str(), 0755);
    write_file(from + "/sub/inner", "inner");
    write_file(to + "/a", "an older, longer version of a");
    bench.start_server();
    std::string out = run_batch(bench, c.command, 0);
    EXPECT_FALSE(contains(out, "Not received")) << out;
    for (const std::string& name : c.names) EXPECT_EQ(read_file(to + "/" + name), "content of " + name);
    EXPECT_EQ(read_file(to + "/sub/inner"), "inner");
  }
}

}  // namespace
}  // namespace mirvo::testing
