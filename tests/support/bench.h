// bench.h — a server and clients of the real program joined by a virtual
// cable in a scratch folder: "srv" is the server's folder, "cli" the
// client's; their mirvo.cfg files sit apart in "srvcfg" and "clicfg" (found
// through MIRVODIR) so that listings show only what a test put there;
// "cable" is the cable file.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <deque>
#include <vector>

#include "process.h"

namespace mirvo::testing {

class Bench {
 public:
  // `settings` are extra "[MIRVO]" lines for both sides' files.
  explicit Bench(const std::string& settings = "") {
    for (const std::string& d : {server_dir(), client_dir(), server_cfg(), client_cfg()})
      mkdir(d.c_str(), 0755);
    std::string cfg = "[MIRVO]\nTimeout = 2\nShell = No\n" + settings;
    write_file(server_cfg() + "/mirvo.cfg", cfg);
    write_file(client_cfg() + "/mirvo.cfg", cfg);
  }
  ~Bench() {
    for (Process& p : started_) stop(p);
  }

  std::string server_dir() const { return dir_ / "srv"; }
  std::string client_dir() const { return dir_ / "cli"; }
  std::string server_cfg() const { return dir_ / "srvcfg"; }
  std::string client_cfg() const { return dir_ / "clicfg"; }
  std::string cable() const { return dir_ / "cable"; }
  std::string path(const std::string& name) const { return dir_ / name; }

  std::vector<std::pair<std::string, std::string>> env(const std::string& cfg_dir) const {
    return {{"MIRVO_CABLE", cable()}, {"MIRVO_CABLE_END", ""}, {"MIRVODIR", cfg_dir},
            {"LINES", ""},           {"COLUMNS", ""}};
  }

  // Every program started from now on runs through `launcher` (a command
  // and its options, the program's own command line after them).
  void launch_through(const std::vector<std::string>& launcher) { launcher_ = launcher; }
  const std::vector<std::string>& launcher() const { return launcher_; }

  // Every program started from now on is `program` (an installed copy, say)
  // instead of the built one.
  void use_program(const std::string& program) { program_ = program; }
  std::string program() const { return program_.empty() ? mirvo_program() : program_; }

  // Starts `mirvo -s` in the server's folder and waits until it listens
  // (a client that says hello before that is waited out, by design).
  Process& start_server(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = launcher_;
    args.insert(args.end(), {program(), "-s"});
    args.insert(args.end(), extra.begin(), extra.end());
    std::string out = path("server" + std::to_string(servers_++) + ".out");
    started_.push_back(spawn(args, server_dir(), env(server_cfg()), "", out));
    Process& server = started_.back();
    EXPECT_TRUE(wait_until([&] { return server.output().find("Connecting") != std::string::npos; }, 10))
        << server.output();
    return server;
  }

  // Starts `mirvo` in the client's folder with `input` as its standard input.
  Process& start_client(const std::string& input, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = launcher_;
    args.push_back(program());
    args.insert(args.end(), extra.begin(), extra.end());
    std::string n = std::to_string(clients_++);
    std::string in = path("client" + n + ".in");
    write_file(in, input);
    started_.push_back(spawn(args, client_dir(), env(client_cfg()), in, path("client" + n + ".out")));
    return started_.back();
  }

  // Runs a client to its end; returns its output and checks its exit code.
  std::string run_client(const std::string& input, int expected_exit = 0,
                         const std::vector<std::string>& extra = {}) {
    Process& c = start_client(input, extra);
    int code = wait_for(c, 300);  // a safety net: beside busy processes a run crawls
    std::string out = c.output();
    EXPECT_EQ(code, expected_exit) << out;
    return out;
  }

  // The server's control byte of the client end: bit 0 is the client's strobe.
  bool client_strobe_raised() const {
    std::string cable_bytes = read_file(cable());
    return cable_bytes.size() == 4096 && (cable_bytes[64 + 1] & 1);
  }

 private:
  std::vector<std::string> launcher_;
  std::string program_;  // empty: the built one
  ScratchDir dir_;
  std::deque<Process> started_;  // a deque keeps references to earlier ones valid
  int servers_ = 0;
  int clients_ = 0;
};

// A launcher under which a file or folder of mode 0 cannot be read: as root
// (where tests run), the program keeps its user but loses the right to pass
// over permissions; as another user, mode 0 binds anyway.
inline std::vector<std::string> without_read_override() {
  if (geteuid() != 0) return {};
  return {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search"};
}

}  // namespace mirvo::testing
