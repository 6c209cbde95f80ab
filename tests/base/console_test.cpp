// Text for the console: control characters made harmless on a terminal,
// bytes kept everywhere else.
#include "base/console.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "../support/process.h"

namespace mirvo::testing {
namespace {

TEST(Console, PrintableTurnsExactlyTheControlCharactersIntoQuestionMarks) {
  for (int code = 0; code < 256; ++code) {
    char c = static_cast<char>(code);
    char expected = code < 32 || code == 127 ? '?' : c;
    EXPECT_EQ(printable(c), expected) << code;
  }
}

// for_console(text) with standard output on a terminal.
std::string on_terminal(const char* text) {
  int master, slave;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "no terminal";
  std::fflush(stdout);
  int saved = dup(1);
  dup2(slave, 1);
  std::string shown = for_console(text);
  dup2(saved, 1);
  close(saved);
  close(slave);
  close(master);
  return shown;
}

TEST(Console, ForConsoleChangesOnlyWhatGoesToATerminal) {
  const char* text = "evil\x1b]2;pwned\a\x1b[2Jname new\nline \xc3\xa9\x7f";
  EXPECT_EQ(on_terminal(text), "evil?]2;pwned??[2Jname new?line \xc3\xa9?");
  ScratchDir dir;
  std::string kept;
  capture_stdout(dir / "out", [&] { kept = for_console(text); });
  EXPECT_EQ(kept, text);
}

}  // namespace
}  // namespace mirvo::testing
