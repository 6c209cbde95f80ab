// Counted strings and the parameter record between two scripted peers over
// a virtual cable: what crosses the wire, and what a receiver refuses.
#include "protocol/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../support/peer.h"
#include "link/buffers.h"
#include "protocol/words.h"

namespace mirvo::testing {
namespace {

// Each test gives run() two scripts, one per end of a cable in a scratch directory, and judges
// them by exit code and captured output. Where one end is under test alone, the other script
// speaks raw words, so a fault shared by sender and receiver cannot hide. A string goes as a count
// that includes its final zero; the receiver echoes the count, and the text follows only if the
// echo matches. A parameter record has no such echo, so a receiver must read even a refused one to
// its end.
class StringsTest : public ::testing::Test {
 protected:
  // Runs the client script and the server script against each other and
  // returns their exit codes.
  std::pair<int, int> run(const std::function<int()>& client_script,
                          const std::function<int()>& server_script) {
    // Both ends are started before either is waited for, because each script blocks on words from
    // the other.
    server_ = fork_peer(dir_ / "cable", 'b', 0, dir_ / "server.out", server_script);
    client_ = fork_peer(dir_ / "cable", 'a', 1, dir_ / "client.out", client_script);
    int c = wait_for(client_, 30), s = wait_for(server_, 30);
    return {c, s};
  }
  std::string outputs() { return "client:\n" + client_.output() + "server:\n" + server_.output(); }

  // Declared first and so destroyed last: the directory with the cable and output files outlives
  // both Process members.
  ScratchDir dir_;
  Process client_, server_;
};

TEST_F(StringsTest, TextsUpToTheLongestCrossWhole) {
  // The count adds one for the zero, so 65534 characters announce 65535, the largest value a
  // 16-bit word holds.
  for (size_t length : {size_t{0}, size_t{1}, size_t{259}, size_t{65534}}) {
    std::string text(length, 'x');
    // The repeating alphabet lets the comparison catch lost or shifted bytes, which a run of one
    // letter would hide.
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
    auto [c, s] = run([&] { send_string(text.c_str()); return 0; },
                      [&] {
                        // There is room for the text and its zero and nothing more, so an exact
                        // fit must be accepted.
                        std::vector<char> buffer(length + 1, '#');
                        PEER_CHECK(receive_string(buffer.data(), buffer.size()) == 0);
                        PEER_CHECK(text == buffer.data());
                        return 0;
                      });
    EXPECT_EQ(c, 0) << length << outputs();
    EXPECT_EQ(s, 0) << length << outputs();
  }
}

TEST_F(StringsTest, EmptyTextIsLengthOneEchoAndOneZeroByte) {
  auto [c, s] = run([] { send_string(""); return 0; },
                    [] {
                      PEER_CHECK(read_word() == 1);
                      write_word(1);
                      // Starts nonzero so that the check passes only if a zero byte really
                      // arrived.
                      uint8_t zero = 0xAA;
                      read_block(&zero, 1);
                      PEER_CHECK(zero == 0);
                      return 0;
                    });
  EXPECT_EQ(c, 0) << outputs();
  EXPECT_EQ(s, 0) << outputs();
}

TEST_F(StringsTest, TextTooLongForTheWordStopsTheSender) {
  std::string text(65535, 'y');
  auto [c, s] = run([&] { send_string(text.c_str()); return 0; },
                    [] {
                      // 65536 arrives as 0; the echo 0 still differs from the full length,
                      // and no text comes.
                      std::vector<char> buffer(70000, '#');
                      // 70000 bytes would hold the whole text, so the refusal comes from the count
                      // of 0 and not from lack of room.
                      PEER_CHECK(receive_string(buffer.data(), buffer.size()) == -1);
                      PEER_CHECK(buffer[0] == '#');
                      return 0;
                    });
  // The script itself returns 0, so 255 shows that send_string ended the process instead of
  // returning.
  EXPECT_EQ(c, 255) << outputs();
  EXPECT_NE(client_.output().find("\nString not sent - sorry\nPress Return to exit.\n"),
            std::string::npos)
      << outputs();
  EXPECT_EQ(s, 0) << outputs();
}

TEST_F(StringsTest, TextTooLongForTheBufferIsRefusedUntouched) {
  auto [c, s] = run([] { send_string("twenty characters..."); return 0; },
                    [] {
                      char buffer[16];
                      std::memset(buffer, '#', sizeof buffer);
                      // The text needs 21 bytes and the stated room is 10; the six spare bytes of
                      // the array would reveal a write past that room.
                      PEER_CHECK(receive_string(buffer, 10) == -1);
                      for (char b : buffer) PEER_CHECK(b == '#');
                      return 0;
                    });
  EXPECT_EQ(c, 255) << outputs();
  EXPECT_NE(client_.output().find("String not sent - sorry"), std::string::npos) << outputs();
  EXPECT_EQ(s, 0) << outputs();
}

TEST_F(StringsTest, ParameterRecordOnTheWire) {
  auto [c, s] = run(
      [] {
        _case_sensitive = 1;
        _default_overwrite = 0;
        _send_subdir = 0;
        _keep_timestamp = 0;
        _checksum = 1;
        buffer_len = 8192;
        dirbuf_lines = 10;
        // A char with its top bit set is sign-extended where char is signed, so 0xE9 crosses as
        // 0xFFE9, while 'n' crosses as 0x006E.
        _sort_jak = static_cast<char>(0xE9);
        send_parameters();
        _sort_jak = 'n';
        send_parameters();
        return 0;
      },
      [] {
        for (uint16_t sort : {0xFFE9, 0x006E}) {
          PEER_CHECK(read_word() == M_PARS);
          // Two of the five switches are on, giving bits 0x01 and 0x10.
          PEER_CHECK(read_word() == 0x0011);
          PEER_CHECK(read_long() == 8192);
          PEER_CHECK(read_word() == 10);
          PEER_CHECK(read_word() == sort);
        }
        return 0;
      });
  EXPECT_EQ(c, 0) << outputs();
  EXPECT_EQ(s, 0) << outputs();
}

TEST_F(StringsTest, ReceiverAdoptsSoundRecordsAndRefusesAbsurdOnes) {
  struct Record {
    uint16_t flags;
    uint32_t block;
    uint16_t lines;
    uint16_t sort;
  };
  // Static, so that the lambda below can use the array without capturing it.
  static const Record records[] = {
      {0x001F, 8192, 10, 0x0044},        // adopted
      {0x0000, 0, 10, 0x004E},           // no block length
      {0x0000, 0xFFFFFFFF, 10, 0x004E},  // 4 GB blocks
      {0x0000, 51200, 0, 0x004E},        // no listing lines
      {0x0000, 51200, 0xFFFF, 0x004E},   // negative as DirectoryLines
      {0xFFE0, 51200, 32767, 0xFF73},    // adopted: unknown bits ignored, sort keeps the low byte
  };
  auto [c, s] = run(
      [] {
        // No M_PARS goes first, since receive_parameters() starts at the flags.
        for (const Record& r : records) {
          write_word(r.flags);
          write_long(r.block);
          write_word(r.lines);
          write_word(r.sort);
        }
        return 0;
      },
      [] {
        PEER_CHECK(receive_parameters() == 0);
        PEER_CHECK(_case_sensitive && _default_overwrite && _send_subdir && _keep_timestamp && _checksum);
        PEER_CHECK(buffer_len == 8192 && dirbuf_lines == 10 && _sort_jak == 'D');
        PEER_CHECK(block_buffer != nullptr && dir_buffer != nullptr);
        // Each refusal must consume its whole record, or the next read would start in the middle
        // of one. The flags sent are 0, so _checksum still being set shows that nothing was partly
        // adopted.
        for (int i = 0; i < 4; ++i) {
          PEER_CHECK(receive_parameters() == -1);
          PEER_CHECK(buffer_len == 8192 && dirbuf_lines == 10 && _sort_jak == 'D' && _checksum);
        }
        // 0xFFE0 has its low five bits clear, so every switch goes off; 0xFF73 keeps 0x73, which
        // is 's'.
        PEER_CHECK(receive_parameters() == 0);
        PEER_CHECK(!_case_sensitive && !_default_overwrite && !_send_subdir && !_keep_timestamp && !_checksum);
        PEER_CHECK(buffer_len == 51200 && dirbuf_lines == 32767 && _sort_jak == 's');
        return 0;
      });
  EXPECT_EQ(c, 0) << outputs();
  EXPECT_EQ(s, 0) << outputs();
  EXPECT_NE(server_.output().find("Parameter record refused (block length 4294967295, directory lines 10)."),
            std::string::npos)
      << outputs();
}

}  // namespace
}  // namespace mirvo::testing
