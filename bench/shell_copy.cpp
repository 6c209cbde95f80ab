// shell_copy.cpp — what MirvoShell's progress box costs a copy: the same
// large file moved by F5 in the shell (its client on a terminal of its own)
// and by put/GET in the command interpreter, each timed from the key or the
// command to the moment the whole file stands at the other side under its
// name. The shell's time is given as a share of the interpreter's.
//
// The speed of the cable between two cores is not steady on every machine:
// on a virtual machine the host may move its processors about, and the
// time one core takes to see another's write changes severalfold for
// seconds at a time. So each run is bracketed by a measure of the bare
// handshake limit just before and just after it; a run whose two limits
// disagree by more than a quarter saw the machine change under it and is
// run again, and every kept run counts as its rate's share of its limit.
//
// Usage: bench_shell_copy [MB] [trials]. 100 MB and one trial by default;
// with several trials each kind keeps the median of its shares.
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "handshake_limit.h"
#include "programs.h"

using namespace mirvo::bench;

namespace {

constexpr size_t MB = 1024 * 1024;
std::string folder, program;

// Waits until `path` is a file of `size` bytes: the receiver gives the file
// its name only once it is complete.
void wait_for_file(const std::string& path, size_t size) {
  struct stat st;
  while (stat(path.c_str(), &st) != 0 || static_cast<size_t>(st.st_size) != size) usleep(1000);
}

// Both sides' folders with their configuration, the file in place on the
// sending side, a fresh cable; returns the path where the copy will arrive.
std::string prepare(bool get, bool shell) {
  std::string srv = folder + "/srv", cli = folder + "/cli";
  std::filesystem::remove_all(srv);
  std::filesystem::remove_all(cli);
  for (const std::string& d : {srv, cli, srv + "cfg", cli + "cfg"}) mkdir(d.c_str(), 0755);
  std::string cfg = std::string("[MIRVO]\nTimeout = 10\nHashMark = No\nOverwritting = Yes\nCRC = No\nShell = ") +
                    (shell ? "Yes" : "No") + "\n";
  std::ofstream(srv + "cfg/mirvo.cfg") << cfg;
  std::ofstream(cli + "cfg/mirvo.cfg") << cfg;
  std::filesystem::create_hard_link(folder + "/data", (get ? srv : cli) + "/big");
  std::filesystem::remove(folder + "/cable");
  return (get ? cli : srv) + "/big";
}

pid_t start_server() {
  pid_t server = start({program, "-s"}, folder + "/srv", 1, folder + "/cable", "/dev/null", folder + "/server.out");
  wait_for_text(folder + "/server.out", "Connecting");
  return server;
}

// put or GET in the interpreter: seconds from the command to the file.
double interpreter(bool get, size_t size) {
  std::string arrives = prepare(get, false);
  pid_t server = start_server();
  int in[2];
  if (pipe(in) != 0) std::exit(1);
  int out = open((folder + "/client.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_t client = spawn({program}, folder + "/cli", 0, folder + "/cable", in[0], out);
  close(in[0]);
  close(out);
  wait_for_text(folder + "/client.out", ">>");
  std::string command = get ? "GET big\n" : "put big\n";
  double t0 = now();
  if (write(in[1], command.data(), command.size()) != static_cast<ssize_t>(command.size())) std::exit(1);
  wait_for_file(arrives, size);
  double seconds = now() - t0;
  const char quit[] = "quit\n";
  if (write(in[1], quit, sizeof quit - 1) < 0) std::exit(1);
  close(in[1]);
  if (finish(client) < 0 || finish(server) < 0) {
    std::fprintf(stderr, "the interpreter's %s failed\n", get ? "GET" : "put");
    std::exit(1);
  }
  return seconds;
}

// F5 in MirvoShell on an 80 x 25 terminal: seconds from the key to the file.
double shell(bool get, size_t size) {
  std::string arrives = prepare(get, true);
  pid_t server = start_server();
  int master = -1;
  struct winsize size_of_screen {};
  size_of_screen.ws_row = 25;
  size_of_screen.ws_col = 80;
  std::fflush(nullptr);
  pid_t client = forkpty(&master, nullptr, nullptr, &size_of_screen);
  if (client == 0) {
    pin(0);
    if (chdir((folder + "/cli").c_str()) != 0) _exit(120);
    setenv("MIRVO_CABLE", (folder + "/cable").c_str(), 1);
    unsetenv("MIRVO_CABLE_END");
    unsetenv("LINES");
    unsetenv("COLUMNS");
    setenv("MIRVODIR", (folder + "/clicfg").c_str(), 1);
    setenv("TERM", "xterm", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(122);
  }
  // What the shell draws is read at once, as a terminal would.
  std::atomic<bool> ready{false};
  std::thread reader([&] {
    std::string seen;
    char buffer[65536];
    for (;;) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      if (!ready) {
        seen.append(buffer, static_cast<size_t>(n));
        if (seen.find("F10=LQuit") != std::string::npos) ready = true;
      }
    }
  });
  while (!ready) usleep(10000);
  sleep(2);  // both panels loaded
  auto type = [&](const std::string& keys) {
    if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::exit(1);
  };
  if (get) type("\t");
  usleep(300000);
  type("\033OB");  // Down, from ".." onto the file
  usleep(300000);
  double t0 = now();
  type("\033[15~");  // F5
  wait_for_file(arrives, size);
  double seconds = now() - t0;
  sleep(1);
  type("\033[21;2~");  // Shift+F10: the server ends too
  if (finish(client) < 0 || finish(server) < 0) {
    std::fprintf(stderr, "the shell's F5 (%s) failed\n", get ? "from the server" : "to the server");
    std::exit(1);
  }
  close(master);
  reader.join();
  return seconds;
}

// One measured run of a kind: its seconds and its rate's share of the
// handshake limit around it. Runs the kind again while the limits before
// and after it disagree (at most a few times; the last run then counts).
struct Run {
  double seconds = 0, share = 0, limit = 0;
};
Run measure(bool get, bool in_shell, size_t size) {
  constexpr long PHASES = 400000;
  Run r;
  for (int attempt = 0; attempt < 4; ++attempt) {
    double before = handshake_limit(folder, PHASES);
    r.seconds = in_shell ? shell(get, size) : interpreter(get, size);
    double after = handshake_limit(folder, PHASES);
    r.limit = (before + after) / 2;
    r.share = size / r.seconds / r.limit;
    double agree = before / after;
    if (agree > 0.8 && agree < 1.25) break;
    std::fprintf(stderr, "(the machine changed during a run: limit %.0f then %.0f kB/s; once more)\n", before / 1e3,
                 after / 1e3);
  }
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  size_t megabytes = argc > 1 ? static_cast<size_t>(std::max(1, std::atoi(argv[1]))) : 100;
  int trials = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  program = mirvo_beside(argv[0]);
  char tmpl[] = "/tmp/mirvo_bench_XXXXXX";
  folder = mkdtemp(tmpl);
  const size_t size = megabytes * MB;
  make_file(folder + "/data", size);

  // [get][shell]; the kinds take turns so that load elsewhere on the
  // machine hurts them alike.
  std::vector<double> shares[2][2], seconds[2][2];
  for (int t = 0; t < trials; ++t) {
    for (int get : {0, 1}) {
      for (int in_shell : {0, 1}) {
        Run r = measure(get, in_shell, size);
        shares[get][in_shell].push_back(r.share);
        seconds[get][in_shell].push_back(r.seconds);
      }
    }
  }
  std::printf("%zu MB file, CRC off, median of %d; each rate as a share of the handshake limit around its run\n",
              megabytes, trials);
  std::printf("%-28s  %-22s  %-22s  %-17s  %s\n", "", "interpreter", "shell", "shell/interpreter", "target");
  for (int get : {0, 1}) {
    double interp = median(shares[get][0]), in_shell = median(shares[get][1]);
    // The shell's time for the same share of the limit, against the interpreter's.
    double ratio = interp / in_shell;
    std::printf("%-28s  %6.1f s  %5.3f limit  %6.1f s  %5.3f limit  %5.3f              <= 1.05  %s\n",
                get ? "from the server (GET / F5)" : "to the server (put / F5)", median(seconds[get][0]), interp,
                median(seconds[get][1]), in_shell, ratio, ratio <= 1.05 ? "met" : "MISSED");
  }
  std::filesystem::remove_all(folder);
  return 0;
}
