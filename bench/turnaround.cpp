// turnaround.cpp — what a file or a command costs beyond its data, end to end
// with the built programs over the virtual cable: the cost per file of a tree
// (a tree of many 1000-byte files against one file of the same total size),
// by PUT and by GET, CRC off and on; the round trip of one command (`pwd`,
// `dir` of an empty folder); a client's start to its prompt; and how much
// processor the programs take while they wait. Times are given in phases of
// the bare handshake limit measured in the same trial, and as medians of
// the trials with their spread, since the machine is shared and noisy.
//
// Usage: bench_turnaround [--loaded[=N]] [files [commands [trials]]], by
// default 1000 files, 1000 commands and 5 trials. With --loaded, N busy
// processes (one per core by default) spin beside the pair throughout, but
// for the yardstick, which is taken quiet so that phases mean the same.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "handshake_limit.h"
#include "programs.h"

using namespace mirvo::bench;

namespace {

constexpr size_t FILE_BYTES = 1000;
constexpr long LIMIT_PHASES = 2000000;
constexpr double IDLE_SECONDS = 10;
constexpr double SERVER_WAITS_FIRST = 1;  // how long a server waits before the timed client starts
constexpr double CLIENT_SETTLES = 0.1;     // how long a client at its prompt settles before it is timed

std::string folder, program;
int files = 1000, commands = 1000, trials = 5;

std::string srv() { return folder + "/srv"; }
std::string cli() { return folder + "/cli"; }
std::string cable() { return folder + "/cable"; }

void fail(const std::string& what, const std::string& output) {
  std::fprintf(stderr, "%s failed:\n%s\n", what.c_str(), output.c_str());
  std::exit(1);
}

// A file of `size` bytes of a pattern that `seed` varies.
void make_file(const std::string& path, size_t size, uint32_t seed) {
  std::vector<char> bytes(size);
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
}

void configure(bool crc) {
  std::string cfg = std::string("[MIRVO]\nTimeout = 10\nShell = No\nOverwritting = Yes\nCRC = ") +
                    (crc ? "Yes" : "No") + "\n";
  for (const std::string& d : {srv(), cli()}) {
    std::filesystem::create_directories(d + "cfg");
    std::ofstream(d + "cfg/mirvo.cfg") << cfg;
  }
}

// A server waiting for its first client on a fresh cable.
pid_t start_server() {
  std::filesystem::remove(cable());
  pid_t server = start({program, "-s"}, srv(), 1, cable(), "/dev/null", folder + "/server.out");
  wait_for_text(folder + "/server.out", "Connecting");
  return server;
}

// A pipe for a client's output, wide enough that the client never waits for
// the reader.
void output_pipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) std::exit(1);
  fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
}

// Reads `fd` into `out` until `text` has come; false at the end of the output.
bool read_until(int fd, std::string& out, const std::string& text) {
  char chunk[4096];
  while (out.find(text) == std::string::npos) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    out.append(chunk, static_cast<size_t>(n));
  }
  return true;
}

// One connection running `script` (one command a line, then quit); returns
// the seconds from the client's first prompt to its end.
double session(const std::string& script, bool crc) {
  configure(crc);
  std::ofstream(folder + "/script") << script << "quit\n";
  pid_t server = start_server();
  int out[2];
  output_pipe(out);
  int in = open((folder + "/script").c_str(), O_RDONLY | O_CLOEXEC);
  pid_t client = spawn({program}, cli(), 0, cable(), in, out[1]);
  close(in);
  close(out[1]);
  std::string text;
  bool prompted = read_until(out[0], text, ">>");
  double t0 = now();
  long client_kb = finish(client);
  double t1 = now();
  read_until(out[0], text, "\x01");  // the rest, for a failure's message
  close(out[0]);
  if (!prompted || client_kb < 0 || finish(server) < 0) fail("The session\n" + script, text);
  return t1 - t0;
}

std::vector<std::string> tree_names() {
  std::vector<std::string> names;
  char name[32];
  for (int i = 0; i < files; ++i) {
    std::snprintf(name, sizeof name, "f%05d", i);
    names.push_back(name);
  }
  return names;
}

// Places the tree (or the one file) in the sender's folder by hard links, so
// that the receiver starts from nothing.
void place(const std::string& from_dir, const std::string& to_dir, bool tree) {
  for (const std::string& d : {srv(), cli()}) {
    std::filesystem::remove_all(d + "/tree");
    std::filesystem::remove(d + "/one");
  }
  if (!tree) {
    std::filesystem::create_hard_link(folder + "/one", from_dir + "/one");
    return;
  }
  std::filesystem::create_directory(from_dir + "/tree");
  for (const std::string& n : tree_names())
    std::filesystem::create_hard_link(folder + "/tree/" + n, from_dir + "/tree/" + n);
  (void)to_dir;
}

void check_arrived(const std::string& to_dir, bool tree) {
  std::vector<std::string> names = tree ? tree_names() : std::vector<std::string>{""};
  for (const std::string& n : names) {
    std::string got = tree ? to_dir + "/tree/" + n : to_dir + "/one";
    std::string want = tree ? folder + "/tree/" + n : folder + "/one";
    if (read_text(got) != read_text(want)) fail("The transfer of " + got, "it arrived different");
  }
}

// Seconds for moving the tree (or the one large file) by PUT or GET.
double move(bool get, bool crc, bool tree) {
  const std::string from = get ? srv() : cli(), to = get ? cli() : srv();
  place(from, to, tree);
  double t = session(std::string(get ? "GET " : "put ") + (tree ? "tree" : "one") + "\n", crc);
  check_arrived(to, tree);
  return t;
}

std::string repeated(const std::string& line, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += line;
  return s;
}

// Nanoseconds the process `pid` has run on a processor, from /proc.
double cpu_ns(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = -1;
  in >> ns;
  return ns;
}

struct Waiting {
  double prompt_s = 0;      // client start to prompt
  double server_cmd = 0;    // share of one core: server waiting for a command
  double client_prompt = 0; // client at its prompt
  double server_client = 0; // server waiting for a client
  double break_s = 0;       // Ctrl-C to the end of a waiting server
};

Waiting waiting() {
  Waiting w;
  configure(false);
  pid_t server = start_server();
  usleep(static_cast<useconds_t>(SERVER_WAITS_FIRST * 1e6));
  int in[2], out[2];
  output_pipe(out);
  if (pipe2(in, O_CLOEXEC) != 0) std::exit(1);
  double t0 = now();
  pid_t client = spawn({program}, cli(), 0, cable(), in[0], out[1]);
  close(in[0]);
  close(out[1]);
  std::string text;
  if (!read_until(out[0], text, ">>")) fail("A client's start", text);
  w.prompt_s = now() - t0;
  // The server's window opens as its wait begins; the client's a moment
  // later, once it has written its prompt and sits in its read.
  double s0 = cpu_ns(server), i0 = now();
  usleep(static_cast<useconds_t>(CLIENT_SETTLES * 1e6));
  double c0 = cpu_ns(client), j0 = now();
  usleep(static_cast<useconds_t>((IDLE_SECONDS - CLIENT_SETTLES) * 1e6));
  double s1 = cpu_ns(server), c1 = cpu_ns(client), i1 = now();
  w.server_cmd = (s1 - s0) / 1e9 / (i1 - i0);
  w.client_prompt = (c1 - c0) / 1e9 / (i1 - j0);
  if (write(in[1], "quit\n", 5) != 5) std::exit(1);
  close(in[1]);
  read_until(out[0], text, "\x01");
  close(out[0]);
  if (finish(client) < 0 || finish(server) < 0) fail("The idle session", text);

  server = start_server();
  s0 = cpu_ns(server), i0 = now();
  usleep(static_cast<useconds_t>(IDLE_SECONDS * 1e6));
  s1 = cpu_ns(server), i1 = now();
  w.server_client = (s1 - s0) / 1e9 / (i1 - i0);
  double b0 = now();
  kill(server, SIGINT);
  int status = 0;
  waitpid(server, &status, 0);
  w.break_s = now() - b0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 255) fail("Ctrl-C to a waiting server", read_text(folder + "/server.out"));
  return w;
}

struct Figures {
  std::vector<double> v;
  void add(double x) { v.push_back(x); }
  double median() {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  }
  double low() { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
  double high() { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

void row(const char* what, Figures& f, double target, const char* unit = "") {
  const double m = f.median();
  std::printf("  %-36s %10.0f%s  [%.0f .. %.0f]", what, m, unit, f.low(), f.high());
  if (target > 0) std::printf("  target <= %.0f %s", target, m <= target ? "met" : "MISSED");
  std::printf("\n");
}

void share_row(const char* what, Figures& f, double target) {
  const double m = f.median();
  std::printf("  %-36s %9.3f%%  [%.3f .. %.3f]  target <= %.0f%% %s\n", what, 100 * m, 100 * f.low(),
              100 * f.high(), 100 * target, m <= target ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  const int busy = loaded_option(argc, argv);
  if (argc > 1) files = std::max(1, std::atoi(argv[1]));
  if (argc > 2) commands = std::max(1, std::atoi(argv[2]));
  if (argc > 3) trials = std::max(1, std::atoi(argv[3]));
  program = mirvo_beside(argv[0]);
  char tmpl[] = "/tmp/mirvo_turnaround_XXXXXX";
  folder = mkdtemp(tmpl);
  std::filesystem::create_directories(folder + "/tree");
  for (const std::string& d : {srv(), cli(), srv() + "/empty"}) std::filesystem::create_directories(d);
  int seed = 0;
  for (const std::string& n : tree_names()) make_file(folder + "/tree/" + n, FILE_BYTES, ++seed);
  make_file(folder + "/one", FILE_BYTES * static_cast<size_t>(files), 0);
  BusyLoad load(std::max(0, busy));
  load.pause();

  Figures phase_ns, per_file[2][2], per_file_us[2][2], pwd, pwd_us, dir, dir_us, prompt_ms, prompt_phases, server_cmd, client_prompt, server_client,
      break_ms;
  for (int t = 0; t < trials; ++t) {
    // Trials interleave the kinds, so that load elsewhere on the machine
    // hurts them alike; each figure is taken against this trial's phase.
    const double phase = 1 / handshake_limit(folder, LIMIT_PHASES);
    phase_ns.add(phase * 1e9);
    load.resume();
    for (int get : {0, 1})
      for (int crc : {0, 1}) {
        const double tree = move(get, crc, true), one = move(get, crc, false);
        per_file[get][crc].add((tree - one) / files / phase);
        per_file_us[get][crc].add((tree - one) / files * 1e6);
      }
    const double none = session("", false);
    const double pwd_s = (session(repeated("pwd\n", commands), false) - none) / commands;
    pwd.add(pwd_s / phase);
    pwd_us.add(pwd_s * 1e6);
    const double cd = session("cd empty\n", false);
    const double dir_s = (session("cd empty\n" + repeated("dir\n", commands), false) - cd) / commands;
    dir.add(dir_s / phase);
    dir_us.add(dir_s * 1e6);
    const Waiting w = waiting();
    prompt_ms.add(w.prompt_s * 1e3);
    prompt_phases.add(w.prompt_s / phase);
    server_cmd.add(w.server_cmd);
    client_prompt.add(w.client_prompt);
    server_client.add(w.server_client);
    break_ms.add(w.break_s * 1e3);
    load.pause();
    std::fprintf(stderr, "trial %d of %d done\n", t + 1, trials);
  }

  std::printf("%d trials; each figure is the median, [lowest .. highest] beside it\n", trials);
  if (busy >= 0) std::printf("loaded: %d busy processes beside the pair (paused for the yardstick)\n", busy);
  std::printf("one phase of the bare handshake limit: %.0f ns  [%.0f .. %.0f]\n", phase_ns.median(), phase_ns.low(),
              phase_ns.high());
  std::printf("cost per file of a tree (%d files of %zu bytes minus one file of %zu bytes), in phases:\n", files,
              FILE_BYTES, FILE_BYTES * static_cast<size_t>(files));
  const char* names[2][2] = {{"PUT, CRC off", "PUT, CRC on"}, {"GET, CRC off", "GET, CRC on"}};
  for (int get : {0, 1})
    for (int crc : {0, 1}) row(names[get][crc], per_file[get][crc], 1000);
  std::printf("  the same in microseconds:\n");
  for (int get : {0, 1})
    for (int crc : {0, 1}) row(names[get][crc], per_file_us[get][crc], 0, " us");
  std::printf("round trip of one command (batch of %d), in phases, then in microseconds:\n", commands);
  row("pwd", pwd, 1000);
  row("dir of an empty folder", dir, 1000);
  row("pwd", pwd_us, 0, " us");
  row("dir of an empty folder", dir_us, 0, " us");
  std::printf("client start to prompt, against a server waiting %.0f s:\n", SERVER_WAITS_FIRST);
  row("in milliseconds", prompt_ms, 0, " ms");
  row("in phases", prompt_phases, 0);
  std::printf("processor used while waiting %.0f s, share of one core:\n", IDLE_SECONDS);
  share_row("server waiting for its next command", server_cmd, 0.01);
  share_row("client at its prompt", client_prompt, 0);
  share_row("server waiting for a client", server_client, 0.01);
  std::printf("Ctrl-C to a server waiting for a client, until it ended:\n");
  row("in milliseconds", break_ms, 0, " ms");
  std::filesystem::remove_all(folder);
  return 0;
}
