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
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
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

// Stops `pid` and what is below it, and returns once each is seen stopped
// (or gone).
inline void hold_process(pid_t pid) {
  const std::vector<pid_t> tree = process_tree(pid);
  for (pid_t p : tree) kill(p, SIGSTOP);
  for (pid_t p : tree) {
    for (;;) {
      char s = process_state(p);
      if (s == 'T' || s == 't' || s == '?' || s == 'Z' || s == 'X') break;
      std::this_thread::yield();
    }
  }
}

// Lets `pid` and what is below it run again.
inline void release_process(pid_t pid) {
  for (pid_t p : process_tree(pid)) kill(p, SIGCONT);
}

// Holds a process still from construction to destruction, and lets it run
// only as far as a test asks.
class Hold {
 public:
  explicit Hold(pid_t pid) : pid_(pid) { hold_process(pid_); }
  ~Hold() { release_process(pid_); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  // Lets the process run until `moved` holds or `seconds` pass, looking
  // every 100 microseconds, then holds it again. Whether `moved` held.
  template <typename Condition>
  bool run_until(Condition moved, double seconds) {
    release_process(pid_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool done = moved();
    while (!done && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      done = moved();
    }
    hold_process(pid_);
    return done;
  }

 private:
  pid_t pid_;
};

// For its lifetime, lets a process run only about one millisecond in every
// fifty: a transfer then lasts about fifty times as long as it would, and a
// test that acts on it in its middle finds it there. The process runs
// freely again at destruction.
class Throttle {
 public:
  explicit Throttle(pid_t pid) : pid_(pid), pacer_([this] { pace(); }) {}
  ~Throttle() {
    ending_ = true;
    pacer_.join();
    release_process(pid_);
  }
  Throttle(const Throttle&) = delete;
  Throttle& operator=(const Throttle&) = delete;

 private:
  void pace() {
    while (!ending_) {
      hold_process(pid_);
      std::this_thread::sleep_for(std::chrono::milliseconds(49));
      release_process(pid_);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  pid_t pid_;
  std::atomic<bool> ending_{false};
  std::thread pacer_;
};

}  // namespace mirvo::testing
