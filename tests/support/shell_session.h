// shell_session.h — MirvoShell as a person meets it, for screen tests: a
// real `mirvo -s` and the real client joined by a virtual cable in a scratch
// folder, the client running its shell in a terminal of its own (tmux) of a
// given size. The test fills both sides' folders, starts the pair, types
// keys and reads the screen.
//
//   ShellSession s({.columns = 80, .rows = 25});
//   write_file(s.client_dir() + "/a.txt", "...");
//   ASSERT_TRUE(s.start());
//   s.screen().keys({"Tab"});
//   EXPECT_TRUE(s.screen().wait_for_text("a.txt"));
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench.h"
#include "screen.h"

namespace mirvo::testing {

struct ShellOptions {
  int columns = 80;
  int rows = 25;
  std::string settings;        // extra "[MIRVO]" lines for both sides
  std::string shell_settings;  // lines of the client's "[MIRVOSHELL]" section; none: no section
  std::string term = "tmux-256color";
  std::vector<std::string> launcher;  // both programs run through it (Bench::launch_through)
  // Variables for the client, "NAME=value". VISUAL, EDITOR and TMPDIR are
  // unset unless given here, so the tester's own do not reach the shell.
  std::vector<std::string> environment;
};

class ShellSession {
 public:
  explicit ShellSession(const ShellOptions& options = {})
      : options_(options), bench_("Timeout = 5\n" + options.settings) {
    std::string cfg = "[MIRVO]\nTimeout = 5\nShell = Yes\n" + options.settings;
    if (!options.shell_settings.empty()) cfg += "\n[MIRVOSHELL]\n" + options.shell_settings;
    write_file(client_config(), cfg);
    bench_.launch_through(options.launcher);
  }

  std::string client_dir() const { return bench_.client_dir(); }
  std::string server_dir() const { return bench_.server_dir(); }
  // The client's configuration file (its "[MIRVOSHELL]" section included).
  std::string client_config() const { return bench_.client_cfg() + "/mirvo.cfg"; }
  Bench& bench() { return bench_; }

  // Starts the server, then the client in its terminal, and waits until the
  // shell is ready for keys: its frame up and the client's panel made
  // active (" Client " in reverse video), which comes after both panels are
  // loaded. Returns whether it did; call it once.
  bool start(double seconds = 20) {
    if (!launch()) return false;
    return wait_until(
        [&] {
          if (!shell_shown()) return false;
          auto cells = screen_->cells();
          return Screen::span(cells[1], 2, 8) == " Client " && Screen::reversed(cells[1], 2, 8);
        },
        seconds);
  }

  // Starts the server, then the client in its terminal, without waiting
  // for the shell (for a client that is not to show it); whether the
  // terminal started. Call it, or start, once.
  bool launch() {
    server_ = &bench_.start_server();
    // The terminal does not always keep the exit status of the program in
    // it, so a shell around it writes it down; Ctrl-C is the program's alone
    // (it sets its own handler).
    std::vector<std::string> args = {"sh", "-c", "trap '' INT; \"$@\"; echo $? > \"$0\"", status_path(),
                                     "env", "-u", "LINES", "-u", "COLUMNS", "-u", "VISUAL", "-u", "EDITOR", "-u",
                                     "TMPDIR", "MIRVO_CABLE=" + bench_.cable(), "MIRVO_CABLE_END=a",
                                     "MIRVODIR=" + bench_.client_cfg()};
    args.insert(args.end(), options_.environment.begin(), options_.environment.end());
    args.insert(args.end(), options_.launcher.begin(), options_.launcher.end());
    args.push_back(mirvo_program());
    screen_ = std::make_unique<Screen>(args, client_dir(), options_.columns, options_.rows, options_.term);
    return screen_->ok();
  }

  Screen& screen() { return *screen_; }
  Process& server() { return *server_; }

  // True while the shell's frame is up: the function-key bar on the last
  // row (its start: a narrow screen cuts the rest).
  bool shell_shown() {
    std::vector<std::string> rows = screen_->rows();
    return rows.size() >= static_cast<size_t>(options_.rows) && contains(rows[options_.rows - 1], "  F2=FTP F3=View");
  }

  // Waits until row `row` of the screen holds `part`.
  bool wait_for_row(int row, const std::string& part, double seconds = 10) {
    return wait_until(
        [&] {
          std::vector<std::string> rows = screen_->rows();
          return row >= 0 && row < static_cast<int>(rows.size()) && contains(rows[row], part);
        },
        seconds);
  }

  // The text of screen row `row` ("" outside the screen: callers pass rows
  // they looked up a moment ago, -1 when the screen was being redrawn).
  std::string row(int row) {
    std::vector<std::string> rows = screen_->rows();
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[row] : "";
  }

  // Waits until the client has ended; its exit status, or -1 while it runs.
  int client_exit(double seconds = 15) {
    if (!wait_until([&] { return !read_file(status_path()).empty(); }, seconds)) return -1;
    return std::atoi(read_file(status_path()).c_str());
  }

  // Waits until the server has ended; its exit status, or -1 (then killed).
  int server_exit(double seconds = 15) { return wait_for(*server_, seconds); }

 private:
  std::string status_path() const { return bench_.path("client.status"); }

  ShellOptions options_;
  Bench bench_;
  Process* server_ = nullptr;
  std::unique_ptr<Screen> screen_;
};

}  // namespace mirvo::testing
