// Rewriting the "[MIRVO]" section: the file made from the defaults, what
// happens to the lines inside and outside the section, and read-back.
#include <cstring>

#include "cfg_fixture.h"
#include "config/global.h"

namespace mirvo::test {
namespace {

TEST_F(ConfigTest, DefaultsMakeTheTwentyLineFile) {
  EXPECT_EQ(update_config("mirvo.cfg", configs, MIRVO_SECTION), 19);
  EXPECT_EQ(read_file("mirvo.cfg"),
            "[MIRVO]\n"
            "Port = 378\n"
            "TWINBOX = No\n"
            "PortType = 1\n"
            "CableType = 1\n"
            "FastRoutines = Yes\n"
            "ProcessSubDir = Yes\n"
            "CaseSensitive = Yes\n"
            "Overwritting = No\n"
            "KeepTimeStamp = Yes\n"
            "HashMark = Yes\n"
            "QuitAfterDrop = Yes\n"
            "CRC = No\n"
            "BlockSize = 50\n"
            "DirectoryLines = 200\n"
            "FileBuffers = 1\n"
            "Timeout = 10\n"
            "DirSort = N\n"
            "Autoexec = \n"
            "Shell = Yes\n");
}

// `text` with every LF made a CR LF.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

struct rewrite_case {
  const char* name;
  const char* before;     // the file's content
  const char* section;
  std::string after;      // after reading the section and rewriting it
  int written;
};

const rewrite_case rewrite_cases[] = {
    {"OtherCaseIsAnotherSection", "[mirvo]\nPort = 2f8\n", MIRVO_SECTION,
     "[mirvo]\nPort = 2f8\n\n" + DEFAULT_FILE, 19},
    {"EmptyFileGetsTheSection", "", MIRVO_SECTION, "\n" + DEFAULT_FILE, 19},
    // A line of a name no entry has stays as it stands (but for its leading
    // blanks, as every copied line), so a mistyped name is not lost.
    {"SectionKeepsCommentsUnknownLinesAndOrderDropsEmptyLines",
     "# top\n  [MIRVO] v1\n  # keep\nTimeout = 20 # slow line\n\n  \n  Bogus = 1 # mine\nport=3BC\nTimout\n; end\n",
     MIRVO_SECTION,
     "# top\n[MIRVO] v1\n# keep\nTimeout = 20\nBogus = 1 # mine\nPort = 3bc\nTimout\n; end\n" +
         defaults_without({"Timeout", "Port"}),
     19},
    {"UnknownLinesKeepTheirOwnLineEnds", "[MIRVO]\nBogus = 1\r\nCRC = yes\n", MIRVO_SECTION,
     "[MIRVO]\nBogus = 1\r\nCRC = Yes\n" + defaults_without({"CRC"}), 19},
    {"NextSectionFollowsOneEmptyLine",
     "[MIRVO]\nCRC = yes\n\n\n\t[MIRVOSHELL]\n   Left = 1\n\n# shell end\n", MIRVO_SECTION,
     "[MIRVO]\nCRC = Yes\n" + defaults_without({"CRC"}) + "\n[MIRVOSHELL]\nLeft = 1\n\n# shell end\n", 19},
    {"SectionBetweenOthers", "[A]\na = 1\n[MIRVO]\n[B]\nb = 2\n", MIRVO_SECTION,
     "[A]\na = 1\n[MIRVO]\n" + defaults_without() + "\n[B]\nb = 2\n", 19},
    {"DirectiveTwiceIsWrittenTwice", "[MIRVO]\nTimeout = 5\nDirSort = s\nTimeout = 7\n", MIRVO_SECTION,
     "[MIRVO]\nTimeout = 7\nDirSort = s\nTimeout = 7\n" + defaults_without({"Timeout", "DirSort"}), 20},
    {"DirectiveWithoutValueIsWritten", "[MIRVO]\nShell\n", MIRVO_SECTION,
     "[MIRVO]\nShell = Yes\n" + defaults_without({"Shell"}), 19},
    {"LastLineGetsItsLineEnd", "[MIRVO]\nHashMark = no", MIRVO_SECTION,
     "[MIRVO]\nHashMark = No\n" + defaults_without({"HashMark"}), 19},
    {"LastLineOutsideGetsItsLineEnd", "[A]\nx = 1", MIRVO_SECTION, "[A]\nx = 1\n\n" + DEFAULT_FILE, 19},
    {"CrLfFileStaysCrLf", "[A]\r\nx = 1\r\n[MIRVO]\r\nPort = 2f8\r\n\r\n[B]\r\ny\r\n", MIRVO_SECTION,
     "[A]\r\nx = 1\r\n[MIRVO]\r\nPort = 2f8\r\n" + crlf(defaults_without({"Port"})) + "\r\n[B]\r\ny\r\n", 19},
    // Copied lines keep their own line ends; new lines take the one most
    // lines have.
    {"MostlyCrLfKeepsItsLfLines", "# a\n[MIRVO]\r\n# b\r\nCRC = yes\n\r\n[B]\ny\r\n", MIRVO_SECTION,
     "# a\n[MIRVO]\r\n# b\r\nCRC = Yes\r\n" + crlf(defaults_without({"CRC"})) + "\r\n[B]\ny\r\n", 19},
    {"MostlyLfKeepsItsCrLfLines", "# a\r\n[MIRVO]\n# b\r\nTimeout = 3\n\n[B]\r\ny\n", MIRVO_SECTION,
     "# a\r\n[MIRVO]\n# b\r\nTimeout = 3\n" + defaults_without({"Timeout"}) + "\n[B]\r\ny\n", 19},
    {"CrLfSectionMadeInCrLfFile", "[A]\r\nx = 1", MIRVO_SECTION, "[A]\r\nx = 1\r\n\r\n" + crlf(DEFAULT_FILE), 19},
    {"CutCrLfIsCompleted", "[A]\r\nx = 1\r\n[B]\r", MIRVO_SECTION,
     "[A]\r\nx = 1\r\n[B]\r\n\r\n" + crlf(DEFAULT_FILE), 19},
    {"WithoutSectionTheFileStartsIt", "Timeout = 20\nJunk\n[B]\nz\n", nullptr,
     "Timeout = 20\nJunk\n" + defaults_without({"Timeout"}) + "\n[B]\nz\n", 19},
};

void PrintTo(const rewrite_case& c, std::ostream* os) { *os << c.name; }

class RewriteTest : public ConfigTest, public ::testing::WithParamInterface<rewrite_case> {};

TEST_P(RewriteTest, RegeneratesTheSectionOnly) {
  const rewrite_case& c = GetParam();
  write_file("mirvo.cfg", c.before);
  testing::internal::CaptureStderr();
  input_config("mirvo.cfg", configs, c.section);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(update_config("mirvo.cfg", configs, c.section), c.written);
  EXPECT_EQ(read_file("mirvo.cfg"), c.after);
}

INSTANTIATE_TEST_SUITE_P(Files, RewriteTest, ::testing::ValuesIn(rewrite_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ConfigTest, NewFileWithoutSectionHoldsTheDirectivesOnly) {
  EXPECT_EQ(update_config("mirvo.cfg", configs, nullptr), 19);
  EXPECT_EQ(read_file("mirvo.cfg"), defaults_without());
}

TEST_F(ConfigTest, WhatIsWrittenReadsBackTheSame) {
  print_port = 0x3bc;
  PCunidirect = 1;
  port_type = 2;
  cable_type = 0;
  _assembler = 0;
  _send_subdir = 0;
  _case_sensitive = 0;
  _default_overwrite = 1;
  _keep_timestamp = 0;
  hash_mark = 0;
  afterdrop = 0;
  _checksum = 1;
  // The ends of the ranges: what a rewrite writes, a read takes back.
  buffer_lenkb = 16384;
  dirbuf_lines = 32767;
  filebuffers = -100;
  time_out = 2147483647;
  _sort_jak = 'd';
  std::strcpy(autoexec, "C:\\batch files\\start.bat");
  shell = 0;
  ASSERT_EQ(update_config("mirvo.cfg", configs, MIRVO_SECTION), 19);
  std::string first = read_file("mirvo.cfg");

  reset_settings();
  ASSERT_EQ(input_config("mirvo.cfg", configs, MIRVO_SECTION), 19);
  EXPECT_EQ(print_port, 0x3bcu);
  EXPECT_EQ(PCunidirect, 1);
  EXPECT_EQ(port_type, 2);
  EXPECT_EQ(cable_type, 0);
  EXPECT_EQ(_assembler, 0);
  EXPECT_EQ(_send_subdir, 0);
  EXPECT_EQ(_case_sensitive, 0);
  EXPECT_EQ(_default_overwrite, 1);
  EXPECT_EQ(_keep_timestamp, 0);
  EXPECT_EQ(hash_mark, 0);
  EXPECT_EQ(afterdrop, 0);
  EXPECT_EQ(_checksum, 1);
  EXPECT_EQ(buffer_lenkb, 16384);
  EXPECT_EQ(dirbuf_lines, 32767);
  EXPECT_EQ(filebuffers, -100);
  EXPECT_EQ(time_out, 2147483647);
  EXPECT_EQ(_sort_jak, 'd');
  EXPECT_STREQ(autoexec, "C:\\batch files\\start.bat");
  EXPECT_EQ(shell, 0);

  // A second rewrite of the same settings changes no byte.
  ASSERT_EQ(update_config("mirvo.cfg", configs, MIRVO_SECTION), 19);
  EXPECT_EQ(read_file("mirvo.cfg"), first);
}

// `count` copies of `line`.
std::string repeated(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

struct again_case {
  const char* name;
  std::string before;
  const char* section;
  std::string after;  // after the first rewrite, and after a second one
};

// Mixed line ends where the lines a rewrite drops (empty ones) and the
// ones it writes would tip the count of line ends one way and then the
// other: a second rewrite with nothing changed must not flip the section's
// line ends. Lines of unknown names are copied, and count as copied.
const again_case again_cases[] = {
    {"SectionKeepsItsHeadersLineEnd", repeated("x\r\n", 26) + "[MIRVO]\n" + repeated("\n", 30), MIRVO_SECTION,
     repeated("x\r\n", 26) + DEFAULT_FILE},
    {"SectionBeforeAnotherKeepsItsHeadersLineEnd", "[MIRVO]\r\n" + repeated("\r\n", 30) + "[B]\n" + repeated("x\n", 26),
     MIRVO_SECTION, crlf(DEFAULT_FILE) + "\r\n[B]\n" + repeated("x\n", 26)},
    {"WithoutSectionTheCopiedLinesDecide", repeated("\n", 30) + "[B]\r\n" + repeated("y\r\n", 25), nullptr,
     crlf(defaults_without()) + "\r\n[B]\r\n" + repeated("y\r\n", 25)},
    {"WithoutSectionUnknownLinesAreCopiedLines", repeated("Bogus\n", 30) + "[B]\r\n" + repeated("y\r\n", 25), nullptr,
     repeated("Bogus\n", 30) + defaults_without() + "\n[B]\r\n" + repeated("y\r\n", 25)},
    // The file ends in carriage returns with no line feed: a rewrite ending
    // the header with a line feed must not turn them into a CR LF.
    {"HeaderCutAfterTwoCarriageReturns", "[MIRVO]\r\r", MIRVO_SECTION, DEFAULT_FILE},
    {"HeaderCutAfterThreeCarriageReturns", "[MIRVO]\r\r\r", MIRVO_SECTION, DEFAULT_FILE},
};

void PrintTo(const again_case& c, std::ostream* os) { *os << c.name; }

class RewriteAgainTest : public ConfigTest, public ::testing::WithParamInterface<again_case> {};

TEST_P(RewriteAgainTest, SecondRewriteChangesNothing) {
  const again_case& c = GetParam();
  write_file("mirvo.cfg", c.before);
  testing::internal::CaptureStderr();
  input_config("mirvo.cfg", configs, c.section);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(update_config("mirvo.cfg", configs, c.section), 19);
  EXPECT_EQ(read_file("mirvo.cfg"), c.after);
  ASSERT_EQ(update_config("mirvo.cfg", configs, c.section), 19);
  EXPECT_EQ(read_file("mirvo.cfg"), c.after);
}

INSTANTIATE_TEST_SUITE_P(MixedLineEnds, RewriteAgainTest, ::testing::ValuesIn(again_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ConfigTest, TwoSectionsOfOneFileAreRewrittenInTurn) {
  int32_t left = 3;
  config_item shell_items[] = {{"Left", CT_LONG, &left, 0}, {nullptr, 0, nullptr, 0}};
  write_file("mirvo.cfg", "[MIRVOSHELL]\nLeft = 1\n");
  time_out = 30;
  EXPECT_EQ(update_config("mirvo.cfg", configs, MIRVO_SECTION), 19);
  EXPECT_EQ(update_config("mirvo.cfg", shell_items, "[MIRVOSHELL]"), 1);
  std::string mirvo = DEFAULT_FILE;
  mirvo.replace(mirvo.find("Timeout = 10"), 12, "Timeout = 30");
  EXPECT_EQ(read_file("mirvo.cfg"), "[MIRVOSHELL]\nLeft = 3\n\n" + mirvo);
}

// A header with a line end in it would read back as another section, one
// led by blanks loses them on reading, and an empty one is any line: such a
// section is never found, and a rewrite leaves the file as it was instead
// of adding a copy (or a blank line) each time.
TEST_F(ConfigTest, SectionThatNoHeaderLineCanNameIsRefused) {
  const std::string file = "[MIRVO]\r\nTimeout = 7\r\n";
  for (const char* section : {"[MIRVO]\r", "[MIR\nVO]", " [MIRVO]", "\t[MIRVO]", ""}) {
    SCOPED_TRACE(section);
    write_file("mirvo.cfg", file);
    time_out = 30;
    EXPECT_EQ(input_config("mirvo.cfg", configs, section), 0);
    EXPECT_EQ(time_out, 30);
    EXPECT_EQ(update_config("mirvo.cfg", configs, section), -1);
    EXPECT_EQ(read_file("mirvo.cfg"), file);
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{"mirvo.cfg"});
  }
}

}  // namespace
}  // namespace mirvo::test
