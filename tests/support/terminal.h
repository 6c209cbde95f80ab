// terminal.h — a process with a terminal of its own, or with none: one-key
// questions are read from the controlling terminal, so a test answers them
// through a pseudo-terminal it holds the other side of, and a process
// without any terminal meets end of input there, whatever terminal the
// tests themselves were started from. A process may also write to the
// terminal, for what it shows only there; the test records that.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "process.h"

namespace mirvo::testing {

// The test's side of a pseudo-terminal; closed with the object.
class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && (grantpt(master_) != 0 || unlockpt(master_) != 0)) {
      close(master_);
      master_ = -1;
    }
  }
  ~Terminal() {
    finish();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool ok() const { return master_ >= 0; }

  // The path of the terminal's other side (to give a process as its input).
  std::string name() const {
    const char* n = master_ >= 0 ? ptsname(master_) : nullptr;
    return n ? n : "";
  }

  // In the child: makes the terminal's other side the controlling terminal
  // of the new session the child must already lead.
  void attach() const {
    const char* name = ptsname(master_);
    int fd = name ? open(name, O_RDWR) : -1;
    if (fd < 0) _exit(123);
    close(master_);
  }

  // In the child, after attach: makes the terminal standard output and
  // error too, showing line ends as they are written.
  void attach_output() const {
    int fd = open("/dev/tty", O_RDWR);
    if (fd < 0) _exit(124);
    struct termios t;
    tcgetattr(fd, &t);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSANOW, &t);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
  }

  // Copies, in a thread of the test, what is written to the terminal onto
  // the end of the file `path`, until `finish`.
  void record(const std::string& path) {
    // Held open here, so that the terminal never reads as hung up between
    // the processes that use it.
    const char* name = ptsname(master_);
    slave_ = name ? open(name, O_RDWR | O_NOCTTY) : -1;
    recorder_ = std::thread([this, path] {
      int out = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      char buf[4096];
      for (;;) {
        struct pollfd p = {master_, POLLIN, 0};
        int ready = poll(&p, 1, 20);
        if (ready == 0 && stop_) break;  // all written so far has been copied
        if (ready <= 0) continue;
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0 || write(out, buf, static_cast<size_t>(n)) != n) break;
      }
      close(out);
    });
  }

  // Ends the recording once what the terminal holds is in the file; called
  // after the processes on it have ended, the file then has all they wrote.
  void finish() {
    stop_ = true;
    if (recorder_.joinable()) recorder_.join();
  }

  // Waits until the process on the terminal has asked its `n`-th question
  // (its output holds `question` n times) and waits for a key (the terminal
  // has left line mode), then types `key`. False when that does not happen
  // within `seconds`.
  bool answer(const Process& p, const std::string& question, int n, char key, double seconds = 20) const {
    bool asked = wait_until(
        [&] {
          std::string out = p.output();
          int seen = 0;
          for (size_t at = out.find(question); at != std::string::npos; at = out.find(question, at + 1)) ++seen;
          struct termios t;
          return seen >= n && tcgetattr(master_, &t) == 0 && !(t.c_lflag & ICANON);
        },
        seconds);
    return asked && write(master_, &key, 1) == 1;
  }

 private:
  int master_;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread recorder_;
};

// Starts `args` as exec_in does, in a session of its own: on `terminal`
// when it is given, else without any controlling terminal.
inline Process spawn_in_session(const std::vector<std::string>& args, const std::string& cwd,
                                const std::vector<std::pair<std::string, std::string>>& env,
                                const std::string& stdin_path, const std::string& output_path,
                                const Terminal* terminal) {
  Process p;
  p.output_path = output_path;
  p.pid = fork();
  if (p.pid == 0) {
    setsid();
    if (terminal != nullptr) terminal->attach();
    exec_in(args, cwd, env, stdin_path, output_path);
  }
  return p;
}

// Starts `args` in a session of its own on `terminal`, which is also its
// standard output and error; what it writes there is recorded in
// `output_path`, for Process::output, byte for byte.
inline Process spawn_on_terminal(const std::vector<std::string>& args, const std::string& cwd,
                                 const std::vector<std::pair<std::string, std::string>>& env,
                                 const std::string& stdin_path, const std::string& output_path,
                                 Terminal& terminal) {
  write_file(output_path, "");
  Process p;
  p.output_path = output_path;
  p.pid = fork();
  if (p.pid == 0) {
    setsid();
    terminal.attach();
    enter_child(cwd, env, stdin_path, "/dev/null");
    terminal.attach_output();
    exec_args(args);
  }
  terminal.record(output_path);
  return p;
}

}  // namespace mirvo::testing
