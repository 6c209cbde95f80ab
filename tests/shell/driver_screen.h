// driver_screen.h — one piece of MirvoShell run by a test tool on a real
// 80x25 terminal: keys go in, and the screen and the tool's result file come
// back.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../support/screen.h"

namespace mirvo::testing {

// The test tool `tool` (built beside the tests) run with `args` and a
// result file path added last, in a scratch folder of its own.
class Driver {
 public:
  Driver(const std::string& tool, std::vector<std::string> args, const std::string& term = "tmux-256color",
         const std::vector<std::pair<std::string, std::string>>& env = {})
      : dir_(scratch_folder()), result_path_(dir_ + "/result") {
    args.insert(args.begin(), std::string(MIRVO_BUILD_DIR) + "/" + tool);
    args.push_back(result_path_);
    screen_ = std::make_unique<Screen>(args, dir_, 80, 25, term, env);
  }
  Screen& screen() { return *screen_; }
  const std::string& dir() const { return dir_; }

  // Presses tmux keys; an entry starting with "=" is typed as text.
  void press(const std::vector<std::string>& keys) { screen_->press(keys); }

  // What the tool wrote as its result, once it has ("" if it never did).
  std::string result(double seconds = 10) {
    if (!wait_until([&] { return path_exists(result_path_); }, seconds)) return "";
    return read_file(result_path_);
  }

 private:
  std::string dir_;
  std::string result_path_;
  std::unique_ptr<Screen> screen_;
};

// Where `label` stands on the screen: {row, column}, or {-1, -1}.
inline std::pair<int, int> find_label(const std::vector<std::vector<Cell>>& cells, const std::string& label) {
  for (int r = 0; r < static_cast<int>(cells.size()); ++r)
    for (int c = 0; c + static_cast<int>(label.size()) <= static_cast<int>(cells[r].size()); ++c)
      if (Screen::span(cells[r], c, label.size()) == label) return {r, c};
  return {-1, -1};
}

}  // namespace mirvo::testing
