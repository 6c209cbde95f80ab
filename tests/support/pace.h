// pace.h — making the middle of a transfer last. A test that must look at
// a copy while it crosses holds the other side still (SIGSTOP) while it
// looks, or lets it run only in short slices, instead of hoping that the
// file is big enough for however fast this machine moves bytes. The side
// held only waits on the cable meanwhile; every hold here is far shorter
// than the tests' Timeout.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mirvo::testing {

// The state letter and the parent of process `pid` from /proc ('?' and -1
// when it is gone).
inline char process_state(pid_t pid, pid_t* parent = nullptr) {
  // Plain reads: a process that ends between the open and the read makes
  // the read fail, which a stream would throw for.
  std::string text;
  const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return '?';
  char buf[512];
  ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  if (n <= 0) return '?';
  text.assign(buf, static_cast<size_t>(n));
  // The command name may hold blanks and parentheses: the fields start
  // after its last ')'.
  size_t close = text.rfind(')');
  if (close == std::string::npos) return '?';
  std::istringstream rest(text.substr(close + 1));
  char state = '?';
  long ppid = -1;
  rest >> state >> ppid;
  if (parent != nullptr) *parent = static_cast<pid_t>(ppid);
  return state;
}

// `pid` and every process below it: a program started through a launcher
// is the launcher's child.
inline std::vector<pid_t> process_tree(pid_t pid) {
  std::vector<pid_t> tree{pid};
  std::vector<std::pair<pid_t, pid_t>> all;  // (pid, parent)
  if (DIR* proc = opendir("/proc")) {
    while (dirent* e = readdir(proc)) {
      char* end = nullptr;
      long p = std::strtol(e->d_name, &end, 10);
      if (end == e->d_name || *end != '\0') continue;
      pid_t parent = -1;
      if (process_state(static_cast<pid_t>(p), &parent) != '?') all.emplace_back(static_cast<pid_t>(p), parent);
    }
    closedir(proc);
  }
  for (size_t i = 0; i < tree.size(); ++i)
    for (const auto& [p, parent] : all)
      if (parent == tree[i]) tree.push_back(p);
  return tree;
}

// Stops the processes `tree` and returns once each is seen stopped (or
// gone).
inline void hold_processes(const std::vector<pid_t>& tree) {
  for (pid_t p : tree) kill(p, SIGSTOP);
  for (pid_t p : tree) {
    for (;;) {
      char s = process_state(p);
      if (s == 'T' || s == 't' || s == '?' || s == 'Z' || s == 'X') break;
      std::this_thread::yield();
    }
  }
}

// Lets the processes `tree` run again.
inline void release_processes(const std::vector<pid_t>& tree) {
  for (pid_t p : tree) kill(p, SIGCONT);
}

// Holds a process still from construction to destruction, and lets it run
// only as far as a test asks.
class Hold {
 public:
  explicit Hold(pid_t pid) : tree_(process_tree(pid)) { hold_processes(tree_); }
  ~Hold() { release_processes(tree_); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  // Lets the process run until `moved` holds or `seconds` pass, looking
  // every 100 microseconds, then holds it again. Whether `moved` held.
  template <typename Condition>
  bool run_until(Condition moved, double seconds) {
    release_processes(tree_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool done = moved();
    while (!done && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      done = moved();
    }
    hold_processes(tree_);
    return done;
  }

 private:
  std::vector<pid_t> tree_;  // the process and those below it
};

// The bytes in the regular files of `dir` whose names are not in `except`:
// how far a receiver writing there has come (its temporary file included).
inline uint64_t bytes_in(const std::string& dir, const std::vector<std::string>& except = {}) {
  uint64_t sum = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename();
    if (std::find(except.begin(), except.end(), name) != except.end()) continue;
    struct stat st;
    if (lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) sum += static_cast<uint64_t>(st.st_size);
  }
  return sum;
}

// For its lifetime, slows a transfer down by steps rather than by time: the
// process is held for a fiftieth of a second, then let run until
// `progress` (bytes on the receiving disk, say) moves on, and held again.
// However fast or loaded the machine, each step lets through about one
// buffer of data, so a transfer of many buffers lasts many steps. The
// process runs freely again at destruction.
class Throttle {
 public:
  Throttle(pid_t pid, std::function<uint64_t()> progress)
      : tree_(process_tree(pid)), progress_(std::move(progress)), pacer_([this] { pace(); }) {}
  ~Throttle() {
    ending_ = true;
    pacer_.join();
    release_processes(tree_);
  }
  Throttle(const Throttle&) = delete;
  Throttle& operator=(const Throttle&) = delete;

 private:
  void pace() {
    while (!ending_) {
      hold_processes(tree_);
      for (int i = 0; i < 4 && !ending_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const uint64_t before = progress_();
      release_processes(tree_);
      // A step with nothing to show (between two files, after the last)
      // ends after a second all the same. Looking costs the machine little.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      while (!ending_ && progress_() == before && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::vector<pid_t> tree_;  // the process and those below it
  std::function<uint64_t()> progress_;
  std::atomic<bool> ending_{false};
  std::thread pacer_;
};

}  // namespace mirvo::testing
