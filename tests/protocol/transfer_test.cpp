// The block exchange of one file between two real ends of a virtual cable:
// byte-identical arrival, CRC resends and giving up, a full disk, breaks on
// either side, lengths out of bounds and files that change size.
#include "protocol/transfer.h"

#include <gtest/gtest.h>

#include <string>

#include "link/primitives.h"
#include "../support/turns.h"
#include "base/crc32.h"
#include "link/buffers.h"
#include "link_ends.h"
#include "protocol/progress.h"
#include "protocol/words.h"

namespace mirvo::testing {
namespace {

constexpr uint16_t SENTINEL = 0x5A5A;  // written after a file: both sides must still be in step

// Sends `size` bytes of the file at `path`; prints the result; when `then`
// holds, writes the sentinel word afterwards.
int send_path(const std::string& path, uint32_t size, bool then = true) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 90;
  open_sendinfo("in", size);
  int result = send_file(f, size);
  std::fclose(f);
  std::printf("[send %d]", result);
  if (then) write_word(SENTINEL);
  return 0;
}

// Receives `size` bytes into `path`; prints the missing count; when `then`
// holds, reads the sentinel word (exit 91 when it is not there).
int receive_path(const std::string& path, uint32_t size, bool then = true) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 90;
  open_recvinfo("out", size);
  uint32_t missing = receive_file(f, size);
  std::fclose(f);
  std::printf("[missing %u]", missing);
  if (then && read_word() != SENTINEL) return 91;
  return 0;
}

struct Case {
  uint32_t size;
  int crc;
  int sender;  // the side that sends: 1 client, 0 server
};

TEST(Transfer, FilesArriveByteIdentical) {
  Turn turn;
  const Case cases[] = {
      {1, 0, 1},     {1, 1, 0},     {51199, 0, 0}, {51199, 1, 1},     {51200, 0, 1},
      {51200, 1, 0}, {51201, 0, 0}, {51201, 1, 1}, {600001, 0, 1}, {600001, 1, 0},
  };
  for (const Case& c : cases) {
    LinkEnds ends;
    std::string data = random_bytes(c.size, c.size + c.crc);
    write_file(ends.path("in"), data);
    auto sender = [&] {
      _checksum = c.crc;
      return send_path(ends.path("in"), c.size);
    };
    auto receiver = [&] {
      _checksum = c.crc;
      return receive_path(ends.path("out"), c.size);
    };
    ends.start(c.sender, sender);
    ends.start(!c.sender, receiver);
    auto [cli, srv] = ends.finish();
    const EndResult& s = c.sender ? cli : srv;
    const EndResult& r = c.sender ? srv : cli;
    EXPECT_EQ(s.status, 0) << s.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(s.output.find("[send 0]"), std::string::npos) << s.output;
    EXPECT_NE(r.output.find("[missing 0]"), std::string::npos) << r.output;
    EXPECT_TRUE(read_file(ends.path("out")) == data) << c.size << " crc " << c.crc;
  }
}

// A peer sender that damages the data of block `block` (0-based) on its
// first `bad` sendings, keeping the good CRC, and otherwise sends as a
// well-behaved sender does. Returns the answer to the last sending of that
// block, or the last answer.
uint16_t damaging_send(const std::string& data, uint32_t block, int bad) {
  uint32_t len = static_cast<uint32_t>(buffer_len);
  uint16_t answer = M_OK;
  for (uint32_t at = 0, b = 0; at < data.size(); at += len, ++b) {
    uint32_t n = std::min<uint32_t>(len, static_cast<uint32_t>(data.size()) - at);
    write_long(n);
    if (read_long() != n) return 0;
    std::string bytes = data.substr(at, n);
    uint32_t crc = compute_CRC32(bytes.data(), n);
    for (int sending = 0;; ++sending) {
      std::string sent = bytes;
      if (b == block && sending < bad) sent[sending % n] ^= 0x40;
      write_block(reinterpret_cast<const uint8_t*>(sent.data()), static_cast<int32_t>(n));
      write_long(crc);
      answer = read_word();
      if (answer != M_CRCERR || sending == CRC_RESENDS) break;
    }
    if (answer != M_OK) return answer;
  }
  return answer;
}

// A peer receiver that answers M_CRCERR to the first `bad` sendings of
// block `block` and M_OK otherwise. Returns the number of sendings of that
// block it saw.
int damaging_receive(uint32_t size, uint32_t block, int bad) {
  int seen = 0;
  for (uint32_t remaining = size, b = 0; remaining > 0; ++b) {
    uint32_t n = read_long();
    write_long(n);
    for (int sending = 0;; ++sending) {
      read_block(block_buffer, static_cast<int32_t>(n));
      read_long();
      if (b == block) ++seen;
      bool damaged = b == block && sending < bad;
      write_word(damaged ? M_CRCERR : M_OK);
      if (!damaged) break;
      if (sending == CRC_RESENDS) return seen;
    }
    remaining -= n;
  }
  return seen;
}

TEST(Transfer, ThreeBadSendingsAreRepairedAndFourGiveUpTheFile) {
  Turn turn;
  const uint32_t size = 3 * 51200 + 77;
  for (int bad : {3, 4}) {
    for (int real_sender : {1, 0}) {
      LinkEnds ends;
      std::string first = random_bytes(size, 7), second = random_bytes(size, 8);
      write_file(ends.path("first"), first);
      write_file(ends.path("second"), second);
      // The real side is the client, so its messages show; the next file
      // always goes between two real ends.
      if (real_sender) {
        ends.start(1, [&] {
          _checksum = 1;
          send_path(ends.path("first"), size, false);
          return send_path(ends.path("second"), size);
        });
        ends.start(0, [&] {
          _checksum = 1;
          std::printf("[seen %d]", damaging_receive(size, 1, bad));
          return receive_path(ends.path("out"), size);
        });
      } else {
        ends.start(1, [&] {
          _checksum = 1;
          receive_path(ends.path("partial"), size, false);
          return receive_path(ends.path("out"), size);
        });
        ends.start(0, [&] {
          _checksum = 1;
          std::printf("[answer %x]", damaging_send(first, 1, bad));
          return send_path(ends.path("second"), size);
        });
      }
      auto [cli, srv] = ends.finish();
      ASSERT_EQ(cli.status, 0) << cli.output;
      ASSERT_EQ(srv.status, 0) << srv.output;
      if (real_sender) {
        EXPECT_NE(cli.output.find(bad == 3 ? "[send 0]" : "[send -2]"), std::string::npos) << cli.output;
        // Three repeats at most: four sendings of the block either way.
        EXPECT_NE(srv.output.find("[seen 4]"), std::string::npos) << srv.output;
      } else {
        // Four bad sendings: the first block arrived, the rest is missing.
        std::string expected = bad == 3 ? "[missing 0]" : "[missing " + std::to_string(size - 51200) + "]";
        EXPECT_EQ(cli.output.find(expected), cli.output.find("[missing")) << cli.output;
        EXPECT_NE(srv.output.find(bad == 3 ? "[answer 105]" : "[answer f10]"), std::string::npos) << srv.output;
        EXPECT_TRUE(read_file(ends.path("partial")) == (bad == 3 ? first : first.substr(0, 51200)));
      }
      // Four bad sendings: the side that shows it (the client) never calls the file OK.
      std::string shown = std::string(real_sender ? "Sent" : "Received") + " 51200 of " + std::to_string(size) +
                          " bytes - incomplete" + (real_sender ? "" : ", removed") + "\n";
      EXPECT_EQ(contains(cli.output, shown), bad == 4) << cli.output;
      EXPECT_TRUE(read_file(ends.path("out")) == second) << "bad " << bad << " real sender " << real_sender;
    }
  }
}

TEST(Transfer, FullDiskStopsTheFileAndBothSidesGoOn) {
  // /dev/full takes nothing: every write fails with ENOSPC.
  const uint32_t size = 2 * 51200 + 5;
  for (int receiving_client : {1, 0}) {
    LinkEnds ends;
    std::string data = random_bytes(size, 3);
    write_file(ends.path("in"), data);
    ends.start(!receiving_client, [&] {
      send_path(ends.path("in"), size, false);
      return send_path(ends.path("in"), size);
    });
    ends.start(receiving_client, [&] {
      FILE* full = std::fopen("/dev/full", "wb");
      if (!full) return 92;
      std::printf("[missing %u]", receive_file(full, size));
      std::fclose(full);
      return receive_path(ends.path("out"), size);
    });
    auto [cli, srv] = ends.finish();
    ASSERT_EQ(cli.status, 0) << cli.output;
    ASSERT_EQ(srv.status, 0) << srv.output;
    const std::string& sender = receiving_client ? srv.output : cli.output;
    const std::string& receiver = receiving_client ? cli.output : srv.output;
    EXPECT_NE(sender.find("[send -3]"), std::string::npos) << sender;
    EXPECT_NE(receiver.find("[missing " + std::to_string(size)), std::string::npos) << receiver;
    // Only the client speaks of it.
    EXPECT_EQ(cli.output.find(receiving_client ? "Error writing the file - disk full?\n"
                                               : "\n<Destination disk is full>") != std::string::npos,
              true)
        << cli.output;
    EXPECT_EQ(srv.output.find("disk"), std::string::npos) << srv.output;
    EXPECT_TRUE(read_file(ends.path("out")) == data);
  }
}

TEST(Transfer, BreakOnTheSenderSendsAZeroLength) {
  const uint32_t size = 51200 + 9;
  LinkEnds ends;
  write_file(ends.path("in"), random_bytes(size, 4));
  ends.start(1, [&] {
    INT_flag = 1;
    return send_path(ends.path("in"), size);
  });
  ends.start(0, [&] { return receive_path(ends.path("out"), size); });
  auto [cli, srv] = ends.finish();
  ASSERT_EQ(cli.status, 0) << cli.output;
  ASSERT_EQ(srv.status, 0) << srv.output;
  EXPECT_NE(cli.output.find("Sending in (2 blocks) \n<Transfer interrupted>\nSent 0 of 51209 bytes - incomplete\n"),
            std::string::npos)
      << cli.output;
  EXPECT_NE(cli.output.find("[send -1]"), std::string::npos) << cli.output;
  EXPECT_NE(srv.output.find("[missing " + std::to_string(size) + "]"), std::string::npos) << srv.output;
}

TEST(Transfer, BreakOnTheReceiverKeepsTheBlockAndAnswersBreak) {
  const uint32_t size = 2 * 51200 + 9;
  LinkEnds ends;
  std::string data = random_bytes(size, 5);
  write_file(ends.path("in"), data);
  ends.start(1, [&] { return send_path(ends.path("in"), size); });
  ends.start(0, [&] {
    INT_flag = 1;
    return receive_path(ends.path("out"), size);
  });
  auto [cli, srv] = ends.finish();
  ASSERT_EQ(cli.status, 0) << cli.output;
  ASSERT_EQ(srv.status, 0) << srv.output;
  EXPECT_NE(cli.output.find("Sending in (3 blocks) \n<Transfer interrupted>\nSent 0 of 102409 bytes - incomplete\n"),
            std::string::npos)
      << cli.output;
  EXPECT_NE(cli.output.find("[send -3]"), std::string::npos) << cli.output;
  // The block stays in the file, but unacknowledged it counts as missing.
  EXPECT_NE(srv.output.find("[missing " + std::to_string(size) + "]"), std::string::npos) << srv.output;
  EXPECT_EQ(srv.output.find("interrupted"), std::string::npos) << srv.output;
  EXPECT_TRUE(read_file(ends.path("out")) == data.substr(0, 51200));
}

TEST(Transfer, ALengthBeyondTheBlockOrTheFileIsRefusedWithoutReadingIt) {
  struct Length {
    uint32_t size;     // announced in the header
    uint32_t offered;  // the block length the peer announces
    uint32_t echo;     // what comes back instead
  } lengths[] = {
      {100000, 51201, 51200},  // longer than a block
      {10, 51200, 10},         // longer than the file
      {10, 11, 10},
  };
  for (const Length& l : lengths) {
    LinkEnds ends;
    ends.start(1, [&] {
      write_long(l.offered);
      std::printf("[echo %u]", read_long());
      write_word(SENTINEL);  // the receiver reads no block, so this comes next
      return 0;
    });
    ends.start(0, [&] { return receive_path(ends.path("out"), l.size); });
    auto [cli, srv] = ends.finish();
    ASSERT_EQ(srv.status, 0) << srv.output;
    EXPECT_NE(cli.output.find("[echo " + std::to_string(l.echo) + "]"), std::string::npos) << cli.output;
    EXPECT_NE(srv.output.find("[missing " + std::to_string(l.size) + "]"), std::string::npos) << srv.output;
    EXPECT_EQ(read_file(ends.path("out")), "");
  }
}

TEST(Transfer, ASenderWithLongerBlocksStopsAndTheReceiverEndsCleanly) {
  const uint32_t size = 60000;
  LinkEnds ends;
  write_file(ends.path("in"), random_bytes(size, 6));
  ends.start(1, [&] { return send_path(ends.path("in"), size); });
  ends.start(0, [&] {
    buffer_len = 8192;
    allocate_buffers();
    return receive_path(ends.path("out"), size, false);
  });
  auto [cli, srv] = ends.finish();
  EXPECT_EQ(cli.status, 255);
  EXPECT_NE(cli.output.find("A communication error in send_file() - sorry"), std::string::npos) << cli.output;
  EXPECT_EQ(srv.status, 0) << srv.output;
  EXPECT_NE(srv.output.find("[missing 60000]"), std::string::npos) << srv.output;
}

TEST(Transfer, FilesThatChangedSizeCrossAsAnnounced) {
  const std::string data = random_bytes(51200 + 300, 9);
  struct Change {
    uint32_t announced;
    const char* send_result;
    uint32_t missing;
  } changes[] = {
      {51200 + 100, "[send 0]", 0},      // grew: nothing past the announced size
      {51200, "[send 0]", 0},            // grew by a partial block exactly at a block's end
      {51200 + 1000, "[send -1]", 700},  // shrank: ended early with a zero length
  };
  for (const Change& c : changes) {
    LinkEnds ends;
    write_file(ends.path("in"), data);
    ends.start(1, [&] { return send_path(ends.path("in"), c.announced); });
    ends.start(0, [&] { return receive_path(ends.path("out"), c.announced); });
    auto [cli, srv] = ends.finish();
    ASSERT_EQ(cli.status, 0) << cli.output;
    ASSERT_EQ(srv.status, 0) << srv.output;
    EXPECT_NE(cli.output.find(c.send_result), std::string::npos) << cli.output;
    EXPECT_NE(srv.output.find("[missing " + std::to_string(c.missing) + "]"), std::string::npos) << srv.output;
    EXPECT_TRUE(read_file(ends.path("out")) == data.substr(0, std::min<size_t>(c.announced, data.size())));
  }
}

TEST(Transfer, AReadErrorEndsTheFileEarly) {
  LinkEnds ends;
  mkdir(ends.path("folder").c_str(), 0755);  // opens, but every read fails
  ends.start(1, [&] { return send_path(ends.path("folder"), 1000); });
  ends.start(0, [&] { return receive_path(ends.path("out"), 1000); });
  auto [cli, srv] = ends.finish();
  ASSERT_EQ(cli.status, 0) << cli.output;
  ASSERT_EQ(srv.status, 0) << srv.output;
  EXPECT_NE(cli.output.find("Error reading the file.\n"), std::string::npos) << cli.output;
  EXPECT_NE(cli.output.find("[send -1]"), std::string::npos) << cli.output;
  EXPECT_NE(srv.output.find("[missing 1000]"), std::string::npos) << srv.output;
}

}  // namespace
}  // namespace mirvo::testing
