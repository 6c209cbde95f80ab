// programs.h — the built programs as the benchmarks start them: a server or
// client of `mirvo` in its own folder, pinned to a core, on a virtual cable,
// with its standard streams on given descriptors; and reading their output.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/global.h"
#include "handshake_limit.h"

namespace mirvo::bench {

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The mirvo program built beside this benchmark.
inline std::string mirvo_beside(const char* argv0) {
  return std::filesystem::path(running_program(argv0)).parent_path() / "mirvo";
}

// Starts `args` in `dir` on core `core` (anywhere for -1) with the cable file `cable`, its
// configuration in `dir` + "cfg", standard input from `in_fd` and output into
// `out_fd` (both closed in the parent afterwards by the caller).
inline pid_t spawn(const std::vector<std::string>& args, const std::string& dir, int core, const std::string& cable,
                   int in_fd, int out_fd) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (core >= 0) pin(core);  // -1: wherever the system puts it
    if (chdir(dir.c_str()) != 0) _exit(120);
    setenv("MIRVO_CABLE", cable.c_str(), 1);
    unsetenv("MIRVO_CABLE_END");
    setenv("MIRVODIR", (dir + "cfg").c_str(), 1);
    dup2(in_fd, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(122);
  }
  return pid;
}

// A fresh folder under /tmp with the server's folder "srv" and the
// client's "cli" in it, each with its configuration folder ("srvcfg",
// "clicfg") holding `cfg` as mirvo.cfg. Returns the folder.
inline std::string pair_folders(const std::string& cfg, std::string* srv, std::string* cli) {
  char tmpl[] = "/tmp/mirvo_bench_XXXXXX";
  std::string folder = mkdtemp(tmpl);
  *srv = folder + "/srv";
  *cli = folder + "/cli";
  for (const std::string& d : {*srv, *cli, *srv + "cfg", *cli + "cfg"}) mkdir(d.c_str(), 0755);
  std::ofstream(*srv + "cfg/mirvo.cfg") << cfg;
  std::ofstream(*cli + "cfg/mirvo.cfg") << cfg;
  return folder;
}

// spawn with standard input from the file `input` and output into the file
// `output`.
inline pid_t start(const std::vector<std::string>& args, const std::string& dir, int core, const std::string& cable,
                   const std::string& input, const std::string& output) {
  int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
  int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_t pid = spawn(args, dir, core, cable, in, out);
  close(in);
  close(out);
  return pid;
}

// A file of `size` bytes that differ from block to block.
inline void make_file(const std::string& path, size_t size) {
  constexpr size_t MB = 1024 * 1024;
  std::vector<uint32_t> chunk(MB / 4);
  uint32_t x = 2463534242u;
  FILE* f = std::fopen(path.c_str(), "wb");
  for (size_t done = 0; done < size; done += MB) {
    for (uint32_t& w : chunk) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      w = x;
    }
    std::fwrite(chunk.data(), 1, std::min(MB, size - done), f);
  }
  std::fclose(f);
}

// Waits for `pid`; returns its peak resident size in kB (-1 when it failed).
inline long finish(pid_t pid) {
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

// Waits until the file `path` holds `text`.
inline void wait_for_text(const std::string& path, const std::string& text) {
  while (read_text(path).find(text) == std::string::npos) usleep(10000);
}

// Busy processes beside the pair, as other work on a shared machine: each
// spins on one core (process i on core i modulo the cores) until the object
// goes. pause() stops them (SIGSTOP), for the yardstick taken between runs.
class BusyLoad {
 public:
  explicit BusyLoad(int n) {
    std::fflush(nullptr);
    for (int i = 0; i < n; ++i) {
      pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never left spinning by a benchmark that died
        pin(i);
        for (;;) __asm__ volatile("");
      }
      pids_.push_back(pid);
    }
  }
  ~BusyLoad() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  BusyLoad(const BusyLoad&) = delete;
  BusyLoad& operator=(const BusyLoad&) = delete;
  void pause() { signal_all(SIGSTOP); }
  void resume() { signal_all(SIGCONT); }
  int count() const { return static_cast<int>(pids_.size()); }

 private:
  void signal_all(int sig) {
    for (pid_t pid : pids_) kill(pid, sig);
  }
  std::vector<pid_t> pids_;
};

// Takes "--loaded" or "--loaded=N" out of the arguments: the number of busy
// processes for the loaded mode (N, or one per core), or -1 without it.
inline int loaded_option(int& argc, char** argv) {
  int busy = -1;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--loaded") == 0) {
      busy = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    } else if (std::strncmp(argv[i], "--loaded=", 9) == 0) {
      busy = std::max(0, std::atoi(argv[i] + 9));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return busy;
}

}  // namespace mirvo::bench
