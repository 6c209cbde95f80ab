// link_pair.cpp — cable files and forked ends for the link tests.
#include "link_pair.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/global.h"
#include "link/port.h"
#include "link/primitives.h"

namespace mirvo::test {

namespace {

constexpr size_t CABLE_SIZE = 4096;
// Where each end's record starts in the cable file; put_end, end and poke all count from here.
constexpr size_t END_A = 64, END_B = 128;

// Each end starts as the handshake leaves it: strobe released (on the LapLink
// cable that is data bit 4 set).
void put_end(std::vector<uint8_t>& file, size_t at, int wiring, const EndHardware& hw) {
  file[at + 0] = wiring ? 0x00 : 0x10;
  file[at + 1] = 0x04;
  file[at + 2] = hw.kind == 2 ? 0x15 : 0xFF;
  file[at + 3] = 0x00;
  file[at + 4] = hw.kind;
  file[at + 5] = hw.twinbox ? 1 : 0;
  // The port base is stored low byte first: 0x378 would be stored as 0x78, 0x03.
  file[at + 6] = TEST_BASE & 0xFF;
  file[at + 7] = TEST_BASE >> 8;
}

// A file that can't be opened gives an empty string, not an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Named by process id, so the child, using getpid(), and the parent, using fork's result, reach
// the same file, and two ends never share one.
std::string output_file(const CableBench& bench, int pid) { return bench.path("out." + std::to_string(pid)); }

}  // namespace

CableBench::CableBench(int wiring, EndHardware a, EndHardware b) {
  // mkdtemp fills in the X's in place, so this has to be a writable array.
  char tmpl[] = "/tmp/mirvo_link_XXXXXX";
  dir_ = mkdtemp(tmpl);
  cable_ = dir_ + "/cable";
  std::vector<uint8_t> file(CABLE_SIZE, 0);
  std::memcpy(file.data(), "MIRVOCAB", 8);
  file[8] = 1;
  file[12] = static_cast<uint8_t>(wiring);
  put_end(file, END_A, wiring, a);
  put_end(file, END_B, wiring, b);
  // The temporary stream closes at the end of this statement, so the file is complete before an
  // end opens it.
  std::ofstream(cable_, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
}

CableBench::~CableBench() { std::filesystem::remove_all(dir_); }

EndRegisters CableBench::end(char which) const {
  std::string file = read_file(cable_);
  size_t at = which == 'a' ? END_A : END_B;
  auto byte = [&](size_t i) { return static_cast<uint8_t>(file.at(at + i)); };
  return {byte(0), byte(1), byte(2), byte(3)};
}

// `offset` counts bytes in the end's record, not port registers: control is offset 1 here but
// register 2 in a trace.
void CableBench::poke(char which, int offset, uint8_t value) const {
  int fd = open(cable_.c_str(), O_WRONLY);
  off_t at = static_cast<off_t>((which == 'a' ? END_A : END_B) + static_cast<size_t>(offset));
  if (pwrite(fd, &value, 1, at) != 1) std::abort();
  close(fd);
}

// Runs `body` as one end in a forked child and returns the child's id at once; pass it to
// finish_end. The settings are globals, so the fork gives each end its own copy and two ends can
// differ.
int start_end(const CableBench& bench, char which, const EndSettings& s, const std::function<int()>& body,
              const std::string& trace) {
  std::fflush(nullptr);  // the child must not print the parent's buffered output again
  int pid = fork();
  if (pid != 0) return pid;
  std::string out = output_file(bench, getpid());
  int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int in_fd = open("/dev/null", O_RDONLY);
  dup2(out_fd, 1);
  dup2(in_fd, 0);
  // Unbuffered, so that what was printed survives if a signal kills the child.
  setvbuf(stdout, nullptr, _IONBF, 0);
  setenv("MIRVO_CABLE", bench.cable().c_str(), 1);
  setenv("MIRVO_CABLE_END", which == 'a' ? "a" : "b", 1);
  // A trace setting inherited from the caller's environment must not reach an end that asked for
  // none.
  if (trace.empty())
    unsetenv("MIRVO_TRACE");
  else
    setenv("MIRVO_TRACE", trace.c_str(), 1);
  reset_settings();
  client = s.client;
  _assembler = s.fast;
  port_type = s.port_type;
  cable_type = s.cable;
  PCunidirect = s.twinbox;
  time_out = s.timeout;
  print_port = TEST_BASE;
  // Status 100 marks a port that did not open, so `body` should not return it. _exit skips the
  // exit handlers and static destructors copied from the test program.
  if (open_port(which) != 0) _exit(100);
  int result = body();
  close_port();
  std::fflush(nullptr);
  _exit(result);
}

// Blocks until the child ends, then reads its output, which is complete by then. A child killed by
// a signal, such as an expired alarm, gives status -1.
EndResult finish_end(const CableBench& bench, int pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(output_file(bench, pid))};
}

std::pair<EndResult, EndResult> run_pair(const CableBench& bench, const EndSettings& a,
                                         const std::function<int()>& body_a, const EndSettings& b,
                                         const std::function<int()>& body_b) {
  // Both ends must be running before either is waited for, since each needs the other to make
  // progress.
  int pid_a = start_end(bench, 'a', a, body_a);
  int pid_b = start_end(bench, 'b', b, body_b);
  EndResult result_a = finish_end(bench, pid_a);
  return {result_a, finish_end(bench, pid_b)};
}

std::vector<std::pair<int, int>> traced(const std::string& trace_file, const std::string& op) {
  std::vector<std::pair<int, int>> writes;
  std::istringstream lines(read_file(trace_file));
  std::string kind;
  unsigned address, value;
  // Each record is a word and two hex numbers; reading stops at the first that doesn't parse. An
  // address of TEST_BASE + 2 becomes offset 2.
  while (lines >> kind >> std::hex >> address >> value >> std::dec)
    if (kind == op) writes.emplace_back(static_cast<int>(address) - TEST_BASE, static_cast<int>(value));
  return writes;
}

std::vector<uint8_t> pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> bytes(n);
  // A xorshift generator: the same seed gives the same bytes in both processes, so a receiver can
  // rebuild the block it expects. The + 1 keeps seed 0 from starting at zero, where the shifts
  // would yield only zeros.
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x >> 11);
  }
  return bytes;
}

}  // namespace mirvo::test
