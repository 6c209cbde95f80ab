// screen.h — a real terminal for screen tests: a program runs in a tmux
// server of the test's own (its private socket, so tests in parallel never
// meet), keys are typed with send-keys, and the screen is read back with
// capture-pane, plain or with the attribute of every cell.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "process.h"

namespace mirvo::testing {

// The line-drawing characters as the terminal shows them.
inline const std::string H = "\xe2\x94\x80";
inline const std::string V = "\xe2\x94\x82";
inline const std::string TL = "\xe2\x94\x8c", TR = "\xe2\x94\x90", BL = "\xe2\x94\x94", BR = "\xe2\x94\x98";

// `s` `n` times over.
inline std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// One cell as a person sees it: its character (the bytes of one UTF-8
// character) and whether it is shown in reverse video. A wide character
// counts as one cell here.
struct Cell {
  std::string text;
  bool reverse = false;
  int foreground = -1, background = -1;  // colour numbers; -1: the terminal's own
  bool graphic = false;  // `text` is a character of the special graphics set ("~": a bullet)
};

class Screen {
 public:
  // Runs `args` (args[0] a program path) in folder `cwd` on a terminal of
  // `columns` x `rows` cells whose type is `term`, with `env` added to its
  // environment (the UTF-8 C locale unless `env` says otherwise).
  Screen(const std::vector<std::string>& args, const std::string& cwd, int columns = 80, int rows = 25,
         const std::string& term = "tmux-256color", const std::vector<std::pair<std::string, std::string>>& env = {}) {
    // The server's socket lives in a scratch folder of this test, which
    // goes away with the test.
    std::string folder = scratch_folder();
    socket_ = folder + "/tmux.sock";
    std::string conf = folder + "/tmux.conf";
    write_file(conf, "set -g default-terminal " + term +
                         "\nset -g status off\nset -g escape-time 0\nset -g remain-on-exit on\n"
                         "set -g default-size " + std::to_string(columns) + "x" + std::to_string(rows) + "\n");
    std::vector<std::string> command = {"tmux", "-S", socket_, "-f", conf, "new-session", "-d", "-x",
                                        std::to_string(columns), "-y", std::to_string(rows), "-c", cwd,
                                        "-e", "LC_ALL=C.UTF-8"};
    for (const auto& [name, value] : env) {
      command.push_back("-e");
      command.push_back(name + "=" + value);
    }
    command.insert(command.end(), args.begin(), args.end());
    ok_ = run(command, nullptr);
  }
  ~Screen() { run({"tmux", "-S", socket_, "kill-server"}, nullptr); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  bool ok() const { return ok_; }

  // Presses keys by tmux's names ("Enter", "Escape", "Tab", "Left", "BSpace",
  // "DC", "F1", "C-y", or a plain character), one after another.
  void keys(const std::vector<std::string>& names) {
    std::vector<std::string> command = {"tmux", "-S", socket_, "send-keys"};
    command.insert(command.end(), names.begin(), names.end());
    run(command, nullptr);
  }

  // Types `text` literally.
  void type(const std::string& text) { run({"tmux", "-S", socket_, "send-keys", "-l", text}, nullptr); }

  // Presses keys one after another as `keys` does; an entry starting with
  // "=" is typed as text instead.
  void press(const std::vector<std::string>& names) {
    for (const std::string& k : names) {
      if (k.rfind("=", 0) == 0)
        type(k.substr(1));
      else
        keys({k});
    }
  }

  // The screen's rows as text (trailing blanks dropped).
  std::vector<std::string> rows() { return split(capture(false)); }

  // The screen's rows cell by cell, with their reverse-video attribute.
  std::vector<std::vector<Cell>> cells() {
    std::vector<std::vector<Cell>> result;
    for (const std::string& line : split(capture(true))) result.push_back(parse_styled(line));
    return result;
  }

  // The screen as one text, rows joined by newlines.
  std::string text() {
    std::string all;
    for (const std::string& row : rows()) all += row + "\n";
    return all;
  }

  // Waits up to `seconds` until the screen shows `part`.
  bool wait_for_text(const std::string& part, double seconds = 10) {
    return wait_until([&] { return contains(text(), part); }, seconds);
  }

  // The cursor's column and row, and whether it is visible.
  struct Cursor {
    int column = -1, row = -1;
    bool visible = false;
  };
  Cursor cursor() {
    std::string out;
    run({"tmux", "-S", socket_, "display-message", "-p", "#{cursor_x} #{cursor_y} #{cursor_flag}"}, &out);
    Cursor c;
    int flag = 0;
    if (std::sscanf(out.c_str(), "%d %d %d", &c.column, &c.row, &flag) == 3) c.visible = flag != 0;
    return c;
  }

  // The process the terminal started (the program, or the shell around
  // it); -1 when it cannot be told.
  pid_t program_pid() {
    std::string out;
    run({"tmux", "-S", socket_, "display-message", "-p", "#{pane_pid}"}, &out);
    int pid = -1;
    return std::sscanf(out.c_str(), "%d", &pid) == 1 ? pid : -1;
  }

  // The terminal device the program writes to ("/dev/pts/N"); empty when
  // it cannot be told. What else is written there shows on the screen too.
  std::string tty() {
    std::string out;
    run({"tmux", "-S", socket_, "display-message", "-p", "#{pane_tty}"}, &out);
    return out.substr(0, out.find('\n'));
  }

  // True once the program in the terminal has ended.
  bool ended() {
    std::string out;
    run({"tmux", "-S", socket_, "display-message", "-p", "#{pane_dead}"}, &out);
    return out.rfind("1", 0) == 0;
  }

  // Closes the terminal, as a person closing its window: the program in it
  // gets a hang-up.
  void hang_up() { run({"tmux", "-S", socket_, "kill-server"}, nullptr); }

  // Gives the terminal a new size, as a person dragging its window does.
  void resize(int columns, int rows) {
    run({"tmux", "-S", socket_, "resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)}, nullptr);
  }

  // The characters of `row` from `column` on, `count` cells of them.
  static std::string span(const std::vector<Cell>& row, int column, int count) {
    std::string out;
    for (int i = column; i < column + count && i < static_cast<int>(row.size()); ++i) out += row[i].text;
    return out;
  }

  // True when `count` cells of `row` from `column` on are all in reverse video.
  static bool reversed(const std::vector<Cell>& row, int column, int count) {
    if (column + count > static_cast<int>(row.size())) return false;
    for (int i = column; i < column + count; ++i)
      if (!row[i].reverse) return false;
    return true;
  }

 private:
  // Runs a tmux command; its standard output into `out` when given.
  static bool run(const std::vector<std::string>& args, std::string* out) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) {
      close(pipe_fds[0]);
      close(pipe_fds[1]);
      return false;
    }
    if (pid == 0) {
      dup2(pipe_fds[1], 1);
      close(pipe_fds[0]);
      close(pipe_fds[1]);
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(pipe_fds[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) text.append(buf, n);
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out != nullptr) *out = text;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string capture(bool styled) {
    std::vector<std::string> command = {"tmux", "-S", socket_, "capture-pane", "-p", "-N"};
    if (styled) command.push_back("-e");
    // A capture that fails on a crowded machine is tried again rather than
    // read as an empty screen.
    std::string out;
    for (int attempt = 0; attempt < 10 && !run(command, &out); ++attempt) usleep(20000);
    return out;
  }

  static std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
  }

  // Turns one captured row with its SGR sequences into cells.
  static std::vector<Cell> parse_styled(const std::string& line) {
    std::vector<Cell> row;
    Cell style;
    for (size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        size_t end = line.find_first_of("ABCDEFGHJKSTfmhl", i + 2);
        if (end == std::string::npos) break;
        if (line[end] == 'm') apply_sgr(line.substr(i + 2, end - i - 2), &style);
        i = end + 1;
        continue;
      }
      // A character set switch (terminals that draw lines from the special
      // graphics set) takes no cell.
      if (line[i] == '\x1b' && i + 2 < line.size() && (line[i + 1] == '(' || line[i + 1] == ')')) {
        i += 3;
        continue;
      }
      if (line[i] == '\x0e' || line[i] == '\x0f') {
        style.graphic = line[i] == '\x0e';
        ++i;
        continue;
      }
      size_t length = 1;
      unsigned char lead = line[i];
      if (lead >= 0xF0) length = 4;
      else if (lead >= 0xE0) length = 3;
      else if (lead >= 0xC0) length = 2;
      style.text = line.substr(i, length);
      row.push_back(style);
      i += length;
    }
    return row;
  }

  static void apply_sgr(const std::string& params, Cell* style) {
    std::vector<int> codes;
    size_t start = 0;
    for (;;) {
      size_t end = params.find_first_of(";:", start);
      std::string piece = params.substr(start, end == std::string::npos ? std::string::npos : end - start);
      codes.push_back(piece.empty() ? 0 : std::atoi(piece.c_str()));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    for (size_t k = 0; k < codes.size(); ++k) {
      int c = codes[k];
      if (c == 0) *style = Cell{};
      else if (c == 7) style->reverse = true;
      else if (c == 27) style->reverse = false;
      else if (c >= 30 && c <= 37) style->foreground = c - 30;
      else if (c >= 90 && c <= 97) style->foreground = c - 90 + 8;
      else if (c == 39) style->foreground = -1;
      else if (c >= 40 && c <= 47) style->background = c - 40;
      else if (c >= 100 && c <= 107) style->background = c - 100 + 8;
      else if (c == 49) style->background = -1;
      else if ((c == 38 || c == 48 || c == 58) && k + 1 < codes.size()) {
        // A colour by number (5) or by red, green and blue (2).
        if (codes[k + 1] == 5 && k + 2 < codes.size() && c != 58)
          (c == 38 ? style->foreground : style->background) = codes[k + 2];
        k += codes[k + 1] == 5 ? 2 : 4;
      }
    }
  }

  std::string socket_;
  bool ok_ = false;
};

}  // namespace mirvo::testing
