// The move and delete paths in-process: the client's real code against a
// scripted server through the link's stand-in, the user played by a
// recording front end. A failure says which step went wrong, and why.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../files/fixture.h"
#include "../support/stand_in.h"
#include "client/fetch.h"
#include "config/global.h"
#include "files/outcome.h"
#include "files/tree.h"
#include "link/front_end.h"
#include "link/state.h"
#include "protocol/words.h"

namespace mirvo::testing {
namespace {

// What the recording front end was asked and told, in order.
std::vector<std::string> told;
int overwrite_answer = 0;
int stop_on_call = 0;  // stop_wanted answers 1 from this call on (0: never)
int stop_calls = 0;

const FrontEnd recording = {
    [](const char* path) {
      told.push_back("ask " + std::string(path));
      return overwrite_answer;
    },
    [](int sending, const char* path, uint32_t size) {
      told.push_back(std::string(sending ? "send " : "receive ") + path + " " + std::to_string(size));
    },
    [](uint32_t, uint32_t) {},
    [](int, uint32_t pos, uint32_t size, uint32_t) {
      told.push_back("ended " + std::to_string(pos) + " of " + std::to_string(size));
    },
    [] { told.push_back("deleted"); },
    [] { return stop_on_call > 0 && ++stop_calls >= stop_on_call ? 1 : 0; },
    [](const char* text) { told.push_back("note " + std::string(text)); },
    [](const char* message) { throw std::runtime_error(std::string("errexit: ") + message); },
    [] {},
    [] {},
};

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string data_of(size_t n) {
  std::string data(n, '\0');
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>('a' + i * 7 % 26);
  return data;
}

class MoveTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    client = 1;
    buffer_len = 1024;
    _checksum = 0;
    _case_sensitive = 1;  // a server name is deleted without asking for its listing
    told.clear();
    overwrite_answer = 0;
    stop_on_call = stop_calls = 0;
    outcome_reset();
    install_front_end(&recording);
  }
  void TearDown() override {
    install_front_end(nullptr);
    TempDirTest::TearDown();
  }
};

// The server's side of a PUT of one file: its header read, `answer` given
// (M_EXISTS first when `exists`, then the client's word read); the data
// taken when it is accepted. What arrived.
std::string serve_put(ScriptedPeer& peer, const std::string& name, bool exists, uint16_t* client_answer = nullptr) {
  peer.expect_word(M_PUT, "M_PUT");
  if (peer.string() != name) throw std::runtime_error("another name came");
  uint32_t size = peer.long_word();
  peer.long_word();  // the time stamp
  if (exists) {
    peer.send_word(M_EXISTS);
    uint16_t answer = peer.word();
    if (client_answer != nullptr) *client_answer = answer;
    if (answer != M_OK) return "";
  }
  peer.send_word(M_OK);
  return peer.file_data(size);
}

TEST_F(MoveTest, AMoveToTheServerThatArrivesRemovesTheFileHere) {
  const std::string data = data_of(3000);
  write_file("a.txt", data);
  std::string arrived;
  ScriptedPeer peer([&](ScriptedPeer& p) {
    arrived = serve_put(p, "a.txt", false);
    p.expect_word(M_ENDPUT, "M_ENDPUT");
  });
  EXPECT_EQ(do_send_files("a.txt"), 0);
  EXPECT_EQ(peer.finish(), "");
  EXPECT_EQ(arrived, data);
  EXPECT_EQ(delete_moved_here("a.txt"), 0);
  EXPECT_FALSE(exists("a.txt"));
  EXPECT_EQ(told, (std::vector<std::string>{"send a.txt 3000", "ended 3000 of 3000"}));
  EXPECT_TRUE(outcome_misses().empty());
}

TEST_F(MoveTest, AMoveFromTheServerWhoseDeleteFailsKeepsItThereAndSaysWhy) {
  const std::string data = data_of(1500);
  ScriptedPeer peer([&](ScriptedPeer& p) {
    // The GET's files: one, then the end of the sequence.
    p.send_word(M_PUT);
    p.send_string("b.txt");
    p.send_long(static_cast<uint32_t>(data.size()));
    p.send_long(946782245);
    p.expect_word(M_OK, "the client taking b.txt");
    p.send_file_data(data, 1024);
    p.send_word(M_ENDPUT);
    // The move's delete there: the folder asked, the delete refused.
    p.expect_word(M_PWD, "M_PWD");
    p.send_string("/srv");
    p.expect_word(M_DEL, "M_DEL");
    if (p.string() != "b.txt") throw std::runtime_error("another name to delete");
    p.send_word(1);
  });
  EXPECT_EQ(receive_files(), 0);
  EXPECT_EQ(contents("b.txt"), data);
  EXPECT_EQ(told, (std::vector<std::string>{"receive b.txt 1500", "ended 1500 of 1500"}));
  EXPECT_EQ(delete_moved_there("b.txt"), -1);
  EXPECT_EQ(peer.finish(), "");
  ASSERT_EQ(outcome_misses().size(), 1u);
  EXPECT_EQ(outcome_misses()[0].path, "b.txt");
  EXPECT_EQ(outcome_misses()[0].reason, "arrived, but the server could not delete it");
  EXPECT_TRUE(exists("b.txt"));  // what arrived stays here
}

TEST_F(MoveTest, ADeclinedOverwriteSendsNothingAndKeepsTheFileHere) {
  write_file("c.txt", "mine");
  uint16_t answer = 0;
  std::string arrived = "unchanged";
  ScriptedPeer peer([&](ScriptedPeer& p) {
    arrived = serve_put(p, "c.txt", true, &answer);
    p.expect_word(M_ENDPUT, "M_ENDPUT");
  });
  overwrite_answer = 0;  // skip
  EXPECT_EQ(do_send_files("c.txt"), 2);
  EXPECT_EQ(peer.finish(), "");
  EXPECT_EQ(answer, M_ERR);
  EXPECT_EQ(arrived, "");
  EXPECT_EQ(delete_moved_here("c.txt"), 0);
  EXPECT_EQ(contents("c.txt"), "mine");
  EXPECT_EQ(told, (std::vector<std::string>{"ask c.txt"}));
  EXPECT_TRUE(outcome_has_declined("c.txt"));
}

TEST_F(MoveTest, AStopInTheMiddleOfAFileEndsItThereAndKeepsItHere) {
  const std::string data = data_of(3000);
  write_file("d.txt", data);
  std::string arrived;
  ScriptedPeer peer([&](ScriptedPeer& p) {
    arrived = serve_put(p, "d.txt", false);
    p.expect_word(M_ENDPUT, "M_ENDPUT after the stop");
  });
  stop_on_call = 2;  // the user stops while the second block is due
  EXPECT_EQ(do_send_files("d.txt"), -1);
  EXPECT_EQ(peer.finish(), "");
  EXPECT_EQ(arrived, data.substr(0, 1024));
  EXPECT_TRUE(sequence_broke_off());
  EXPECT_EQ(delete_moved_here("d.txt"), 0);
  EXPECT_EQ(contents("d.txt"), data);
  EXPECT_EQ(told, (std::vector<std::string>{"send d.txt 3000", "note \n<Transfer interrupted>", "ended 1024 of 3000"}));
  EXPECT_TRUE(outcome_has_missed("d.txt"));
}

TEST_F(MoveTest, AStopInTheMiddleOfADeleteLeavesTheRest) {
  for (const char* name : {"f1", "f2", "f3"}) write_file(name, "x");
  stop_on_call = 2;  // asked before each entry: the second one stays
  EXPECT_EQ(delete_files("f*"), -1);
  int left = exists("f1") + exists("f2") + exists("f3");
  EXPECT_EQ(left, 2);
  EXPECT_EQ(told, (std::vector<std::string>{"deleted"}));
}

}  // namespace
}  // namespace mirvo::testing
