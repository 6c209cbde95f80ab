// listing.cpp — big folders: listing and sorting 65,535 entries on this
// computer, and a 20,000-entry folder listed by `dir` over the virtual cable
// between the built programs. Each time is given as a ratio to the time the
// listing's bytes take on the wire at the bare handshake limit (one byte per
// strobe phase) measured in the same run; the sort's share shows that it
// does not dominate. The old bubble sort is timed beside the new one on a
// smaller listing, where it still ends.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/global.h"
#include "files/listing.h"
#include "files/sort.h"
#include "handshake_limit.h"
#include "link/buffers.h"
#include "programs.h"

using namespace mirvo;
using namespace mirvo::bench;

namespace {

constexpr int LOCAL_ENTRIES = 65535;
constexpr int CABLE_ENTRIES = 20000;
constexpr int BUBBLE_LINES = 4096;
constexpr int TRIALS = 3;  // the best run counts
constexpr long LIMIT_PHASES = 2000000;

// Makes `count` empty files with mixed names in `dir`, created out of order.
void make_entries(const std::string& dir, int count) {
  mkdir(dir.c_str(), 0755);
  for (int i = 0; i < count; ++i) {
    int k = static_cast<int>((static_cast<long>(i) * 7919) % count);
    char name[64];
    std::snprintf(name, sizeof name, "%s%05d.%s", k % 3 ? "File" : "doc-", k, k % 2 ? "txt" : "c");
    std::fclose(std::fopen((dir + "/" + name).c_str(), "w"));
  }
}

// `count` listing lines of names made as make_entries makes them.
std::vector<char> lines_of(int count) {
  std::vector<char> lines(static_cast<size_t>(count) * LISTING_LINE + 1);
  for (int i = 0; i < count; ++i) {
    int k = static_cast<int>((static_cast<long>(i) * 7919) % count);
    char name[64];
    std::snprintf(name, sizeof name, "%s%05d.%s", k % 3 ? "File" : "doc-", k, k % 2 ? "txt" : "c");
    format_listing_line(&lines[static_cast<size_t>(i) * LISTING_LINE], name, {ENTRY_FILE, k % 977, 946782245 + k},
                        0);
  }
  return lines;
}

// This process's processor seconds (user and system): on a shared machine
// they tell the work apart from the waiting for a core.
double cpu_now() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// The best processor time of `work` over the trials.
template <typename Work>
double best_time(Work work) {
  double best = 1e30;
  for (int t = 0; t < TRIALS; ++t) {
    double t0 = cpu_now();
    work();
    best = std::min(best, cpu_now() - t0);
  }
  return best;
}

// Seconds a client spends from its start to its end with `commands`.
double client_run(const std::string& program, const std::string& folder, const std::string& commands,
                  std::string* output) {
  std::string srv = folder + "/srv", cli = folder + "/cli";
  std::filesystem::remove(folder + "/cable");
  std::ofstream(folder + "/commands") << commands;
  const std::string cable = folder + "/cable";
  pid_t server = start({program, "-s"}, srv, 1, cable, "/dev/null", folder + "/server.out");
  wait_for_text(folder + "/server.out", "Connecting");
  double t0 = now();
  pid_t client = start({program}, cli, 0, cable, folder + "/commands", folder + "/client.out");
  bool ok = finish(client) >= 0;
  double t = now() - t0;
  ok = finish(server) >= 0 && ok;
  if (output != nullptr) *output = read_text(folder + "/client.out");
  if (!ok) {
    std::fprintf(stderr, "the client or the server failed:\n%s\n", read_text(folder + "/client.out").c_str());
    std::exit(1);
  }
  return t;
}

}  // namespace

int main(int, char** argv) {
  std::string program = mirvo_beside(argv[0]);
  char tmpl[] = "/tmp/mirvo_bench_XXXXXX";
  std::string folder = mkdtemp(tmpl);
  double limit = 0;
  for (int t = 0; t < TRIALS; ++t) limit = std::max(limit, handshake_limit(folder, LIMIT_PHASES));
  auto wire = [&](double bytes) { return bytes / limit; };
  std::printf("handshake limit: %.0f kB/s (best of %d); wire time = listing bytes / limit\n", limit / 1e3, TRIALS);

  // This computer: the whole folder is read and sorted, then DirectoryLines
  // (at most 32,767) entries kept.
  reset_settings();
  dirbuf_lines = 32767;
  allocate_buffers();
  std::string many = folder + "/many";
  make_entries(many, LOCAL_ENTRIES);
  char here[PATH_BUF];
  if (getcwd(here, sizeof here) == nullptr || chdir(many.c_str()) != 0) return 1;
  double listed = best_time([] { list_dir("", dir_buffer, dir_buffer_size); });
  if (chdir(here) != 0) return 1;
  int kept = static_cast<int>(std::strlen(dir_buffer) / LISTING_LINE);
  double all_bytes = static_cast<double>(LOCAL_ENTRIES) * LISTING_LINE;
  std::printf("\nlocal folder of %d entries (DirectoryLines 32767, %d kept), processor seconds\n", LOCAL_ENTRIES,
              kept);
  std::printf("  read, sort and cut   %7.3f s   %6.3f of the wire time of %d lines (%.2f s)\n", listed,
              listed / wire(all_bytes), LOCAL_ENTRIES, wire(all_bytes));
  std::vector<char> lines = lines_of(LOCAL_ENTRIES);
  for (char order : {'N', 'E', 'S', 'D'}) {
    double sorted = best_time([&] {
      std::vector<char> copy = lines;
      sort_listing(copy.data(), LOCAL_ENTRIES, order);
    });
    std::printf("  sort %d lines by %c  %7.3f s   %6.3f of the wire time   %4.1f%% of the line above\n", LOCAL_ENTRIES,
                order, sorted, sorted / wire(all_bytes), 100 * sorted / listed);
  }
  std::vector<char> few = lines_of(BUBBLE_LINES);
  double merge = best_time([&] {
    std::vector<char> copy = few;
    sort_listing(copy.data(), BUBBLE_LINES, 'N');
  });
  double bubble = best_time([&] {
    std::vector<char> copy = few;
    setrid_obsah(copy.data(), 0, BUBBLE_LINES - 1, 'N');
  });
  std::printf("  %d lines by N: merge sort %.4f s, the old bubble sort %.3f s\n", BUBBLE_LINES, merge, bubble);

  // Over the cable: `dir` on a server folder of 20,000 entries, less the
  // time of a session that only connects and quits.
  for (const char* d : {"/cli", "/srvcfg", "/clicfg"}) mkdir((folder + d).c_str(), 0755);
  std::string cfg = "[MIRVO]\nTimeout = 10\nShell = No\nDirectoryLines = 32767\n";
  std::ofstream(folder + "/srvcfg/mirvo.cfg") << cfg;
  std::ofstream(folder + "/clicfg/mirvo.cfg") << cfg;
  make_entries(folder + "/srv", CABLE_ENTRIES);
  // What of it the server spends reading and sorting the folder (it keeps
  // the entries one counted string carries).
  dirbuf_lines = MAX_WIRE_LISTING_LINES;
  allocate_buffers();
  if (chdir((folder + "/srv").c_str()) != 0) return 1;
  double server_listing = best_time([] { list_dir("", dir_buffer, dir_buffer_size); });
  if (chdir(here) != 0) return 1;
  std::vector<char> cable_lines = lines_of(CABLE_ENTRIES);
  double server_sort = best_time([&] {
    std::vector<char> copy = cable_lines;
    sort_listing(copy.data(), CABLE_ENTRIES, 'N');
  });

  std::string out;
  double bare = 1e30, with_dir = 1e30;
  for (int t = 0; t < TRIALS; ++t) {
    bare = std::min(bare, client_run(program, folder, "quit\n", nullptr));
    with_dir = std::min(with_dir, client_run(program, folder, "dir\nquit\n", &out));
  }
  size_t totals = out.find(" kB in ");
  long lines_came = totals == std::string::npos ? 0 : std::atol(out.c_str() + totals + 7);
  double bytes = static_cast<double>(lines_came) * LISTING_LINE + 48;
  double dir_time = with_dir - bare;
  std::printf("\nserver folder of %d entries, `dir` over the virtual cable (DirectoryLines 32767)\n", CABLE_ENTRIES);
  std::printf("  %ld entries came (one counted string); %.0f bytes take %.3f s on the wire\n", lines_came, bytes,
              wire(bytes));
  std::printf("  dir: %.3f s (session %.3f s less %.3f s to connect and quit)  %.2f of the wire time\n", dir_time,
              with_dir, bare, dir_time / wire(bytes));
  std::printf("  of which the server reads, sorts and cuts the folder in %.3f processor s (%.2f of the wire time),\n"
              "  the sort by N alone %.3f s (%.3f of the wire time)\n",
              server_listing, server_listing / wire(bytes), server_sort, server_sort / wire(bytes));
  std::filesystem::remove_all(folder);
  return 0;
}
