// sync.cpp — `sync` against copying: the built programs, a server
// (`mirvo -s`) and a client on the virtual cable, with a tree of 1,000
// files in 10 folders, once with files of about 110 bytes and once with
// files of 8 kB. Times the copy of the whole tree (`put *`), a `sync put`
// and a `sync GET` of the unchanged copy, and a `sync put` after 10 files
// changed; each as the client's run less that of a client that only
// connects and leaves (best of a few trials, as the machine is shared).
// Checks that the unchanged syncs send nothing and the last sends exactly
// the 10 changed files, and gives the unchanged sync's cost as a share of
// the copy's.
//
// A sync reads one listing line per entry, and a listing line is 128
// characters on the wire whatever the entry: where files are smaller than
// that, the listings alone outweigh the copy's data, and no sync can come
// near a few per cent of the copy. The 8 kB tree shows the usual case.
//
// Usage: bench_sync [trials] (3 by default).
#include <sys/stat.h>
#include <time.h>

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

constexpr int FOLDERS = 10;
constexpr int PER_FOLDER = 100;
constexpr time_t OLD = 946782245;  // 2000-01-02 03:04:05 UTC
constexpr time_t NEW = OLD + 3600;

std::string folder, program, srv, cli;
int runs = 0, trials = 3;

void make(const std::string& path, const std::string& content, time_t mtime) {
  std::ofstream(path, std::ios::binary) << content;
  struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string file_path(const std::string& root, int d, int f) {
  return root + "/d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt";
}

// A client in its folder on core 0, its input and output in files.
pid_t start_client(const std::string& in, const std::string& out) {
  return start({program}, cli, 0, folder + "/cable", in, out);
}

// Runs a client with `commands` against the running server; returns its
// wall time in seconds and its output in `out`. Exits on a failed run.
double client(const std::string& commands, std::string* out) {
  std::string in = folder + "/commands" + std::to_string(runs);
  std::string output = folder + "/client" + std::to_string(runs++) + ".out";
  std::ofstream(in) << commands;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = start_client(in, output);
  long kb = finish(pid);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *out = read_text(output);
  if (kb < 0) {
    std::fprintf(stderr, "the client failed on:\n%s\n%s\n", commands.c_str(), out->c_str());
    std::exit(1);
  }
  return seconds;
}

void expect(const std::string& out, const std::string& text) {
  if (out.find(text) != std::string::npos) return;
  std::fprintf(stderr, "expected \"%s\" in:\n%s\n", text.c_str(), out.c_str());
  std::exit(1);
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The content of file number `n` of a tree of files of about `size` bytes.
std::string content(int n, size_t size) {
  std::string text = "file " + std::to_string(n);
  return text + std::string(size > text.size() + 1 ? size - text.size() - 1 : 0, '.') + "\n";
}

// Measures one tree of files of about `size` bytes, made fresh on the
// client; prints its figures. Exits on a failed check.
void measure(const std::string& label, size_t size) {
  for (const std::string& root : {srv, cli})
    for (int d = 0; d < FOLDERS; ++d) std::filesystem::remove_all(root + "/d" + std::to_string(d));
  for (int d = 0; d < FOLDERS; ++d) {
    mkdir((cli + "/d" + std::to_string(d)).c_str(), 0755);
    for (int f = 0; f < PER_FOLDER; ++f) make(file_path(cli, d, f), content(d * PER_FOLDER + f, size), OLD);
  }

  std::string out;
  double idle = 1e9, copy = 1e9, unchanged = 1e9, back = 1e9;
  for (int t = 0; t < trials; ++t) {
    idle = std::min(idle, client("LQUIT\n", &out));
    for (int d = 0; d < FOLDERS; ++d) std::filesystem::remove_all(srv + "/d" + std::to_string(d));
    copy = std::min(copy, client("put *\nLQUIT\n", &out));
    if (count_of(out, "Sending d") != FOLDERS * PER_FOLDER) {
      std::fprintf(stderr, "put * did not send 1,000 files:\n%s\n", out.c_str());
      std::exit(1);
    }
    for (const char* way : {"put", "GET"}) {
      double seconds = client(std::string("sync ") + way + "\nLQUIT\n", &out);
      expect(out, "0 of 1,000 files sent, 1,000 unchanged\n");
      if (count_of(out, "Sending d") + count_of(out, "Receiving d") != 0) {
        std::fprintf(stderr, "the unchanged sync %s moved files:\n%s\n", way, out.c_str());
        std::exit(1);
      }
      double& best = way[0] == 'p' ? unchanged : back;
      best = std::min(best, seconds);
    }
  }

  // Ten files change, one per folder: new content of another size, a later time.
  std::vector<std::string> changed;
  for (int d = 0; d < FOLDERS; ++d) {
    int f = (d * 37) % PER_FOLDER;
    make(file_path(cli, d, f), "changed " + std::to_string(d), NEW);
    changed.push_back("d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt");
  }
  double ten = client("sync put\nLQUIT\n", &out);
  expect(out, "10 of 1,000 files sent, 990 unchanged\n");
  size_t sent = count_of(out, "Sending d");
  for (const std::string& name : changed) {
    expect(out, "Sending " + name + " ");
    if (read_text(srv + "/" + name) != read_text(cli + "/" + name)) {
      std::fprintf(stderr, "%s did not arrive as changed\n", name.c_str());
      std::exit(1);
    }
  }

  double copy_cost = copy - idle, sync_cost = unchanged - idle, back_cost = back - idle, ten_cost = ten - idle;
  double share = sync_cost / copy_cost;
  std::printf("\n%s: %d files in %d folders, %.1f MB (best of %d trials)\n", label.c_str(), FOLDERS * PER_FOLDER,
              FOLDERS, FOLDERS * PER_FOLDER * static_cast<double>(content(0, size).size()) / 1e6, trials);
  std::printf("client that only connects and leaves: %.3f s (taken off the times below)\n", idle);
  std::printf("put * (copy of the tree):            %.3f s\n", copy_cost);
  std::printf("sync put, tree unchanged:            %.3f s  = %.1f%% of the copy  target < 5%%  %s\n", sync_cost,
              100 * share, share < 0.05 ? "met" : "missed");
  std::printf("sync GET, tree unchanged:            %.3f s  = %.1f%% of the copy\n", back_cost,
              100 * back_cost / copy_cost);
  std::printf("sync put after 10 files changed:     %.3f s  sent %zu files (exactly the 10 changed: %s)\n", ten_cost,
              sent, sent == changed.size() ? "yes" : "NO");
}

}  // namespace

int main(int argc, char** argv) {
  trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  program = mirvo_beside(argv[0]);
  folder = pair_folders("[MIRVO]\nTimeout = 10\nShell = No\nHashMark = No\nOverwritting = Yes\nProcessSubDir = Yes\n"
                        "KeepTimeStamp = Yes\nCRC = No\n",
                        &srv, &cli);
  pid_t server = start({program, "-s"}, srv, 1, folder + "/cable", "/dev/null", folder + "/server.out");
  wait_for_text(folder + "/server.out", "Connecting");
  std::printf("listing lines are 128 characters each: 1,000 entries list as 128 kB\n");
  measure("files of about 110 bytes (smaller than their listing lines)", 110);
  measure("files of 8 kB", 8192);
  std::string out;
  client("quit\n", &out);
  finish(server);
  std::filesystem::remove_all(folder);
  return 0;
}
