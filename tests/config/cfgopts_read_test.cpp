// Reading the "[MIRVO]" section: sections, comments, values present or
// missing, repeated directives, line ends and the messages with their lines.
#include <cstring>

#include "cfg_fixture.h"
#include "config/global.h"

namespace mirvo::test {
namespace {

// Checks what input_config makes of a configuration file: the number it returns, the settings it
// leaves and the messages it sends to the error stream. Two tables drive parameterized tests, one
// for the layout of sections and lines, the other for the spellings of a yes-or-no value; single
// tests cover what does not fit a table. Each case writes a small file into the fixture's fresh
// folder, reads it and compares. The settings are globals that the fixture resets before each
// test, so a setting that was not applied must still show its default.
struct read_case {
  const char* content;
  int applied;        // what input_config returns
  // The settings are globals, so the lambdas in the table need no capture and convert to a plain
  // function pointer.
  bool (*holds)();    // the settings it must leave
};

// The count tells more than the settings alone: a repeated directive counts each time, while
// unknown names and values that do not convert add nothing. Port is read as hexadecimal, with or
// without 0x. FileBuffers = 200 is applied but reads back as -56, which is 200 - 256. Autoexec
// keeps the blanks inside its value, and unlike CRC it may be left empty, which clears it and
// still counts.
const read_case read_cases[] = {
    {"[MIRVO]\nPort = 3bc\n", 1, [] { return print_port == 0x3bc; }},
    {"[MIRVO]\nPort = 3BC\n", 1, [] { return print_port == 0x3bc; }},
    {"[MIRVO]\nPort = 0x3bc\n", 1, [] { return print_port == 0x3bc; }},
    // The header is case-sensitive; names are not.
    {"[mirvo]\nPort = 2f8\n", 0, [] { return print_port == 0x378; }},
    {"[MIRVO]\npORT = 2f8\n", 1, [] { return print_port == 0x2f8; }},
    // Only the lines of the section count.
    {"Timeout = 5\n[MIRVO]\nCRC = Yes\n[MIRVOSHELL]\nTimeout = 7\n", 1,
     [] { return time_out == 10 && _checksum == 1; }},
    {"  \t[MIRVO] any text\n\t Timeout\t=\t30  \n", 1, [] { return time_out == 30; }},
    {"[MIRVO]\nTimeout = 20 # slow line\n", 1, [] { return time_out == 20; }},
    {"[MIRVO]\nTimeout = 20 ; slow line\n", 1, [] { return time_out == 20; }},
    {"[MIRVO]\n# Timeout = 20\n; Timeout = 21\n\n= 5\nNoSuchThing = 1\n", 0, [] { return time_out == 10; }},
    {"[MIRVO]\n  # [MIRVOSHELL]\nTimeout = 20\n", 1, [] { return time_out == 20; }},
    // A later line wins.
    {"[MIRVO]\nTimeout = 5\nTimeout = 7\n", 2, [] { return time_out == 7; }},
    // A value that does not convert whole is warned about, not counted, and
    // changes nothing.
    {"[MIRVO]\nTimeout = soon\n", 0, [] { return time_out == 10; }},
    {"[MIRVO]\nTimeout = 30s\n", 0, [] { return time_out == 10; }},
    {"[MIRVO]\nFileBuffers = 200\n", 1, [] { return filebuffers == -56; }},
    {"[MIRVO]\nDirSort = extension\n", 1, [] { return _sort_jak == 'e'; }},
    {"[MIRVO]\nAutoexec = my batch.txt\n", 1, [] { return std::strcmp(autoexec, "my batch.txt") == 0; }},
    {"[MIRVO]\nAutoexec = go.bat\nAutoexec =\n", 2, [] { return autoexec[0] == '\0'; }},
    {"[MIRVO]\nAutoexec = go.bat\nAutoexec = \n", 2, [] { return autoexec[0] == '\0'; }},
    // A value ends at the next '='.
    {"[MIRVO]\nAutoexec = a=b\n", 1, [] { return std::strcmp(autoexec, "a") == 0; }},
    // Line ends: CR LF reads as LF; a last line needs none.
    {"[MIRVO]\r\nPort = 3bc\r\nAutoexec = x.bat\r\nCRC = yes\r\n", 3,
     [] { return print_port == 0x3bc && std::strcmp(autoexec, "x.bat") == 0 && _checksum == 1; }},
    {"[MIRVO]\nTimeout = 20", 1, [] { return time_out == 20; }},
    {"[MIRVO]\r\nTimeout = 20\r", 1, [] { return time_out == 20; }},
    {"[MIRVO]", 0, [] { return time_out == 10; }},
    {"", 0, [] { return time_out == 10; }},
};

// ConfigTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ReadTest : public ConfigTest, public ::testing::WithParamInterface<read_case> {};

// GoogleTest finds this by the argument's namespace. Going through std::string prints the content
// quoted, with its line ends escaped, so a failing case stays on one line.
void PrintTo(const read_case& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.content)); }

TEST_P(ReadTest, AppliesTheSection) {
  write_file("mirvo.cfg", GetParam().content);
  EXPECT_EQ(input_config("mirvo.cfg", configs, MIRVO_SECTION), GetParam().applied);
  EXPECT_TRUE(GetParam().holds());
}

INSTANTIATE_TEST_SUITE_P(Sections, ReadTest, ::testing::ValuesIn(read_cases));

// What the error stream gets for line 4 of mirvo.cfg.
const char* const MISSING = ">>> Missing value in Config file mirvo.cfg on line 4 !!!\n";
// `value` must be a string literal: the pieces are joined at compile time, which lets the table
// hold the result as a plain pointer.
#define NOT_YES_OR_NO(value) "Warning: mirvo.cfg, line 4: CRC = \"" value "\" is not Yes or No; the line is ignored.\n"

struct crc_case {
  const char* line;
  int applied;
  int crc;          // CRC starts as 2, which neither true nor false gives
  const char* err;  // what the error stream gets
};

// A blank after '=' decides the message. "CRC =" and "CRC =# on" have no value and are reported as
// missing, while "CRC = " and "CRC = # on" have an empty value, which is refused as neither Yes
// nor No. In both cases CRC stays 2. Accepted words match in any letter case, and a comment after
// them is dropped first.
const crc_case crc_cases[] = {
    {"CRC =\n", 0, 2, MISSING},
    {"CRC =", 0, 2, MISSING},
    {"CRC\n", 0, 2, MISSING},
    {"CRC =# on\n", 0, 2, MISSING},
    {"CRC = \n", 0, 2, NOT_YES_OR_NO("")},
    {"CRC = ", 0, 2, NOT_YES_OR_NO("")},
    {"CRC = \r\n", 0, 2, NOT_YES_OR_NO("")},
    {"CRC = # on\n", 0, 2, NOT_YES_OR_NO("")},
    {"CRC = banana\n", 0, 2, NOT_YES_OR_NO("banana")},
    {"CRC = Yes please\n", 0, 2, NOT_YES_OR_NO("Yes please")},
    {"CRC = 0\n", 1, 0, ""},
    {"CRC = Off\n", 1, 0, ""},
    {"CRC = no\n", 1, 0, ""},
    {"CRC = NO\r\n", 1, 0, ""},
    {"CRC = false\n", 1, 0, ""},
    {"CRC = False # off\n", 1, 0, ""},
    {"CRC = 1\n", 1, 1, ""},
    {"CRC = on\n", 1, 1, ""},
    {"CRC = TRUE\r\n", 1, 1, ""},
    {"CRC = Yes ; on\n", 1, 1, ""},
};

class CrcTest : public ConfigTest, public ::testing::WithParamInterface<crc_case> {};

void PrintTo(const crc_case& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.line)); }

TEST_P(CrcTest, ReadsTheSwitch) {
  const crc_case& c = GetParam();
  write_file("mirvo.cfg", std::string("[OTHER]\n[MIRVO]\n\n") + c.line);
  _checksum = 2;
  testing::internal::CaptureStderr();
  EXPECT_EQ(input_config("mirvo.cfg", configs, MIRVO_SECTION), c.applied);
  // Ends the capture; GoogleTest allows only one on the error stream at a time, so each start
  // needs its matching end.
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(_checksum, c.crc);
  EXPECT_EQ(err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Values, CrcTest, ::testing::ValuesIn(crc_cases));

TEST_F(ConfigTest, MissingFileReadsAsMinusOne) {
  // -1 sets a file that cannot be opened apart from one where nothing applied, which gives 0.
  EXPECT_EQ(input_config("mirvo.cfg", configs, MIRVO_SECTION), -1);
  EXPECT_EQ(time_out, 10);
}

TEST_F(ConfigTest, WithoutSectionReadsFromTheFirstLineToTheFirstHeader) {
  write_file("mirvo.cfg", "Timeout = 20\nPort = 2f8\n[MIRVO]\nTimeout = 30\n");
  // With a null section the header ends the reading, so the Timeout = 30 below it neither counts
  // nor replaces the 20.
  EXPECT_EQ(input_config("mirvo.cfg", configs, nullptr), 2);
  EXPECT_EQ(time_out, 20);
  EXPECT_EQ(print_port, 0x2f8u);
}

TEST_F(ConfigTest, MessagesNameTheLineInTheFile) {
  write_file("mirvo.cfg", "; top\n[MIRVO]\nPort =\r\n\r\nTimeout\r\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(input_config("mirvo.cfg", configs, MIRVO_SECTION), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            ">>> Missing value in Config file mirvo.cfg on line 3 !!!\n"
            ">>> Missing value in Config file mirvo.cfg on line 5 !!!\n");
  EXPECT_EQ(print_port, 0x378u);
}

TEST_F(ConfigTest, EveryEntryOfTheNameIsApplied) {
  int32_t first = 0;
  int32_t second = 0;
  // The names differ only in case, so the single line VALUE = 12 matches both entries. The result
  // is 2 because it counts entries set, not lines read.
  config_item twice[] = {{"Value", CT_LONG, &first, 0}, {"value", CT_LONG, &second, 0}, {nullptr, 0, nullptr, 0}};
  write_file("t.cfg", "[T]\nVALUE = 12\n");
  EXPECT_EQ(input_config("t.cfg", twice, "[T]"), 2);
  EXPECT_EQ(first, 12);
  EXPECT_EQ(second, 12);
}

}  // namespace
}  // namespace mirvo::test
