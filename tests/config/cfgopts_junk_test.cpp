// Lines beyond the format's length and binary junk: nothing overruns a
// variable, the reader goes on, and the rewriter keeps what it copies.
#include <cstring>

#include "cfg_fixture.h"
#include "config/cfgtext.h"
#include "config/global.h"

namespace mirvo::test {
namespace {

// A string target with a guard behind it that nothing may reach.
struct guarded {
  char text[256];
  char guard[64];
};
guarded str;

// Str is the one name this table knows, and its value goes straight into str.text, so a value
// copied too far would run into the guard. The entry with the null name closes the table.
config_item string_table[] = {{"Str", CT_STRING, str.text, 0}, {nullptr, 0, nullptr, 0}};

// Holds only after the caller has filled the guard with 'G'; as a global, str starts out all zero.
bool guard_intact() {
  for (char c : str.guard) {
    if (c != 'G') return false;
  }
  return true;
}

// Deterministic bytes of every value, NUL and line ends included.
std::string junk(std::size_t size, unsigned seed) {
  std::string s;
  for (std::size_t i = 0; i < size; ++i) {
    // Unsigned arithmetic wraps, so a seed gives the same bytes on each run. Seed 1 becomes
    // 1103527590, and bits 16 to 23 of that make the first byte, 0xC6.
    seed = seed * 1103515245u + 12345u;
    s += static_cast<char>(seed >> 16);
  }
  return s;
}

// "Autoexec = " and a value that makes the line `length` characters long.
std::string autoexec_line(std::size_t length) {
  std::string line = "Autoexec = ";
  // `length` must be at least 11, the size of "Autoexec = "; below that the unsigned subtraction
  // wraps to a huge count.
  return line + std::string(length - line.size(), 'x');
}

TEST_F(ConfigTest, LongestLineIsReadAndALongerOneIsNot) {
  struct {
    std::size_t length;
    // 2 means that Autoexec and Timeout were both applied, 1 that only Timeout was. The CR LF does
    // not count towards the length.
    int applied;
  } cases[] = {{CFG_LINE_MAX, 2}, {CFG_LINE_MAX + 1, 1}, {300, 1}, {100000, 1}};
  for (const auto& c : cases) {
    reset_settings();
    std::string line = autoexec_line(c.length);
    write_file("mirvo.cfg", "[MIRVO]\r\n" + line + "\r\nTimeout = 20\r\n");
    EXPECT_EQ(input_config("mirvo.cfg", configs, MIRVO_SECTION), c.applied) << c.length;
    EXPECT_EQ(time_out, 20);
    EXPECT_EQ(std::string(autoexec), c.applied == 2 ? line.substr(11) : "") << c.length;
  }
}

TEST_F(ConfigTest, LongHeaderLineStillEndsTheSection) {
  // If the overlong header were skipped like an overlong directive, Timeout would still belong to
  // "[MIRVO]" and the result would be 1.
  write_file("mirvo.cfg", "[MIRVO]\n  [MIRVOSHELL]" + std::string(400, '-') + "\nTimeout = 20\n\nCRC =\n");
  EXPECT_EQ(input_config("mirvo.cfg", configs, MIRVO_SECTION), 0);
  EXPECT_EQ(time_out, 10);
}

TEST_F(ConfigTest, LongLinesCountForTheLineNumbers) {
  write_file("mirvo.cfg", "[MIRVO]\n# " + std::string(1000, '#') + "\n" + autoexec_line(600) + "\nCRC =\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(input_config("mirvo.cfg", configs, MIRVO_SECTION), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), ">>> Missing value in Config file mirvo.cfg on line 4 !!!\n");
}

TEST_F(ConfigTest, RewriteCopiesLongLinesWholeAndReplacesLongDirectives) {
  std::string outside = "; " + junk(600, 1);
  for (char& ch : outside) {
    // A line end within the junk would split it into several lines, and the copy could then no
    // longer be compared as one.
    if (ch == '\n' || ch == '\r') ch = '.';
  }
  std::string comment = "# " + std::string(500, 'c');
  write_file("mirvo.cfg", outside + "\n[MIRVO]\n" + comment + "\n" + autoexec_line(500) + "\n[NEXT]\n" + outside);
  input_config("mirvo.cfg", configs, MIRVO_SECTION);
  // The read skipped the 500-character Autoexec, so the setting is still empty: one line is
  // rewritten in place and the 18 other defaults follow.
  EXPECT_EQ(update_config("mirvo.cfg", configs, MIRVO_SECTION), 19);
  EXPECT_EQ(read_file("mirvo.cfg"), outside + "\n[MIRVO]\n" + comment + "\nAutoexec = \n" +
                                        defaults_without({"Autoexec"}) + "\n[NEXT]\n" + outside + "\n");
}

TEST_F(ConfigTest, BinaryJunkNeverOverrunsAValue) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::memset(str.guard, 'G', sizeof str.guard);
    std::string body;
    // The values run from 13 bytes (seed 1, i 0) to 533 (seed 20, i 39), past the 256 of str.text.
    // Junk may hold line ends, so one value can spread over several lines.
    for (int i = 0; i < 40; ++i) body += "Str = " + junk(seed * 13 + i * 7, seed * 100 + i) + "\n";
    write_file("t.cfg", "[T]\n" + body + junk(2000, seed));
    testing::internal::CaptureStderr();
    EXPECT_GE(input_config("t.cfg", string_table, "[T]"), 0);
    EXPECT_GE(update_config("t.cfg", string_table, "[T]"), 1);
    // Reads again what the rewriter made of the junk, so that its output is tried against the
    // guard too.
    EXPECT_GE(input_config("t.cfg", string_table, "[T]"), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(guard_intact()) << seed;
    EXPECT_LE(std::strlen(str.text), CFG_LINE_MAX);
  }
}

TEST_F(ConfigTest, NulByteEndsAValueButIsCopiedOutsideTheSection) {
  // The explicit sizes, 14 here and 16 below, keep the bytes after the NUL; built from the bare
  // literal, the string would stop there.
  const std::string other("[A]\nraw = a\0b\n", 14);
  write_file("t.cfg", other + std::string("[T]\nStr = ab\0cd\n", 16));
  EXPECT_EQ(input_config("t.cfg", string_table, "[T]"), 1);
  EXPECT_STREQ(str.text, "ab");
  EXPECT_EQ(update_config("t.cfg", string_table, "[T]"), 1);
  // The "[T]" line is written anew from the stored "ab", so "cd" is gone, while the "[A]" line
  // keeps its NUL and the "b" after it.
  EXPECT_EQ(read_file("t.cfg"), other + "[T]\nStr = ab\n");
}

}  // namespace
}  // namespace mirvo::test
