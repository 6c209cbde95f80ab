// shell_dialog_driver.cpp — runs one MirvoShell box on a real terminal for
// the screen tests, over a screen full of dots so a test sees what the box
// covered come back. The outcome goes into a result file, written whole
// once the box has returned; the program then waits for one key and ends.
//
//   shell_dialog_driver message TYPE TEXT RESULT
//   shell_dialog_driver edit SIZE TITLE PROMPT INITIAL RESULT
//   shell_dialog_driver colors CONFIG RESULT   (start and end the screen,
//                                                then save the shell section)
#include <curses.h>
#include <panel.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell/dialogs.h"
#include "shell/screen.h"
#include "shell/settings.h"
#include "tool_screen.h"

int main(int argc, char** argv) {
  using namespace mirvo;
  using namespace mirvo::testing;
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "message" && argc == 5) {
    if (start_screen() != 0) return 2;
    backdrop();
    int result = MessageBox(argv[3], std::atoi(argv[2]));
    write_result(argv[4], "result=" + std::to_string(result) + "\n");
    finish();
    return 0;
  }
  if (mode == "edit" && argc == 7) {
    int size = std::atoi(argv[2]);
    // The caller's buffer: the initial text, then a pattern to the end, then
    // guard bytes, so any write beyond the text or the buffer shows.
    constexpr int GUARD = 16;
    std::vector<char> memory(size + GUARD, '\xA5');
    std::memset(memory.data(), 'Z', size);
    std::snprintf(memory.data(), size, "%s", argv[5]);
    const std::vector<char> before = memory;
    if (start_screen() != 0) return 2;
    backdrop();
    int result = EditBox(argv[3], argv[4], memory.data(), size);
    bool terminated = std::memchr(memory.data(), '\0', size) != nullptr;
    std::string text = terminated ? memory.data() : "<unterminated>";
    bool same = memory == before;
    bool guard = std::equal(memory.begin() + size, memory.end(), before.begin() + size);
    write_result(argv[6], "result=" + std::to_string(result) + "\ntext=" + text + "\nsame=" + (same ? "1" : "0") +
                              "\nterminated=" + (terminated ? "1" : "0") + "\nguard=" + (guard ? "1" : "0") + "\n");
    finish();
    return 0;
  }
  if (mode == "colors" && argc == 4) {
    if (start_screen() != 0) return 2;
    end_screen();
    int written = shell_config_file(argv[2], 1);
    write_result(argv[3], "written=" + std::to_string(written) + "\n");
    return 0;
  }
  std::fprintf(stderr, "usage: shell_dialog_driver message|edit|colors ...\n");
  return 1;
}
