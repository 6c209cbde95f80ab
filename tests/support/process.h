// process.h — running the built programs as real processes in a scratch
// folder for the end-to-end and protocol tests: start, feed standard input
// from a file, collect the output, wait with a bound, kill what is left.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mirvo::testing {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline bool path_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Runs `body` with standard output going into the file `path`; returns
// what it wrote.
template <typename Body>
std::string capture_stdout(const std::string& path, Body body) {
  std::fflush(stdout);
  int saved = dup(1);
  int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, 1);
  close(out);
  body();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  return read_file(path);
}

// The canonical absolute form of `path` (links resolved), or `path` itself.
inline std::string real_path(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? buf : path;
}

// A fresh folder under the system's temporary folder, removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    pattern += "/mirvo-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    path_ = mkdtemp(buf.data());
  }
  ~ScratchDir() {
    if (owned_) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }
  const std::string& path() const { return path_; }
  // The folder stays on disk at destruction (a forked child's copy).
  void disown() { owned_ = false; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  bool owned_ = true;
};

// A fresh folder under the system's temporary folder that lives until this
// test process ends; a forked child that exits does not remove it.
inline std::string scratch_folder() {
  struct Folders {
    pid_t owner = getpid();
    std::vector<std::unique_ptr<ScratchDir>> list;
    ~Folders() {
      if (getpid() != owner) {
        for (auto& d : list) d->disown();  // the parent's, not ours to remove
      }
    }
  };
  static Folders folders;
  folders.list.push_back(std::make_unique<ScratchDir>());
  return folders.list.back()->path();
}

// The programs the tests start, and the searches this process makes, must
// never read or write the configuration of the person running the tests:
// this test process gets a home folder of its own, empty, with no
// XDG_CONFIG_HOME, before any test runs. A test that needs a fresh one per
// program gives HOME or XDG_CONFIG_HOME in the program's environment.
inline const std::string test_home = [] {
  const std::string home = scratch_folder();
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  return home;
}();

// The built main program.
inline std::string mirvo_program() { return std::string(MIRVO_BUILD_DIR) + "/mirvo"; }

struct Process {
  pid_t pid = -1;
  std::string output_path;  // standard output and error, together
  int status = -2;          // exit code once waited for; -1 when it had to be killed

  std::string output() const { return read_file(output_path); }
};

// In a child process: goes to `cwd`, adds `env` to the environment (an
// empty value removes the variable), takes standard input from the file
// `stdin_path` (or /dev/null when empty) and sends the output into
// `output_path`. Ends the child with 120 or 121 when it cannot.
inline void enter_child(const std::string& cwd, const std::vector<std::pair<std::string, std::string>>& env,
                        const std::string& stdin_path, const std::string& output_path) {
  if (chdir(cwd.c_str()) != 0) _exit(120);
  for (const auto& [name, value] : env) {
    if (value.empty())
      unsetenv(name.c_str());
    else
      setenv(name.c_str(), value.c_str(), 1);
  }
  int in = open(stdin_path.empty() ? "/dev/null" : stdin_path.c_str(), O_RDONLY);
  int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) _exit(121);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
}

// In a child process: replaces it by `args` (args[0] is the program path);
// ends it with 122 when that fails.
[[noreturn]] inline void exec_args(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(122);
}

// In a child process: enter_child, then exec_args.
[[noreturn]] inline void exec_in(const std::vector<std::string>& args, const std::string& cwd,
                                 const std::vector<std::pair<std::string, std::string>>& env,
                                 const std::string& stdin_path, const std::string& output_path) {
  enter_child(cwd, env, stdin_path, output_path);
  exec_args(args);
}

// Starts `args` as exec_in describes.
inline Process spawn(const std::vector<std::string>& args, const std::string& cwd,
                     const std::vector<std::pair<std::string, std::string>>& env,
                     const std::string& stdin_path, const std::string& output_path) {
  Process p;
  p.output_path = output_path;
  p.pid = fork();
  if (p.pid == 0) exec_in(args, cwd, env, stdin_path, output_path);
  return p;
}

// Waits up to `seconds` for the process to end; kills it when it does not.
// Returns its exit code, or -1 when it had to be killed (or died by a signal).
inline int wait_for(Process& p, double seconds) {
  if (p.pid <= 0) return p.status;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  for (;;) {
    pid_t r = waitpid(p.pid, &status, WNOHANG);
    if (r == p.pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(p.pid, SIGKILL);
      waitpid(p.pid, &status, 0);
      p.pid = -1;
      return p.status = -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  p.pid = -1;
  return p.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits up to `seconds` until `done` holds; returns whether it did.
template <typename Condition>
bool wait_until(Condition done, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Kills a process that is still running (tests end with no one left behind).
inline void stop(Process& p) {
  if (p.pid > 0) {
    kill(p.pid, SIGKILL);
    int status;
    waitpid(p.pid, &status, 0);
    p.pid = -1;
  }
}

}  // namespace mirvo::testing
