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

// Checks how control characters are replaced in text meant for a terminal. One test tries every
// byte value on printable; the others run for_console with standard output on a pseudo-terminal or
// captured to a file, since its result depends on where output goes. A table of cases holds
// console_text and for_console to the same expected strings.
TEST(Console, PrintableTurnsExactlyTheControlCharactersIntoQuestionMarks) {
  for (int code = 0; code < 256; ++code) {
    char c = static_cast<char>(code);
    // Compares the int, because a plain char may be signed and turn 128 and above negative. Those
    // bytes are expected back unchanged.
    char expected = code < 32 || code == 127 ? '?' : c;
    EXPECT_EQ(printable(c), expected) << code;
  }
}

// for_console(text) with standard output on a terminal.
std::string on_terminal(const char* text) {
  int master, slave;
  // The text returned on failure matches no expected string, so a missing pseudo-terminal fails
  // the test.
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "no terminal";
  // Flushed first, so that output already buffered does not end up in the pseudo-terminal.
  std::fflush(stdout);
  int saved = dup(1);
  dup2(slave, 1);
  std::string shown = for_console(text);
  // Descriptor 1 belongs to the whole process, so it is put back before anything else prints.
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

// C1 controls in either form become one '?' each; the letters of UTF-8
// and of 8-bit character sets stay.
struct ConsoleCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  const char* text;
  const char* shown;
};

class ConsoleText : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleText, ShowsEachControlCharacterAsOneQuestionMark) {
  EXPECT_EQ(console_text(GetParam().text), GetParam().shown);
  EXPECT_EQ(on_terminal(GetParam().text), GetParam().shown);
}

// Literals are split after \x9b because a hex escape would swallow a following digit such as 2.
// The pair c2 9b is one control and gives one '?', c3 9b is a letter and stays, and e2 9b is an
// unfinished sequence, so only its second byte changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleText,
    ::testing::Values(ConsoleCase{"c1_byte_csi", "a\x9b" "2Jb", "a?2Jb"},
                      ConsoleCase{"c1_bytes_low_and_high", "\x80x\x9f", "?x?"},
                      ConsoleCase{"c1_in_utf8", "a\xc2\x9b" "31mb", "a?31mb"},
                      ConsoleCase{"c1_in_utf8_first_and_last", "\xc2\x80-\xc2\x9f", "?-?"},
                      ConsoleCase{"nbsp_and_letters_in_utf8_stay", "\xc2\xa0\xc4\x8d\xe2\x82\xac", "\xc2\xa0\xc4\x8d\xe2\x82\xac"},
                      ConsoleCase{"latin1_letters_stay", "caf\xe9 \xa0\xff", "caf\xe9 \xa0\xff"},
                      ConsoleCase{"utf8_letter_of_c1_continuation_stays", "\xc3\x89t\xc3\xa9", "\xc3\x89t\xc3\xa9"},
                      ConsoleCase{"utf8_letter_ending_in_9b_stays", "\xc3\x9b[2J", "\xc3\x9b[2J"},
                      ConsoleCase{"lead_byte_then_csi_byte", "\xe2\x9b", "\xe2?"},
                      ConsoleCase{"c0_and_del", "\x1b[2J\x7f\n", "?[2J??"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Console, ForConsoleKeepsC1BytesOutsideATerminal) {
  const char* text = "a\x9b" "2J\xc2\x9b" "b";
  ScratchDir dir;
  std::string kept;
  capture_stdout(dir / "out", [&] { kept = for_console(text); });
  EXPECT_EQ(kept, text);
}

}  // namespace
}  // namespace mirvo::testing
