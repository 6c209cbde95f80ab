// doorbell_test.cpp — our end against two foreign ends written here from the
// cable file's rules alone: one that only stores registers (a program built
// without the doorbell) and one that rings after every store and sleeps on
// our ring. Blocks cross both ways, with our end as client and as server,
// and the ringing end counts any sleep our end failed to cut short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "link/primitives.h"
#include "link/setup.h"
#include "link/vcable.h"
#include "link_pair.h"

namespace mirvo::test {
namespace {

constexpr int32_t BLOCK = 1001;
// The foreign end stalls before every STALL_EVERY-th store for STALL_MS, so
// that our end finds it silent and sleeps.
constexpr int STALL_EVERY = 16;
constexpr int STALL_MS = 5;
// The ringing end sleeps this long when not woken: far longer than a real
// peer may, so that a ring our end failed to give shows as a sleep that ran out.
constexpr long LONG_SLEEP_S = 5;
constexpr double GIVE_UP_S = 60;  // a safety net for a lost peer

struct Case {
  const char* name;
  bool rings;      // the foreign end rings and sleeps on our ring
  int our_client;  // our end's role
  int fast;        // our end's routines
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case CASES[] = {
    {"silent_peer_our_client_fast", false, 1, 1}, {"silent_peer_our_server_fast", false, 0, 1},
    {"silent_peer_our_client", false, 1, 0},      {"silent_peer_our_server", false, 0, 0},
    {"ringing_peer_our_client_fast", true, 1, 1}, {"ringing_peer_our_server_fast", true, 0, 1},
    {"ringing_peer_our_client", true, 1, 0},      {"ringing_peer_our_server", true, 0, 0},
};

uint32_t* cell32(uint8_t* block, size_t field) { return reinterpret_cast<uint32_t*>(block + field); }

// A foreign end of the MIRVO cable (PS/2 port, no adapter) running the
// portable block protocol.
class ForeignEnd {
 public:
  // With `holds`, the end is held as the cable file asks (its lock and its
  // holder field); without, it only maps the file.
  ForeignEnd(const std::string& cable, char end, bool rings, bool holds = false) : end_(end), rings_(rings) {
    fd_ = open(cable.c_str(), O_RDWR);
    map_ = static_cast<uint8_t*>(mmap(nullptr, CABLE_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0));
    own_ = map_ + cable_end_offset(end);
    other_ = map_ + cable_end_offset(end == 'a' ? 'b' : 'a');
    if (holds) {
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = static_cast<off_t>(cable_end_offset(end));
      fl.l_len = 64;
      EXPECT_EQ(fcntl(fd_, F_OFD_SETLK, &fl), 0);
      __atomic_store_n(cell32(own_, END_HOLDER), static_cast<uint32_t>(getpid()), __ATOMIC_SEQ_CST);
    } else {
      close(fd_);
      fd_ = -1;
    }
  }
  ~ForeignEnd() {
    munmap(map_, CABLE_SIZE);
    if (fd_ >= 0) close(fd_);
  }

  // Raises the client's strobe, as a client does to call a waiting server.
  void call() { control(0x05); }

  int missed_rings = 0;  // sleeps that ran out while our end had written
  int rang_for_us = 0;   // stores after which our end was found asleep
  bool lost = false;     // a wait ran past the safety net

  // Sends `b`. Our server answers a raised strobe by raising its own, our
  // client by dropping its; only the client's sender waits for the last edge.
  bool send(const std::vector<uint8_t>& b, bool as_client) {
    const int after_raised = as_client ? 1 : 0;
    if (!as_client && !wait(1)) return false;  // our client is ready
    size_t i = 0;
    const size_t wire = b.size() | 1;
    control(0x04);  // data lines out
    for (;;) {
      data(i < b.size() ? b[i] : 0);
      ++i;
      control(0x05);
      if (!wait(after_raised)) return false;
      if (i == wire) {
        if (as_client) {
          control(0x04);
          if (!wait(0)) return false;
        }
        control(0x24);
        return true;
      }
      data(i < b.size() ? b[i] : 0);
      ++i;
      control(0x04);
      if (!wait(1 - after_raised)) return false;
    }
  }

  bool server_read(std::vector<uint8_t>& b) {
    got_ = 0;
    const size_t wire = b.size() | 1;
    control(0x24);  // data lines in
    for (;;) {
      if (!wait(1)) return false;
      take(b);
      control(0x25);
      if (got_ == wire) {
        if (!wait(0)) return false;
        control(0x24);
        return true;
      }
      if (!wait(0)) return false;
      take(b);
      control(0x24);
    }
  }

  bool client_read(std::vector<uint8_t>& b) {
    got_ = 0;
    const size_t wire = b.size() | 1;
    control(0x24);
    for (;;) {
      control(0x25);
      if (!wait(1)) return false;
      take(b);
      control(0x24);
      if (!wait(0)) return false;
      if (got_ == wire) return true;
      take(b);
    }
  }

 private:
  // The byte on the lines into b; the pad byte past its end is dropped.
  void take(std::vector<uint8_t>& b) {
    const uint8_t v = cable_in(map_, end_, TEST_BASE);
    if (got_ < b.size()) b[got_] = v;
    ++got_;
  }

  int peer_strobe() { return (cable_in(map_, end_, TEST_BASE + 1) & 0x80) ? 1 : 0; }

  void data(uint8_t v) { store(0, v); }
  void control(uint8_t v) { store(2, v); }

  // One register store; every STALL_EVERY-th comes late. The ringing end then
  // rings as the cable file says, unconditionally.
  void store(uint16_t reg, uint8_t v) {
    if (++stores_ % STALL_EVERY == 0) std::this_thread::sleep_for(std::chrono::milliseconds(STALL_MS));
    cable_out(map_, end_, static_cast<uint16_t>(TEST_BASE + reg), v);
    if (!rings_) return;
    __atomic_fetch_add(cell32(own_, END_RING), 1, __ATOMIC_SEQ_CST);
    if (__atomic_load_n(cell32(other_, END_NAPPING), __ATOMIC_SEQ_CST) != 0) {
      ++rang_for_us;
      syscall(SYS_futex, cell32(own_, END_RING), FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
    }
  }

  // Waits for our end's strobe. The silent end polls, yielding; the ringing
  // one sleeps on our ring at the first miss.
  bool wait(int level) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(GIVE_UP_S);
    while (peer_strobe() != level) {
      if (std::chrono::steady_clock::now() > give_up) {
        lost = true;
        return false;
      }
      if (!rings_) {
        sched_yield();
        continue;
      }
      uint32_t* napping = cell32(own_, END_NAPPING);
      const uint32_t seen = __atomic_load_n(cell32(other_, END_RING), __ATOMIC_SEQ_CST);
      __atomic_store_n(napping, 1, __ATOMIC_SEQ_CST);
      if (peer_strobe() != level) {
        const timespec sleep{LONG_SLEEP_S, 0};
        if (syscall(SYS_futex, cell32(other_, END_RING), FUTEX_WAIT, seen, &sleep, nullptr, 0) != 0 &&
            errno == ETIMEDOUT && peer_strobe() == level) {
          ++missed_rings;
        }
      }
      __atomic_store_n(napping, 0, __ATOMIC_SEQ_CST);
    }
    return true;
  }

  char end_;
  bool rings_;
  int fd_;
  uint8_t* map_;
  uint8_t* own_;
  uint8_t* other_;
  long stores_ = 0;
  size_t got_ = 0;
};

class DoorbellTest : public testing::TestWithParam<Case> {};

// Our end sends one block and receives one; the foreign end, in the other
// role, does the reverse. Both check what they got.
TEST_P(DoorbellTest, BlocksCrossBothWays) {
  const Case& c = GetParam();
  CableBench bench(1, {1, false}, {1, false});
  const char ours = c.our_client ? 'a' : 'b', theirs = c.our_client ? 'b' : 'a';
  const std::vector<uint8_t> to_foreign = pattern(BLOCK, 1), to_ours = pattern(BLOCK, 2);
  EndSettings settings{.client = c.our_client, .fast = c.fast};
  const int pid = start_end(bench, ours, settings, [&] {
    inicializace();
    std::vector<uint8_t> got(BLOCK);
    if (c.our_client) {
      write_block(to_foreign.data(), BLOCK);
      read_block(got.data(), BLOCK);
    } else {
      read_block(got.data(), BLOCK);
      write_block(to_foreign.data(), BLOCK);
    }
    return got == to_ours ? 0 : 1;
  });
  ForeignEnd foreign(bench.cable(), theirs, c.rings);
  std::vector<uint8_t> got(BLOCK);
  bool ok;
  if (c.our_client) {
    ok = foreign.server_read(got) && foreign.send(to_ours, false);
  } else {
    ok = foreign.send(to_ours, true) && foreign.client_read(got);
  }
  EndResult result = finish_end(bench, pid);
  EXPECT_TRUE(ok) << (foreign.lost ? "our end went silent" : "");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(got, to_foreign);
  EXPECT_EQ(foreign.missed_rings, 0);
  if (c.rings) {
    EXPECT_GT(foreign.rang_for_us, 0) << "our end never slept on the doorbell";
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, DoorbellTest, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Whether process `pid` holds an inotify descriptor and sits in a poll: a
// server sleeping on the cable's opens, nobody holding the other end.
bool sleeping_on_opens(int pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  bool watching = false;
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator(proc + "/fd", ec)) {
    std::error_code link_ec;
    if (std::filesystem::read_symlink(fd.path(), link_ec).string() == "anon_inode:inotify") watching = true;
  }
  if (!watching) return false;
  // Where the system call cannot be read (no right to trace), the watch
  // alone has to do: it is made at the first look.
  std::ifstream in(proc + "/syscall");
  long call = -1;
  if (!(in >> call)) return true;
#ifdef SYS_poll
  if (call == SYS_poll) return true;
#endif
  return call == SYS_ppoll;
}

// Waits, with a generous bound, until the server `pid` sleeps alone.
bool asleep_alone(int pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!sleeping_on_opens(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A server that waits long with nobody holding the other end sleeps until
// a program opens the cable. A client that opens the file later and holds
// its end must reach it, and so must one that mapped the file from the
// start without ever holding its end (so no open comes to wake the server).
TEST(LateClient, ReachesAServerThatWaitedAlone) {
  struct {
    const char* name;
    bool holds;
  } cases[] = {{"opens late, holds its end", true}, {"opened early, never holds its end", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CableBench bench(1, {1, false}, {1, false});
    EndSettings settings{.client = 0};
    const int pid = start_end(bench, 'b', settings, [] {
      inicializace();
      alarm(120);  // a safety net: a server that never sees the client dies
      wait_for_client();
      return 0;
    });
    std::unique_ptr<ForeignEnd> client;
    if (!c.holds) client = std::make_unique<ForeignEnd>(bench.cable(), 'a', false);
    // Past the server's first look at the other end: it sleeps on the
    // cable's opens.
    ASSERT_TRUE(asleep_alone(pid)) << "the server never began to sleep alone";
    if (c.holds) client = std::make_unique<ForeignEnd>(bench.cable(), 'a', false, true);
    client->call();
    const EndResult result = finish_end(bench, pid);
    EXPECT_EQ(result.status, 0) << result.output;
  }
}

}  // namespace
}  // namespace mirvo::test
