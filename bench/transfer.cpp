// transfer.cpp — files end to end: the built programs, a server (`mirvo -s`)
// and a client, move one large file by PUT and by GET over the virtual cable
// with the CRC off and on. The rates are given as a share of the bare
// handshake limit measured in the same run (the machine is shared and noisy,
// so the ratios are what counts), beside the peak resident size of both
// programs for two file sizes: it must not grow with the file.
//
// Usage: bench_transfer [--loaded[=N]] [trials]. With --loaded, each trial
// also moves the file with N busy processes (one per core by default)
// spinning beside the pair, and the loaded rates are given as a share of
// the quiet ones of the same run. 5 trials by default.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "handshake_limit.h"
#include "programs.h"

using namespace mirvo::bench;

namespace {

constexpr size_t MB = 1024 * 1024;
int trials = 5;  // runs of each kind; the best one counts
constexpr long LIMIT_PHASES = 2000000;

std::string folder, program;

bool same_files(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::vector<char> ba(MB), bb(MB);
  for (;;) {
    fa.read(ba.data(), MB);
    fb.read(bb.data(), MB);
    if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
    if (fa.gcount() == 0) return true;
  }
}

struct Result {
  double rate = 0;  // bytes per second, as the client's progress display gives it
  long client_kb = 0, server_kb = 0;
};

Result run(bool get, bool crc, size_t size) {
  std::string srv = folder + "/srv", cli = folder + "/cli";
  for (const std::string& d : {srv, cli, srv + "cfg", cli + "cfg"}) mkdir(d.c_str(), 0755);
  std::string cfg = std::string("[MIRVO]\nTimeout = 10\nShell = No\nHashMark = No\nOverwritting = Yes\nCRC = ") +
                    (crc ? "Yes" : "No") + "\n";
  std::ofstream(srv + "cfg/mirvo.cfg") << cfg;
  std::ofstream(cli + "cfg/mirvo.cfg") << cfg;
  std::string source = folder + "/data" + std::to_string(size);
  std::string from = (get ? srv : cli) + "/big", to = (get ? cli : srv) + "/big";
  std::filesystem::remove(from);
  std::filesystem::remove(to);
  std::filesystem::create_hard_link(source, from);
  std::filesystem::remove(folder + "/cable");
  std::ofstream(folder + "/commands") << (get ? "GET big\nquit\n" : "put big\nquit\n");

  const std::string cable = folder + "/cable";
  pid_t server = start({program, "-s"}, srv, 1, cable, "/dev/null", folder + "/server.out");
  wait_for_text(folder + "/server.out", "Connecting");
  pid_t client = start({program}, cli, 0, cable, folder + "/commands", folder + "/client.out");
  Result r;
  r.client_kb = finish(client);
  r.server_kb = finish(server);
  std::string out = read_text(folder + "/client.out");
  size_t at = out.rfind(" OK (");
  if (at != std::string::npos) r.rate = std::atof(out.c_str() + at + 5);
  if (r.client_kb < 0 || r.server_kb < 0 || !same_files(source, to)) {
    std::fprintf(stderr, "%s of %zu MB with CRC %s failed:\n%s\n", get ? "GET" : "PUT", size / MB,
                 crc ? "on" : "off", out.c_str());
    std::exit(1);
  }
  std::filesystem::remove(to);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int busy = loaded_option(argc, argv);
  if (argc > 1) trials = std::max(1, std::atoi(argv[1]));
  program = mirvo_beside(argv[0]);
  BusyLoad load(std::max(0, busy));
  load.pause();
  char tmpl[] = "/tmp/mirvo_bench_XXXXXX";
  folder = mkdtemp(tmpl);
  make_file(folder + "/data" + std::to_string(20 * MB), 20 * MB);
  make_file(folder + "/data" + std::to_string(100 * MB), 100 * MB);

  // [get][crc]; trials interleave the kinds so that load elsewhere on the
  // machine hurts them alike, and each keeps its best run. The CRC cost is
  // taken from pairs: each trial runs CRC off and on back to back, and the
  // median of the pairs' ratios counts, since the machine's noise between
  // trials is larger than the cost itself.
  double limit = 0;
  Result best[2][2], loaded[2];
  std::vector<double> pair_ratio[2];
  for (int t = 0; t < trials; ++t) {
    limit = std::max(limit, handshake_limit(folder, LIMIT_PHASES));
    for (int get : {0, 1}) {
      Result r[2];
      for (int crc : {0, 1}) {
        r[crc] = run(get, crc, 20 * MB);
        if (r[crc].rate > best[get][crc].rate) best[get][crc] = r[crc];
      }
      pair_ratio[get].push_back(r[1].rate / r[0].rate);
      if (busy < 0) continue;
      load.resume();
      const Result l = run(get, false, 20 * MB);
      load.pause();
      if (l.rate > loaded[get].rate) loaded[get] = l;
    }
  }
  Result large[2] = {run(false, false, 100 * MB), run(true, false, 100 * MB)};

  std::printf("handshake limit: %.0f kB/s (best of %d)\n", limit / 1e3, trials);
  std::printf("20 MB file  CRC   rate        of limit  target  CRC cost (median of pairs)\n");
  for (int get : {0, 1}) {
    double off = best[get][0].rate, on = best[get][1].rate;
    std::vector<double>& ratios = pair_ratio[get];
    std::sort(ratios.begin(), ratios.end());
    double cost = 1 - ratios[ratios.size() / 2];
    std::printf("%-10s  off  %6.0f kB/s  %6.2f    %5.2f   %-6s\n", get ? "GET" : "PUT", off / 1e3, off / limit,
                0.90, off / limit >= 0.90 ? "met" : "MISSED");
    std::printf("%-10s  on   %6.0f kB/s  %6.2f            %5.1f%%   <= 2%%  %s\n", "", on / 1e3, on / limit,
                100 * cost, cost <= 0.02 ? "met" : "MISSED");
  }
  if (busy >= 0) {
    std::printf("20 MB file, CRC off, with %d busy processes beside the pair (best of %d):\n", busy, trials);
    for (int get : {0, 1}) {
      const double share = loaded[get].rate / best[get][0].rate;
      std::printf("%-10s  %6.0f kB/s  of quiet %5.2f  target  0.50   %s\n", get ? "GET" : "PUT",
                  loaded[get].rate / 1e3, share, share >= 0.50 ? "met" : "MISSED");
    }
  }
  std::printf("peak resident size, client / server (CRC off):\n");
  for (int get : {0, 1})
    std::printf("  %s  20 MB: %ld / %ld kB   100 MB: %ld / %ld kB\n", get ? "GET" : "PUT",
                best[get][0].client_kb, best[get][0].server_kb, large[get].client_kb, large[get].server_kb);
  std::printf("  (100 MB by PUT %.0f kB/s, by GET %.0f kB/s)\n", large[0].rate / 1e3, large[1].rate / 1e3);
  std::filesystem::remove_all(folder);
  return 0;
}
