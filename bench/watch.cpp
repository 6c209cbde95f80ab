// watch.cpp — `sync -w put`: the built programs, a server (`mirvo -s`) and
// a watching client on the virtual cable. Times a file's way from its close
// here to its standing complete on the server (it takes its name there
// only when whole), for a small file and for 1 MB (best and median of a few
// trials), and the processor time the client and the server use while the
// client watches an idle tree of 10,000 files in 100 folders.
//
// The small file's time is mostly the quiet moment the watch waits for; the
// 1 MB file's adds its transfer at the cable's rate. The processes are not
// pinned to cores, so that other work on the machine keeps its own.
//
// Usage: bench_watch [trials] (5 by default).
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "programs.h"

using namespace mirvo::bench;

namespace {

constexpr int FOLDERS = 100;
constexpr int PER_FOLDER = 100;
constexpr double IDLE_SECONDS = 5;

std::string folder, program, srv, cli;
int typed = -1;  // the client's standard input, held open
pid_t client = -1;

void type(const std::string& text) {
  if (write(typed, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::exit(1);
}

// Waits until the client's output holds `text` `count` times.
void wait_for_output(const std::string& text, int count) {
  for (;;) {
    std::string out = read_text(folder + "/client.out");
    int seen = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++seen;
    if (seen >= count) return;
    usleep(10000);
  }
}

off_t size_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Seconds from the close of a new file of `size` bytes here to its arrival
// whole on the server.
double close_to_complete(const std::string& name, size_t size) {
  // Written under a scratch name the watch passes over, then renamed: the
  // file is closed, whole, at the rename.
  std::string scratch = cli + "/" + name + "~";
  make_file(scratch, size);
  std::string there = srv + "/" + name;
  std::filesystem::rename(scratch, cli + "/" + name);
  auto start = std::chrono::steady_clock::now();
  while (size_of(there) != static_cast<off_t>(size)) usleep(1000);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(const char* what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  std::printf("%-28s best %.3f s, median %.3f s (%zu trials)\n", what, times.front(), times[times.size() / 2],
              times.size());
}

// User and system time of `pid` so far, in seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command's closing parenthesis; utime and stime are
  // the 14th and 15th of the whole line.
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i)
    if (i >= 14) ticks += std::atof(field.c_str());
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  program = mirvo_beside(argv[0]);
  folder = pair_folders("[MIRVO]\nTimeout = 10\nShell = No\nHashMark = No\nOverwritting = Yes\nProcessSubDir = Yes\n"
                        "KeepTimeStamp = Yes\nCRC = No\n",
                        &srv, &cli);
  pid_t server = start({program, "-s"}, srv, -1, folder + "/cable", "/dev/null", folder + "/server.out");
  wait_for_text(folder + "/server.out", "Connecting");

  std::string fifo = folder + "/typed";
  mkfifo(fifo.c_str(), 0600);
  typed = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  client = start({program}, cli, -1, folder + "/cable", fifo, folder + "/client.out");
  type("sync -w put\n");
  wait_for_output("Watching ", 1);

  std::vector<double> small, large;
  for (int i = 0; i < trials; ++i) small.push_back(close_to_complete("small" + std::to_string(i), 100));
  for (int i = 0; i < trials; ++i) large.push_back(close_to_complete("large" + std::to_string(i), 1 << 20));
  report("close to complete, 100 bytes", small);
  report("close to complete, 1 MB", large);

  // The idle tree: made while no watch runs, sent by the sync before the
  // next watch, then watched.
  kill(client, SIGINT);
  wait_for_output("Stopped watching", 1);
  for (int d = 0; d < FOLDERS; ++d) {
    std::string dir = cli + "/tree/d" + std::to_string(d);
    std::filesystem::create_directories(dir);
    for (int f = 0; f < PER_FOLDER; ++f) std::ofstream(dir + "/f" + std::to_string(f) + ".txt") << "file " << f;
  }
  auto start = std::chrono::steady_clock::now();
  type("sync -w put\n");
  wait_for_output("Watching ", 2);
  double started = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("sync -w put of the new tree of %d files to its watch: %.2f s\n", FOLDERS * PER_FOLDER, started);
  double client_before = cpu_seconds(client), server_before = cpu_seconds(server);
  usleep(static_cast<useconds_t>(IDLE_SECONDS * 1e6));
  double client_used = cpu_seconds(client) - client_before, server_used = cpu_seconds(server) - server_before;
  std::printf("watching the idle tree for %.0f s: client %.2f s of processor (%.1f%%), server %.2f s (%.1f%%)\n",
              IDLE_SECONDS, client_used, 100 * client_used / IDLE_SECONDS, server_used,
              100 * server_used / IDLE_SECONDS);

  kill(client, SIGINT);
  wait_for_output("Stopped watching", 2);
  type("quit\n");
  finish(client);
  finish(server);
  close(typed);
  std::filesystem::remove_all(folder);
  return 0;
}
