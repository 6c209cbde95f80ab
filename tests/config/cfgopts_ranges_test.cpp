// The ranges and choices of the "[MIRVO]" directives, and the warning about
// a directive name no entry has, as the programs read their file.
#include <cstring>
#include <functional>

#include "cfg_fixture.h"
#include "config/cfgopts.h"
#include "config/nearest.h"

namespace mirvo::test {
namespace {

struct range_case {
  const char* line;               // line 2 of the section, after "Shell = No"
  const char* warning;            // after "Warning: mirvo.cfg, line 3: "; null when the value is taken
  std::function<bool()> holds;    // the setting afterwards
};

void PrintTo(const range_case& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.line)); }

const range_case range_cases[] = {
    // DirectoryLines: from 1 to 32767 (a larger one left every listing one
    // entry long, and 0 counted as 1).
    {"DirectoryLines = 32768", "DirectoryLines = \"32768\" is not a whole number from 1 to 32767",
     [] { return dirbuf_lines == 200; }},
    {"DirectoryLines = 40000", "DirectoryLines = \"40000\" is not a whole number from 1 to 32767",
     [] { return dirbuf_lines == 200; }},
    {"DirectoryLines = 65537", "DirectoryLines = \"65537\" is not a whole number from 1 to 32767",
     [] { return dirbuf_lines == 200; }},
    {"DirectoryLines = 0", "DirectoryLines = \"0\" is not a whole number from 1 to 32767",
     [] { return dirbuf_lines == 200; }},
    {"DirectoryLines = 32767", nullptr, [] { return dirbuf_lines == 32767; }},
    {"DirectoryLines = 1", nullptr, [] { return dirbuf_lines == 1; }},
    // The two cables and three port types there are.
    {"CableType = 7", "CableType = \"7\" is not a whole number from 0 to 1", [] { return cable_type == 1; }},
    {"CableType = -1", "CableType = \"-1\" is not a whole number from 0 to 1", [] { return cable_type == 1; }},
    {"CableType = 0", nullptr, [] { return cable_type == 0; }},
    {"PortType = 3", "PortType = \"3\" is not a whole number from 0 to 2", [] { return port_type == 1; }},
    {"PortType = 2", nullptr, [] { return port_type == 2; }},
    // A port address of the 16-bit I/O space, said in hexadecimal.
    {"Port = 0", "Port = \"0\" is not a hexadecimal number from 1 to ffff", [] { return print_port == 0x378; }},
    {"Port = 10378", "Port = \"10378\" is not a hexadecimal number from 1 to ffff",
     [] { return print_port == 0x378; }},
    {"Port = -1", "Port = \"-1\" is not a hexadecimal number from 1 to ffff", [] { return print_port == 0x378; }},
    {"Port = ffff", nullptr, [] { return print_port == 0xffff; }},
    // A block a peer takes: at most 16 MiB.
    {"BlockSize = 0", "BlockSize = \"0\" is not a whole number from 1 to 16384", [] { return buffer_lenkb == 50; }},
    {"BlockSize = 16385", "BlockSize = \"16385\" is not a whole number from 1 to 16384",
     [] { return buffer_lenkb == 50; }},
    {"BlockSize = 16384", nullptr, [] { return buffer_lenkb == 16384; }},
    // Timeout: at least a second; the most a 32-bit count holds.
    {"Timeout = 0", "Timeout = \"0\" is not a whole number from 1 to 2147483647", [] { return time_out == 10; }},
    {"Timeout = 4294967306", "Timeout = \"4294967306\" is not a whole number from 1 to 2147483647",
     [] { return time_out == 10; }},
    {"Timeout = 2147483647", nullptr, [] { return time_out == 2147483647; }},
    // FileBuffers: one byte; a rewrite writes 200 as -56, which reads back.
    {"FileBuffers = 256", "FileBuffers = \"256\" is not a whole number from -128 to 255",
     [] { return filebuffers == 1; }},
    {"FileBuffers = -129", "FileBuffers = \"-129\" is not a whole number from -128 to 255",
     [] { return filebuffers == 1; }},
    {"FileBuffers = 200", nullptr, [] { return filebuffers == -56; }},
    {"FileBuffers = -56", nullptr, [] { return filebuffers == -56; }},
    {"FileBuffers = 0", nullptr, [] { return filebuffers == 0; }},
    // DirSort: the sort orders there are, Unsorted never reversed.
    {"DirSort = Q", "DirSort = \"Q\" is not one of N, E, S, D, U, n, e, s, d", [] { return _sort_jak == 'N'; }},
    {"DirSort = u", "DirSort = \"u\" is not one of N, E, S, D, U, n, e, s, d", [] { return _sort_jak == 'N'; }},
    {"DirSort = ", "DirSort = \"\" is not one of N, E, S, D, U, n, e, s, d", [] { return _sort_jak == 'N'; }},
    {"DirSort = U", nullptr, [] { return _sort_jak == 'U'; }},
    {"DirSort = d", nullptr, [] { return _sort_jak == 'd'; }},
    // A value that does not read as its type still says only that.
    {"Timeout = banana", "Timeout = \"banana\" is not a whole number", [] { return time_out == 10; }},
};

class RangeTest : public ConfigTest, public ::testing::WithParamInterface<range_case> {};

// A value outside its range gets the warning a value of the wrong type
// gets, keeps the setting and is not counted; one inside is taken quietly.
TEST_P(RangeTest, OutOfRangeIsToldAndKeepsTheSetting) {
  const range_case& c = GetParam();
  write_file("mirvo.cfg", std::string("[MIRVO]\nShell = No\n") + c.line + "\n");
  testing::internal::CaptureStderr();
  const int applied = input_config("mirvo.cfg", configs, MIRVO_SECTION);
  const std::string err = testing::internal::GetCapturedStderr();
  if (c.warning != nullptr) {
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(err, std::string("Warning: mirvo.cfg, line 3: ") + c.warning + "; the line is ignored.\n");
  } else {
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(err, "");
  }
  EXPECT_TRUE(c.holds());
  EXPECT_EQ(shell, 0);
}

INSTANTIATE_TEST_SUITE_P(MirvoSection, RangeTest, ::testing::ValuesIn(range_cases));

// A later good line still wins over an earlier one, and a refused line
// between them changes nothing.
TEST_F(ConfigTest, RefusedValueLeavesTheEarlierOne) {
  write_file("mirvo.cfg", "[MIRVO]\nDirectoryLines = 500\nDirectoryLines = 32768\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(input_config("mirvo.cfg", configs, MIRVO_SECTION), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(dirbuf_lines, 500);
}

struct unknown_case {
  const char* line;     // line 3 of the file
  const char* warning;  // the whole warning line
};

void PrintTo(const unknown_case& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.line)); }

const unknown_case unknown_cases[] = {
    {"Timout = 3",
     "Warning: mirvo.cfg, line 3: \"Timout\" is not a directive of [MIRVO]; the line is ignored (did you mean "
     "Timeout?).\n"},
    {"timeoutt = 3",
     "Warning: mirvo.cfg, line 3: \"timeoutt\" is not a directive of [MIRVO]; the line is ignored (did you mean "
     "Timeout?).\n"},
    // Two neighbours swapped count as one letter.
    {"CabelTpye = 0",
     "Warning: mirvo.cfg, line 3: \"CabelTpye\" is not a directive of [MIRVO]; the line is ignored (did you mean "
     "CableType?).\n"},
    {"DirSrt",
     "Warning: mirvo.cfg, line 3: \"DirSrt\" is not a directive of [MIRVO]; the line is ignored (did you mean "
     "DirSort?).\n"},
    {"Tmout = 3",
     "Warning: mirvo.cfg, line 3: \"Tmout\" is not a directive of [MIRVO]; the line is ignored (did you mean "
     "Timeout?).\n"},
    // Three letters or more away: no guess.
    {"Tmut = 3", "Warning: mirvo.cfg, line 3: \"Tmut\" is not a directive of [MIRVO]; the line is ignored.\n"},
    {"UseColors = No",
     "Warning: mirvo.cfg, line 3: \"UseColors\" is not a directive of [MIRVO]; the line is ignored.\n"},
    {"\x1b[2J = 1", "Warning: mirvo.cfg, line 3: \"?[2J\" is not a directive of [MIRVO]; the line is ignored.\n"},
};

class UnknownNameTest : public ConfigTest, public ::testing::WithParamInterface<unknown_case> {};

// A name no entry has is ignored, with one line naming it, and the known
// name it is closest to when one is within two letters.
TEST_P(UnknownNameTest, IsNamedAndIgnored) {
  write_file("mirvo.cfg", std::string("[MIRVO]\nShell = No\n") + GetParam().line + "\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(input_config("mirvo.cfg", configs, MIRVO_SECTION), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), GetParam().warning);
  EXPECT_EQ(time_out, 10);
  EXPECT_EQ(cable_type, 1);
  EXPECT_EQ(_sort_jak, 'N');
}

INSTANTIATE_TEST_SUITE_P(MirvoSection, UnknownNameTest, ::testing::ValuesIn(unknown_cases));

// Lines outside the section, comments and empty lines are no directives.
TEST_F(ConfigTest, OnlyNamedLinesOfTheSectionAreWarnedAbout) {
  write_file("mirvo.cfg", "Bogus = 1\n[MIRVO]\n# Timout = 3\n\n   \nTimeout = 4 ; Timout\n[OTHER]\nTimout = 3\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(input_config("mirvo.cfg", configs, MIRVO_SECTION), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(time_out, 4);
}

// A rewrite keeps the unknown line as it stood, and the setting the user
// meant is written beside it, so nothing of theirs is lost.
TEST_F(ConfigTest, RewriteKeepsTheUnknownLine) {
  write_file("mirvo.cfg", "[MIRVO]\nTimout = 3\nDirectoryLines = 32768\n");
  testing::internal::CaptureStderr();
  input_config("mirvo.cfg", configs, MIRVO_SECTION);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(update_config("mirvo.cfg", configs, MIRVO_SECTION), 19);
  EXPECT_EQ(read_file("mirvo.cfg"),
            "[MIRVO]\nTimout = 3\nDirectoryLines = 200\n" + defaults_without({"DirectoryLines"}));
}

struct distance_case {
  const char* a;
  const char* b;
  int distance;
};

TEST(NameDistance, CountsLettersPutInLeftOutReplacedOrSwapped) {
  const distance_case cases[] = {
      {"Timeout", "Timeout", 0}, {"timeout", "TIMEOUT", 0}, {"Timout", "Timeout", 1}, {"Timeoutt", "Timeout", 1},
      {"Tineout", "Timeout", 1}, {"Tiemout", "Timeout", 1}, {"Tmout", "Timeout", 2},  {"", "CRC", 3},
      {"Port", "Shell", 5},
  };
  for (const distance_case& c : cases) {
    EXPECT_EQ(name_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(name_distance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace mirvo::test
