// The viewer: whole text when the output is not a terminal; on a terminal,
// pages with a prompt, and listing names fitted to the page width.
#include "client/viewer.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../support/process.h"
#include "link/setup.h"

namespace mirvo::testing {
namespace {

const char* PROMPT = "..... more ..... [Return/Space/q]";

std::string numbered_rows(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "row " + std::to_string(i) + "\n";
  return text;
}

std::string listing_line(const std::string& name, const std::string& tail) {
  return name + std::string(100 - name.size(), ' ') + tail;
}

// Runs view(text, listing) on a terminal of `length` rows and `width`
// columns, answering each prompt with the next of `keys`; returns what the
// terminal showed.
std::string on_terminal(const std::string& text, int listing, int length, int width,
                        const std::string& keys) {
  int master;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    struct termios t;
    tcgetattr(0, &t);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // show "\n" as it is written
    // A key may come before the viewer turns echo off; it must not show.
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    tcsetattr(0, TCSANOW, &t);
    page_length = static_cast<int16_t>(length);
    page_width = static_cast<int16_t>(width);
    view(text.c_str(), listing);
    std::fflush(stdout);
    std::printf("<END>");
    std::fflush(stdout);
    _exit(0);
  }
  std::string shown;
  size_t answered = 0;
  char buf[4096];
  while (shown.find("<END>") == std::string::npos) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    shown.append(buf, static_cast<size_t>(n));
    size_t prompts = 0;
    for (size_t at = shown.find(PROMPT); at != std::string::npos; at = shown.find(PROMPT, at + 1))
      ++prompts;
    while (answered < prompts && answered < keys.size()) {
      char key = keys[answered++];
      if (write(master, &key, 1) != 1) break;
    }
  }
  int status;
  waitpid(pid, &status, 0);
  close(master);
  return shown;
}

TEST(Viewer, WholeTextWhenNotATerminal) {
  ScratchDir dir;
  std::string text = numbered_rows(60) + listing_line(std::string(99, 'n'), "   1234567 2001/02/03 04:05\n");
  page_length = 25;
  EXPECT_EQ(capture_stdout(dir / "out", [&] { view(text.c_str(), 1); }), text + "\n");
}

TEST(Viewer, PagesAnswerToReturnSpaceAndQ) {
  // 5 rows per page: 3 rows, then the prompt.
  std::string erase = "\r" + std::string(35, ' ') + "\r";
  std::string shown = on_terminal(numbered_rows(12), 0, 5, 80, " \rq");
  std::string expected = "row 1\nrow 2\nrow 3\n" + std::string(PROMPT) + erase +  // Space: a page
                         "row 4\nrow 5\nrow 6\n" + PROMPT + erase +               // Return: a row
                         "row 7\n" + PROMPT + erase + "<END>";                    // q: stop
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(on_terminal(numbered_rows(12), 0, 0, 80, ""), numbered_rows(12) + "<END>");
}

TEST(Viewer, LongRowsWrapAndListingNamesFitTheWidth) {
  // A row ends after width - 1 characters; 2 rows per page of 4.
  std::string erase = "\r" + std::string(35, ' ') + "\r";
  std::string shown = on_terminal(std::string(25, 'x') + "\n", 0, 4, 10, "q");
  EXPECT_EQ(shown, std::string(18, 'x') + PROMPT + erase + "<END>");

  std::string tail = "         7 2001/02/03 04:05\n";
  std::string text = listing_line("averylongfilename.txt", tail) + listing_line("short", tail) +
                     "     1 kB in    2 files,       5 kB free\n";
  shown = on_terminal(text, 1, 0, 40, "");  // name column: 40 - 28 = 12
  EXPECT_EQ(shown, "averylon~txt" + tail + "short       " + tail +
                       "     1 kB in    2 files,       5 kB free\n<END>");
}

TEST(Viewer, ControlCharactersShowAsQuestionMarksOnlyOnATerminal) {
  std::string tail = "        11 2001/02/03 04:05\n";
  std::string evil = "evil\x1b]2;pwned\a\x1b[2Jname";
  // A listing line, and text that is none (a peer's malformed listing).
  std::string text = listing_line(evil, tail) + listing_line("new\nline", tail) + "bad\x1b[2J\r\x7f\ttext\n";
  std::string shown = on_terminal(text, 1, 0, 80, "");
  EXPECT_EQ(shown, "evil?]2;pwned??[2Jname" + tail + "new?line" + std::string(14, ' ') + tail +
                       "bad?[2J???text\n<END>");
  ScratchDir dir;
  EXPECT_EQ(capture_stdout(dir / "out", [&] { view(text.c_str(), 1); }), text + "\n");
}

}  // namespace
}  // namespace mirvo::testing
