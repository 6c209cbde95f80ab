// The virtual cable as a file shared by processes: creation, refusal of
// foreign files, holding an end, and bytes crossing between two processes.
#include "link/vcable.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "config/global.h"
#include "../support/process.h"

namespace mirvo {
namespace {

using Bytes = std::vector<uint8_t>;

std::string temp_folder() { return mirvo::testing::scratch_folder(); }

Bytes read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes fresh_cable(const CableBench& bench) {
  Bytes b(CABLE_SIZE);
  format_cable(b.data(), bench);
  return b;
}

uint32_t holder(const Bytes& file, char end) {
  const uint8_t* h = file.data() + cable_end_offset(end) + END_HOLDER;
  return h[0] | h[1] << 8 | h[2] << 16 | static_cast<uint32_t>(h[3]) << 24;
}

// Runs `body` in a forked child; returns its exit status (0: all well).
int in_child(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(30);  // a hung peer must not hang the test run
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Each test starts from the default settings, whatever ran before it.
class VirtualCable : public ::testing::Test {
 protected:
  void SetUp() override { reset_settings(); }
};

TEST_F(VirtualCable, CreatesTheFileFromTheSettings) {
  const std::string path = temp_folder() + "/cable";
  cable_type = 0;
  port_type = 2;
  PCunidirect = 1;
  print_port = 0x278;
  std::unique_ptr<PortBackend> port(open_vcable(path.c_str(), 'a'));
  ASSERT_TRUE(port);
  Bytes want = fresh_cable(CableBench{0, KIND_ECP, 1, 0x278});
  Bytes got = read_file(path);
  ASSERT_EQ(got.size(), CABLE_SIZE);
  EXPECT_EQ(holder(got, 'a'), static_cast<uint32_t>(getpid()));
  EXPECT_EQ(holder(got, 'b'), 0u);
  std::fill_n(got.begin() + CABLE_END_A + END_HOLDER, 4, 0);
  EXPECT_EQ(got, want);
  uint16_t table[3] = {1, 1, 1};
  port->lpt_table(table);
  EXPECT_EQ(table[0], 0x278);
  EXPECT_EQ(table[1], 0);
  EXPECT_EQ(table[2], 0);
}

TEST_F(VirtualCable, UnknownPortTypeMakesBidirectionalPorts) {
  const std::string path = temp_folder() + "/cable";
  port_type = 7;
  cable_type = 3;
  std::unique_ptr<PortBackend> port(open_vcable(path.c_str(), 'b'));
  ASSERT_TRUE(port);
  const Bytes got = read_file(path);
  EXPECT_EQ(got[CABLE_OFF_WIRING], WIRING_MIRVO);
  EXPECT_EQ(got[CABLE_END_A + END_KIND], KIND_PS2);
  EXPECT_EQ(got[CABLE_END_B + END_KIND], KIND_PS2);
}

TEST_F(VirtualCable, AnExistingCableIsKept) {
  const std::string path = temp_folder() + "/cable";
  Bytes mine = fresh_cable(CableBench{0, KIND_SPP, 1, 0x3BC});
  mine[CABLE_END_B + END_DATA] = 0x5A;  // left by an earlier program
  write_file(path, mine);
  print_port = 0x378;
  cable_type = 1;
  std::unique_ptr<PortBackend> port(open_vcable(path.c_str(), 'a'));
  ASSERT_TRUE(port);
  Bytes got = read_file(path);
  std::fill_n(got.begin() + CABLE_END_A + END_HOLDER, 4, 0);
  EXPECT_EQ(got, mine);
}

// Many programs finding no file at once: exactly one file wins, whole, and
// no temporary file is left behind.
TEST_F(VirtualCable, CreationRaceLeavesOneWholeFile) {
  const std::string folder = temp_folder();
  const std::string path = folder + "/cable";
  std::vector<pid_t> kids;
  for (int i = 0; i < 6; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      print_port = 0x200 + 0x10 * i;
      if (!std::freopen("/dev/null", "w", stdout)) _exit(3);  // the losers say "held by"
      delete open_vcable(path.c_str(), i % 2 ? 'a' : 'b');
      _exit(0);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) waitpid(pid, nullptr, 0);
  const Bytes got = read_file(path);
  ASSERT_EQ(got.size(), CABLE_SIZE);
  const uint16_t base = got[CABLE_END_A + END_BASE] | got[CABLE_END_A + END_BASE + 1] << 8;
  EXPECT_EQ(got, fresh_cable(CableBench{WIRING_MIRVO, KIND_PS2, 0, base}));
  EXPECT_EQ((base - 0x200) % 0x10, 0);
  std::vector<std::string> names;
  DIR* d = opendir(folder.c_str());
  while (dirent* e = readdir(d)) names.push_back(e->d_name);
  closedir(d);
  EXPECT_EQ(names.size(), 3u) << "only ., .. and cable";
}

struct ForeignFile {
  const char* what;
  std::function<void(Bytes&)> spoil;
  const char* says;
};

TEST_F(VirtualCable, ForeignFilesAreRefusedAndLeftAlone) {
  const ForeignFile cases[] = {
      {"wrong magic", [](Bytes& b) { b[7] = 'X'; }, "does not begin with MIRVOCAB"},
      {"wrong version", [](Bytes& b) { b[CABLE_OFF_VERSION] = 2; }, "version is 2"},
      {"high version byte", [](Bytes& b) { b[CABLE_OFF_VERSION + 3] = 1; }, "version is 16777217"},
      {"too short", [](Bytes& b) { b.resize(4095); }, "size is 4095 bytes"},
      {"too long", [](Bytes& b) { b.resize(8192); }, "size is 8192 bytes"},
      {"empty", [](Bytes& b) { b.clear(); }, "size is 0 bytes"},
  };
  const std::string folder = temp_folder();
  for (const ForeignFile& c : cases) {
    const std::string path = folder + "/cable";
    Bytes file = fresh_cable(CableBench{1, KIND_PS2, 0, 0x378});
    c.spoil(file);
    write_file(path, file);
    ::testing::internal::CaptureStdout();
    PortBackend* port = open_vcable(path.c_str(), 'a');
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(port, nullptr) << c.what;
    delete port;
    EXPECT_NE(said.find(path), std::string::npos) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(read_file(path), file) << c.what;
  }
}

TEST_F(VirtualCable, ATakenEndIsRefusedNamingFileEndAndHolder) {
  const std::string path = temp_folder() + "/cable";
  std::unique_ptr<PortBackend> port(open_vcable(path.c_str(), 'a'));
  ASSERT_TRUE(port);
  const std::string parent = std::to_string(getpid());
  EXPECT_EQ(in_child([&] {
              ::testing::internal::CaptureStdout();
              PortBackend* again = open_vcable(path.c_str(), 'a');
              const std::string said = ::testing::internal::GetCapturedStdout();
              const std::string want = "End a of the virtual cable " + path + " is held by process " + parent + ".\n";
              return again == nullptr && said == want ? 0 : 1;
            }),
            0);
  // The same process cannot take it twice either.
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(open_vcable(path.c_str(), 'a'), nullptr);
  ::testing::internal::GetCapturedStdout();
  // The other end is free, and its holder is written while held.
  EXPECT_EQ(in_child([&] {
              std::unique_ptr<PortBackend> b(open_vcable(path.c_str(), 'b'));
              return b && holder(read_file(path), 'b') == static_cast<uint32_t>(getpid()) ? 0 : 1;
            }),
            0);
}

TEST_F(VirtualCable, ClosingFreesTheEnd) {
  const std::string path = temp_folder() + "/cable";
  delete open_vcable(path.c_str(), 'b');
  EXPECT_EQ(holder(read_file(path), 'b'), 0u);
  std::unique_ptr<PortBackend> again(open_vcable(path.c_str(), 'b'));
  EXPECT_TRUE(again);
  // A holder that dies without closing leaves the end free as well.
  again.reset();
  EXPECT_EQ(in_child([&] {
              open_vcable(path.c_str(), 'a');
              return 0;
            }),
            0);
  std::unique_ptr<PortBackend> after(open_vcable(path.c_str(), 'a'));
  EXPECT_TRUE(after);
}

// Waits until the other end's strobe (status bit 7) reads `phase`.
void wait_strobe(PortBackend& port, bool phase) {
  while (((port.in(0x379) & 0x80) != 0) != phase) {
  }
}

// Bytes go a -> b, then b -> a, each acknowledged by a toggled strobe, as
// two real processes over the shared file. Each side changes its strobe only
// after seeing the other's change, so no edge can be missed.
TEST_F(VirtualCable, BytesCrossBetweenProcesses) {
  const std::string path = temp_folder() + "/cable";
  std::unique_ptr<PortBackend> a(open_vcable(path.c_str(), 'a'));
  ASSERT_TRUE(a);
  alarm(60);  // a lost peer must not hang the test run
  const int rounds = 256;
  const pid_t kid = fork();
  if (kid == 0) {
    alarm(30);
    std::unique_ptr<PortBackend> b(open_vcable(path.c_str(), 'b'));
    if (!b) _exit(2);
    int wrong = 0;
    b->out(0x37a, 0x24);  // listen
    for (int i = 0; i < rounds; ++i) {
      const bool phase = (i + 1) & 1;
      wait_strobe(*b, phase);
      if (b->in(0x378) != static_cast<uint8_t>(i * 7)) ++wrong;
      b->out(0x37a, 0x24 | phase);
    }
    wait_strobe(*b, true);  // a listens now
    b->out(0x37a, 0x04);    // talk
    for (int k = 0; k < rounds; ++k) {
      b->out(0x378, static_cast<uint8_t>(k * 3));
      b->out(0x37a, 0x04 | ((k + 1) & 1));
      wait_strobe(*b, k & 1);
    }
    _exit(wrong ? 1 : 0);
  }
  int wrong = 0;
  for (int i = 0; i < rounds; ++i) {
    const bool phase = (i + 1) & 1;
    a->out(0x378, static_cast<uint8_t>(i * 7));
    a->out(0x37a, 0x04 | phase);
    wait_strobe(*a, phase);
  }
  a->out(0x37a, 0x25);  // listen, and say so with the strobe
  for (int k = 0; k < rounds; ++k) {
    wait_strobe(*a, (k + 1) & 1);
    if (a->in(0x378) != static_cast<uint8_t>(k * 3)) ++wrong;
    a->out(0x37a, 0x24 | (k & 1));
  }
  int status = 0;
  waitpid(kid, &status, 0);
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace mirvo
