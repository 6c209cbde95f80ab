// terminal.h — a process with a terminal of its own, or with none: one-key
// questions are read from the controlling terminal, so a test answers them
// through a pseudo-terminal it holds the other side of, and a process
// without any terminal meets end of input there, whatever terminal the
// tests themselves were started from.
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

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

}  // namespace mirvo::testing
