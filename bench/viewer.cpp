// viewer.cpp — what opening a large text file in MirvoShell's internal
// viewer costs: the viewer runs in a pseudo-terminal on a file of text
// lines made here, until its first page shows and then until F3 has shown
// the last page; that time is given as a ratio to `wc -l` of the same file
// in the same run (both with the file already in the page cache), with the
// viewer's peak resident size, for a 100 MB and a 1 GB file. Then, from the
// first page, what the keys that cross the file take until their page
// shows: a search for the last line (F7), going to the middle line (:), a
// search in any case back to the first line (Shift-F7), and a search for a
// string that is nowhere (both ends scanned). Medians of the trials, since
// the machine is shared and noisy.
//
// Usage: bench_viewer [trials [MB...]], by default 3 trials of 100 and
// 1000 MB. The files live in a fresh folder under TMPDIR (or /tmp) and are
// removed at the end.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/global.h"
#include "shell/screen.h"
#include "shell/viewer.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const FIRST_MARK = "first line of the benchmark text";
const char* const LAST_MARK = "last line of the benchmark text";
const char* const MIDDLE_MARK = "middle line of the benchmark text";
const char* const F2_KEY = "\033OQ";   // xterm's F2 in keypad mode
const char* const F3_KEY = "\033OR";   // xterm's F3
const char* const F7_KEY = "\033[18~";  // xterm's F7
const char* const SHIFT_F7_KEY = "\033[18;2~";
constexpr double PATIENCE = 600;     // seconds before a run counts as stuck

std::string folder;

void cleanup() {
  if (!folder.empty()) std::filesystem::remove_all(folder);
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench_viewer: %s\n", what.c_str());
  cleanup();
  std::exit(1);
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Writes a text file of about `size` bytes: lines of 1 to 120 characters
// (words and blanks, now and then a tab), the marks on its first and last
// lines and one in the middle, whose line number goes to `*middle`.
// Returns the number of lines.
int64_t make_text(const std::string& path, int64_t size, int64_t* middle) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) fail("cannot create " + path);
  std::string chunk;
  int64_t chunk_lines = 0;
  uint32_t x = 12345;
  while (chunk.size() < (1 << 20)) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    int length = 1 + x % 120;
    for (int i = 0; i < length; ++i) chunk += (i % 7 == 6) ? ' ' : (i % 53 == 52 ? '\t' : static_cast<char>('a' + (x >> (i % 24)) % 26));
    chunk += '\n';
    ++chunk_lines;
  }
  int64_t lines = 2;
  std::fprintf(f, "%s\n", FIRST_MARK);
  for (int64_t written = 0; written + static_cast<int64_t>(chunk.size()) <= size; written += chunk.size()) {
    if (std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size()) fail("cannot write " + path);
    lines += chunk_lines;
    if (*middle == 0 && (written + static_cast<int64_t>(chunk.size())) * 2 >= size) {
      std::fprintf(f, "%s\n", MIDDLE_MARK);
      *middle = lines++;
    }
  }
  std::fprintf(f, "%s\n", LAST_MARK);
  if (std::fclose(f) != 0) fail("cannot write " + path);
  return lines;
}

// Runs `wc -l` on the file; returns its time and checks its count.
double time_wc(const std::string& path, int64_t lines) {
  int out[2];
  if (pipe(out) != 0) fail("pipe");
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execlp("wc", "wc", "-l", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  double took = seconds_since(start);
  if (std::atoll(text.c_str()) != lines) fail("wc -l says " + text + " lines, not " + std::to_string(lines));
  return took;
}

struct ViewerRun {
  double first_page = 0;  // start to the first page on the screen
  double total = 0;       // start to the last page on the screen
  double search = 0;      // F7 from the first page to the last line
  double go_to = 0;       // : from the first page to the middle line
  double back = 0;        // Shift-F7 in any case from the middle to the first line
  double nowhere = 0;     // a search that finds nothing
  long peak_kb = 0;       // the viewer's peak resident size
};

// Reads the terminal's output until it holds `mark`; false on a time-out or
// when the viewer is gone.
bool wait_for_output(int fd, std::string* seen, const char* mark, Clock::time_point start) {
  while (seen->find(mark) == std::string::npos) {
    if (seconds_since(start) > PATIENCE) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    char buf[65536];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    // A mark may be cut between reads: keep a tail of what came before.
    if (seen->size() > 4096) seen->erase(0, seen->size() - 256);
    seen->append(buf, n);
  }
  seen->clear();
  return true;
}

// Types `keys` and returns the time until the terminal shows `mark`.
double time_keys(int fd, std::string* seen, const std::string& keys, const char* mark) {
  auto start = Clock::now();
  if (write(fd, keys.data(), keys.size()) < 0) fail("cannot type");
  if (!wait_for_output(fd, seen, mark, start)) fail(std::string("never showed: ") + mark);
  return seconds_since(start);
}

// The viewer, in a process of its own on an 80x25 pseudo-terminal, shown
// `path`: the first page, F3, the last page; from the first page the
// searches and the jump to line `middle`, Escape.
ViewerRun time_viewer(const std::string& self, const std::string& path, int64_t middle) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  std::fflush(nullptr);
  auto start = Clock::now();
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) fail("no pseudo-terminal");
  if (pid == 0) {
    setenv("TERM", "xterm", 1);
    execl(self.c_str(), self.c_str(), "--view", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ViewerRun run;
  std::string seen;
  if (!wait_for_output(master, &seen, FIRST_MARK, start)) fail("the first page never showed");
  run.first_page = seconds_since(start);
  if (write(master, F3_KEY, std::strlen(F3_KEY)) < 0) fail("cannot type F3");
  if (!wait_for_output(master, &seen, LAST_MARK, start)) fail("the last page never showed");
  run.total = seconds_since(start);
  auto top = [&] { time_keys(master, &seen, F2_KEY, FIRST_MARK); };
  top();
  run.search = time_keys(master, &seen, std::string(F7_KEY) + "last line of the\r", LAST_MARK);
  top();
  run.go_to = time_keys(master, &seen, ":" + std::to_string(middle) + "\r", MIDDLE_MARK);
  // Ctrl-T in the search line: in any case from now on, the slower scan.
  run.back = time_keys(master, &seen, std::string(SHIFT_F7_KEY) + "\x14" "FIRST LINE OF THE\r", FIRST_MARK);
  // Not "String not found": curses leaves out the S that "Search" put there.
  run.nowhere = time_keys(master, &seen, std::string(F7_KEY) + "no such words\r", "not found");
  if (write(master, "\033", 1) < 0) fail("cannot type Escape");
  // Drain the terminal while the viewer ends, so it never blocks writing.
  char buf[4096];
  while (read(master, buf, sizeof buf) > 0) {
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  close(master);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("the viewer did not end cleanly");
  run.peak_kb = usage.ru_maxrss;
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--view") == 0) {
    if (mirvo::start_screen() != 0) return 2;
    mirvo::viewer(argv[2]);
    mirvo::end_screen();
    return 0;
  }
  const int trials = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 3;
  const int64_t MB = 1000 * 1000;
  std::vector<int64_t> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::max(std::atoll(argv[i]), 1LL) * MB);
  if (sizes.empty()) sizes = {100 * MB, 1000 * MB};
  const std::string self = mirvo::running_program(argv[0]);
  std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  struct statvfs disk {};
  const int64_t largest = *std::max_element(sizes.begin(), sizes.end());
  if (statvfs(base.c_str(), &disk) != 0 ||
      static_cast<int64_t>(disk.f_bavail) * static_cast<int64_t>(disk.f_frsize) < 3 * largest)
    fail("less than three times the largest file free in " + base);
  std::string pattern = base + "/mirvo-bench-viewer-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) fail("cannot make a folder in " + base);
  folder = pattern;

  std::printf("internal viewer: open until the first page shows, F3 until the last page shows\n");
  std::printf("%-8s %12s %10s %10s %10s %8s %10s\n", "file", "lines", "first pg s", "last pg s", "wc -l s",
              "ratio", "peak RSS");
  std::vector<std::string> crossings;
  for (int64_t size : sizes) {
    std::string path = folder + "/text";
    int64_t middle = 0;
    int64_t lines = make_text(path, size, &middle);
    time_wc(path, lines);  // the file into the page cache, for both alike
    std::vector<double> wc, first, total, ratio, search, go_to, back, nowhere;
    long peak = 0;
    for (int t = 0; t < trials; ++t) {
      wc.push_back(time_wc(path, lines));
      ViewerRun run = time_viewer(self, path, middle);
      first.push_back(run.first_page);
      total.push_back(run.total);
      ratio.push_back(run.total / wc.back());
      search.push_back(run.search);
      go_to.push_back(run.go_to);
      back.push_back(run.back);
      nowhere.push_back(run.nowhere);
      peak = std::max(peak, run.peak_kb);
    }
    const std::string label = std::to_string(size / MB) + " MB";
    std::printf("%-8s %12lld %10.3f %10.3f %10.3f %8.2f %7ld kB\n", label.c_str(), static_cast<long long>(lines),
                median(first), median(total), median(wc), median(ratio), peak);
    char row[160];
    std::snprintf(row, sizeof row, "%-8s %12.3f %12.3f %12.3f %12.3f\n", label.c_str(), median(search), median(go_to),
                  median(back), median(nowhere));
    crossings.push_back(row);
    std::fflush(stdout);
    std::filesystem::remove(path);
  }
  std::printf("ratio: median of (viewer to last page / wc -l) over %d trials; target at most 2\n", trials);
  std::printf("\nkeys that cross the file, until their page shows (s)\n");
  std::printf("%-8s %12s %12s %12s %12s\n", "file", "F7 to end", ": to middle", "S-F7 any cs", "nowhere x2");
  for (const std::string& row : crossings) std::printf("%s", row.c_str());
  cleanup();
  return 0;
}
