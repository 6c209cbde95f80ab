// primitives_test.cpp — words and longs cross most significant byte first,
// with exactly the signals the wire protocol fixes; the break and the fatal
// exit behave as the user sees them.
#include <gtest/gtest.h>

#include <ostream>

#include <csignal>

#include "link/errexit.h"
#include "link/primitives.h"
#include "link_pair.h"

namespace mirvo::test {
namespace {

using Writes = std::vector<std::pair<int, int>>;

// The rows of CABLES pair one wiring with the settings of both ends. WordTest runs the rows
// directly, while SignalTest picks them by index.
struct Cable {
  const char* name;
  int wiring;
  EndSettings client, server;
};

// gtest finds this by argument lookup and prints the row's name for a failed parameter instead of
// its raw bytes.
void PrintTo(const Cable& c, std::ostream* os) { *os << c.name; }

// The order matters: SIGNALS refers to these rows by position (0 fast, 1 portable, 2 LapLink), so
// a new row belongs at the end.
const Cable CABLES[] = {
    {"mirvo_fast", 1, {.client = 1, .fast = 1}, {.client = 0, .fast = 1}},
    {"mirvo", 1, {.client = 1, .fast = 0}, {.client = 0, .fast = 0}},
    {"laplink", 0, {.client = 1, .port_type = 0, .cable = 0}, {.client = 0, .port_type = 0, .cable = 0}},
};

class WordTest : public testing::TestWithParam<Cable> {};

// Each direction pairs a word or long call on one end with raw block calls on the other for the
// long. Two ends that swapped bytes the same way would therefore still fail. The server must read
// before it writes, mirroring the client's order.
TEST_P(WordTest, WordsAndLongsHighByteFirstBothWays) {
  const Cable& c = GetParam();
  // The port kind follows the settings: port_type 0 gives kind 0 (SPP), any other gives kind 1
  // (PS/2).
  CableBench bench(c.wiring, {c.client.port_type == 0 ? uint8_t{0} : uint8_t{1}, false},
                   {c.server.port_type == 0 ? uint8_t{0} : uint8_t{1}, false});
  auto [cl, sv] = run_pair(
      bench, c.client,
      [] {
        write_word(0x4853);
        write_long(0xDEADBEEF);
        // The ends are separate processes, so the verdict travels as the exit status: 1 for a
        // wrong word, 2 for a wrong long, 3 for both.
        int bad = read_word() != 0x0105;
        bad |= (read_long() != 0x00010203) << 1;
        return bad;
      },
      c.server,
      [] {
        int bad = read_word() != 0x4853;
        uint8_t bytes[4];
        read_block(bytes, 4);
        bad |= (bytes[0] != 0xDE || bytes[1] != 0xAD || bytes[2] != 0xBE || bytes[3] != 0xEF) << 1;
        write_word(0x0105);
        const uint8_t counting[4] = {0x00, 0x01, 0x02, 0x03};
        write_block(counting, 4);
        return bad;
      });
  EXPECT_EQ(cl.status, 0) << cl.output;
  EXPECT_EQ(sv.status, 0) << sv.output;
}

INSTANTIATE_TEST_SUITE_P(EveryCable, WordTest, testing::ValuesIn(CABLES),
                         [](const auto& p) { return std::string(p.param.name); });

// The expected writes are {register offset, value} pairs in order, offset 0 being the data
// register and 2 the control register.
struct Signals {
  const char* name;
  int cable_index;
  std::vector<uint8_t> block;
  Writes client_writes, server_writes;
};

void PrintTo(const Signals& c, std::ostream* os) { *os << c.name; }

// MIRVO cable: data, then the strobe edge that carries it; the pad byte after
// an even block; the end phase; the data lines back to input.
const Writes WORD_4853 = {{2, 0x04}, {0, 0x48}, {2, 0x05}, {0, 0x53}, {2, 0x04},
                          {0, 0x00}, {2, 0x05}, {2, 0x04}, {2, 0x24}};
const Writes THREE_BYTES = {{2, 0x04}, {0, 0x01}, {2, 0x05}, {0, 0x02}, {2, 0x04}, {0, 0x03}, {2, 0x05},
                            {2, 0x04}, {2, 0x24}};
// One acknowledgement per byte on the wire, so this also serves the two-byte word, which its pad
// byte brings to three.
const Writes READ_THREE = {{2, 0x24}, {2, 0x25}, {2, 0x24}, {2, 0x25}, {2, 0x24}};

// In the LapLink rows a byte takes two data writes, low nibble first, the second with 0x10 added:
// 0xA5 goes out as 0x05, then 0x1A.
const Signals SIGNALS[] = {
    {"word_fast", 0, {0x48, 0x53}, WORD_4853, READ_THREE},
    {"word", 1, {0x48, 0x53}, WORD_4853, READ_THREE},
    {"odd_block_has_no_pad", 0, {1, 2, 3}, THREE_BYTES, READ_THREE},
    // LapLink: low nibble raised, high nibble released, terminating nibble,
    // end phase; the reader acknowledges each.
    {"laplink_A5", 2, {0xA5}, {{0, 0x05}, {0, 0x1A}, {0, 0x00}, {0, 0x10}}, {{0, 0x00}, {0, 0x10}, {0, 0x00}, {0, 0x10}}},
    {"laplink_word",
     2,
     {0x48, 0x53},
     {{0, 0x08}, {0, 0x14}, {0, 0x03}, {0, 0x15}, {0, 0x00}, {0, 0x10}},
     {{0, 0x00}, {0, 0x10}, {0, 0x00}, {0, 0x10}, {0, 0x00}, {0, 0x10}}},
};

class SignalTest : public testing::TestWithParam<Signals> {};

// The traces are compared whole, so one extra, missing or reordered register write on either end
// fails the test.
TEST_P(SignalTest, ClientBlockPutsExactlyTheseSignals) {
  const Signals& c = GetParam();
  const Cable& cable = CABLES[c.cable_index];
  CableBench bench(cable.wiring, {1, false}, {1, false});
  std::string client_trace = bench.path("client.trace"), server_trace = bench.path("server.trace");
  std::vector<uint8_t> block = c.block;
  int client_pid = start_end(
      bench, 'a', cable.client, [&] { write_block(block.data(), static_cast<int32_t>(block.size())); return 0; },
      client_trace);
  int server_pid = start_end(
      bench, 'b', cable.server,
      [&] {
        std::vector<uint8_t> got(block.size());
        read_block(got.data(), static_cast<int32_t>(got.size()));
        return got == block ? 0 : 1;
      },
      server_trace);
  // Both ends must have finished before their trace files are read, or the lists could be cut
  // short.
  EXPECT_EQ(finish_end(bench, client_pid).status, 0);
  EXPECT_EQ(finish_end(bench, server_pid).status, 0);
  EXPECT_EQ(traced(client_trace), c.client_writes);
  EXPECT_EQ(traced(server_trace), c.server_writes);
}

INSTANTIATE_TEST_SUITE_P(WireProtocol, SignalTest, testing::ValuesIn(SIGNALS),
                         [](const auto& p) { return std::string(p.param.name); });

// The wait must leave the client's first strobe for read_word to take, or the word would not
// arrive whole.
TEST(WaitForClientTest, ReturnsWhenTheClientStartsItsBlock) {
  CableBench bench(1, {1, false}, {1, false});
  auto [cl, sv] = run_pair(
      bench, {.client = 1}, [] { write_word(0x0A00); return 0; }, {.client = 0},
      [] {
        wait_for_client();
        return read_word() == 0x0A00 ? 0 : 1;
      });
  EXPECT_EQ(cl.status, 0) << cl.output;
  EXPECT_EQ(sv.status, 0) << sv.output;
}

// A Ctrl-C, hang-up or termination that came while nobody asked is
// remembered; the next wait for the client ends the program, saying which.
TEST(WaitForClientTest, RememberedBreakEndsTheWaitNamingIt) {
  // Only the SIGINT message asks for Return; the end's standard input is empty, so that prompt
  // does not hold up the test.
  struct Case {
    int signal_number;
    const char* output;
  } cases[] = {
      {SIGINT, "\nWaiting for client interrupted by user.\nPress Return to exit.\n"},
      {SIGTERM, "\nWaiting for client ended by SIGTERM.\n"},
      {SIGHUP, "\nWaiting for client ended by SIGHUP.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal_number);
    CableBench bench(1, {1, false}, {1, false});
    int pid = start_end(bench, 'b', {.client = 0}, [&] {
      install_catch_ctrl_c();
      // The handlers must be in place first, or the signal's default action would kill the
      // process. No client is started, so only the remembered signal can end the wait; if it
      // returned normally, the status would be 0, not 255.
      raise(c.signal_number);
      wait_for_client();
      return 0;
    });
    EndResult end = finish_end(bench, pid);
    EXPECT_EQ(end.status, 255);
    EXPECT_EQ(end.output, c.output);
    // 0x24 is the resting value that also closes each MIRVO block above: strobe down, data lines
    // back to input.
    EXPECT_EQ(bench.end('b').control, 0x24);
  }
}

// This runs in the test process itself, so the handler must be installed before raise. Asking
// clears the remembered break, hence 0, 1, 0.
TEST(UserBreakTest, ReportsEachBreakOnce) {
  install_catch_ctrl_c();
  EXPECT_EQ(user_break(), 0);
  raise(SIGINT);
  EXPECT_EQ(user_break(), 1);
  EXPECT_EQ(user_break(), 0);
}

TEST(ErrexitTest, WithoutMessage) {
  CableBench bench(1, {1, false}, {1, false});
  // The lambda needs its explicit int because it has no return statement; errexit must not come
  // back.
  int pid = start_end(bench, 'a', {}, []() -> int { errexit(nullptr); });
  EndResult end = finish_end(bench, pid);
  EXPECT_EQ(end.status, 255);
  EXPECT_EQ(end.output, "\nAn unknown error occurred.\nPress Return to exit.\n");
}

}  // namespace
}  // namespace mirvo::test
