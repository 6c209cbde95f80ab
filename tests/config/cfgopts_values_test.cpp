// Every value type read from a directive and written back, the text helpers
// and the handling of invalid type codes.
#include <cctype>
#include <cstdint>
#include <cstring>

#include "cfg_fixture.h"
#include "config/cfgopts.h"
#include "config/cfgtext.h"
#include "config/replace.h"

namespace mirvo::test {
namespace {

// One variable of each type, each started at a value that no case writes,
// so a value that does not convert shows as the start value.
int8_t v_byte;
int v_bool;
int16_t v_short;
int32_t v_long;
uint16_t v_oct_short;
uint32_t v_oct_long;
uint16_t v_hex_short;
uint32_t v_hex_long;
float v_float;
double v_double;
char v_char;
char v_string[256];

// The entry with a null target ends the table; entry() stops there, so a new type goes above it. A
// type added here also needs a line in start_values(), or its tests depend on what ran before.
config_item all_types[] = {
    {"Byte", CT_BYTE, &v_byte, 0},
    {"Bool", CT_BOOL, &v_bool, 0},
    {"Short", CT_SHORT, &v_short, 0},
    {"Long", CT_LONG, &v_long, 0},
    {"OctShort", CT_OCT_SHORT, &v_oct_short, 0},
    {"OctLong", CT_OCT_LONG, &v_oct_long, 0},
    {"HexShort", CT_HEX_SHORT, &v_hex_short, 0},
    {"HexLong", CT_HEX_LONG, &v_hex_long, 0},
    {"Float", CT_FLOAT, &v_float, 0},
    {"Double", CT_DOUBLE, &v_double, 0},
    {"Char", CT_CHAR, &v_char, 0},
    {"String", CT_STRING, v_string, 0},
    {nullptr, 0, nullptr, 0},
};

// These variables belong to this file, so reset_settings() in the fixture does not touch them;
// each value test calls this before it reads its file. Seven is one digit that looks the same in
// octal, decimal and hexadecimal, which lets BadValueTest expect " = 7" whatever the number type.
void start_values() {
  v_byte = 7;
  v_bool = 1;
  v_short = 7;
  v_long = 7;
  v_oct_short = 07;
  v_oct_long = 07;
  v_hex_short = 0x7;
  v_hex_long = 0x7;
  v_float = 7;
  v_double = 7;
  v_char = '7';
  std::strcpy(v_string, "seven");
}

// Compares names exactly, though a file may spell them in any case, and gives null for a name not
// in the table. Callers hand the result straight to written(), so they must first bring the name
// to the table's spelling.
config_item* entry(const char* name) {
  for (config_item* item = all_types; item->target != nullptr; ++item) {
    if (std::strcmp(item->name, name) == 0) return item;
  }
  return nullptr;
}

// What write_token puts in a file for `item`.
std::string written(config_item* item, int* result = nullptr) {
  char* text = nullptr;
  std::size_t size = 0;
  // The stream writes to memory that it allocates itself; text and size can be relied on only once
  // it is flushed or closed, hence fclose before the string is made. The buffer is then ours to
  // free.
  std::FILE* out = open_memstream(&text, &size);
  int r = write_token(out, item);
  if (result != nullptr) *result = r;
  std::fclose(out);
  // Built with the size, not up to the first zero byte, because an empty Char is written as a zero
  // byte in the middle of its line.
  std::string s(text, size);
  std::free(text);
  return s;
}

struct value_case {
  const char* line;      // the directive line in the file
  const char* expected;  // the line write_token then writes
};

void PrintTo(const value_case& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.line)); }

// Byte values wrap into 8 signed bits: 200 - 256 = -56 and 300 - 256 = 44. Octal and hexadecimal
// come back without a prefix, hexadecimal in small letters; a Double comes back with six
// significant digits. 1e-50 is too small for a float and is taken as 0, while a Char keeps just
// the first character of its value. A String loses its outer blanks but keeps the inner ones.
const value_case value_cases[] = {
    {"Byte = 200", "Byte = -56\n"},
    {"Byte = 300", "Byte = 44\n"},
    {"Byte = -128", "Byte = -128\n"},
    {"Bool = FALSE", "Bool = No\n"},
    {"Bool = no", "Bool = No\n"},
    {"Bool = nO", "Bool = No\n"},
    {"Bool = yes", "Bool = Yes\n"},
    {"Short = -32768", "Short = -32768\n"},
    {"Long = 2147483647", "Long = 2147483647\n"},
    {"Long = -2147483648", "Long = -2147483648\n"},
    {"Long =    42   ", "Long = 42\n"},
    {"OctShort = 177777", "OctShort = 177777\n"},
    {"OctLong = 37777777777", "OctLong = 37777777777\n"},
    {"OctLong = 123", "OctLong = 123\n"},
    {"HexShort = FFFF", "HexShort = ffff\n"},
    {"HexShort = 0x3bc", "HexShort = 3bc\n"},
    {"HexLong = DEADBEEF", "HexLong = deadbeef\n"},
    {"HexLong = 0x378", "HexLong = 378\n"},
    {"HexLong = 378", "HexLong = 378\n"},
    {"Float = 1.5", "Float = 1.5\n"},
    {"Float = 0.1", "Float = 0.1\n"},
    {"Float = 1e10", "Float = 1e+10\n"},
    {"Double = 3.14159265358979", "Double = 3.14159\n"},
    {"Double = -2.5e-300", "Double = -2.5e-300\n"},
    {"Float = 1e-50", "Float = 0\n"},
    {"Char = Dxyz", "Char = D\n"},
    {"String = a b  c", "String = a b  c\n"},
    {"String = \t spaced \t", "String = spaced\n"},
    {"String = ", "String = \n"},
    {"String =", "String = \n"},
    {"sTrInG = any case", "String = any case\n"},
};

class ValueTest : public ConfigTest, public ::testing::WithParamInterface<value_case> {};

TEST_P(ValueTest, ReadsAndWritesBack) {
  const value_case& c = GetParam();
  start_values();
  write_file(path("t.cfg"), std::string("[T]\n") + c.line + "\n");
  // The result counts the directives taken, so 1 means that the single line was accepted.
  ASSERT_EQ(input_config(path("t.cfg").c_str(), all_types, "[T]"), 1);
  // The name is cut from the expected line, not the input one: "sTrInG = any case" would not be
  // found by entry(), but "String = any case\n" gives "String".
  std::string name(c.expected, std::strcspn(c.expected, " "));
  EXPECT_EQ(written(entry(name.c_str())), c.expected);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, ValueTest, ::testing::ValuesIn(value_cases));

// Every spelling of a yes/no setting, each in three cases; Bool starts at
// the opposite of what each spelling means.
TEST_F(ConfigTest, BooleanSpellingsInAnyCase) {
  const struct {
    const char* spelling;
    int means;
  } spellings[] = {{"Yes", 1}, {"On", 1}, {"True", 1}, {"1", 1}, {"No", 0}, {"Off", 0}, {"False", 0}, {"0", 0}};
  for (const auto& s : spellings) {
    std::string lower = s.spelling, upper = s.spelling;
    // The cast to unsigned char is needed because tolower and toupper are undefined for negative
    // values other than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& text : {std::string(s.spelling), lower, upper}) {
      v_bool = !s.means;
      write_file(path("t.cfg"), "[T]\nBool = " + text + "\n");
      testing::internal::CaptureStderr();
      EXPECT_EQ(input_config(path("t.cfg").c_str(), all_types, "[T]"), 1) << text;
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << text;
      EXPECT_EQ(v_bool, s.means) << text;
    }
  }
}

struct bad_case {
  const char* line;      // the directive line in the file, line 3 of it
  const char* warning;   // what the warning says after "<file>, line 3: "
};

// Printing through a quoted string shows control bytes escaped, so the ESC of the last case does
// not reach the terminal raw.
void PrintTo(const bad_case& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.line)); }

// The whole value must convert: "10s" and "1.5.2" fail although they begin with a number. 1e39 is
// above the largest float, about 3.4e38, and is refused, unlike the tiny 1e-50 in value_cases.
// Warnings name the entry as the table spells it ("bool" becomes "Bool") and show a control byte
// as "?".
const bad_case bad_cases[] = {
    {"Byte = x1", "Byte = \"x1\" is not a whole number"},
    {"Bool = Of", "Bool = \"Of\" is not Yes or No"},
    {"Bool = 2", "Bool = \"2\" is not Yes or No"},
    {"bool = Y", "Bool = \"Y\" is not Yes or No"},
    {"Bool = ", "Bool = \"\" is not Yes or No"},
    {"Short = 10s", "Short = \"10s\" is not a whole number"},
    {"Short = s10", "Short = \"s10\" is not a whole number"},
    {"Long = 42 and more", "Long = \"42 and more\" is not a whole number"},
    {"Long = ", "Long = \"\" is not a whole number"},
    {"Long = 99999999999999999999", "Long = \"99999999999999999999\" is not a whole number"},
    {"OctShort = 89", "OctShort = \"89\" is not an octal number"},
    {"HexLong = zz", "HexLong = \"zz\" is not a hexadecimal number"},
    {"HexShort = 0x", "HexShort = \"0x\" is not a hexadecimal number"},
    {"Float = pi", "Float = \"pi\" is not a number"},
    {"Double = 1.5.2", "Double = \"1.5.2\" is not a number"},
    {"Float = 1e39", "Float = \"1e39\" is not a number"},
    {"Long = \x1b[2J", "Long = \"?[2J\" is not a whole number"},
};

class BadValueTest : public ConfigTest, public ::testing::WithParamInterface<bad_case> {};

// A value that does not convert is told once, keeps the start value and is
// not counted; the good line after it still is.
TEST_P(BadValueTest, WarnsOnceAndKeepsTheValue) {
  const bad_case& c = GetParam();
  start_values();
  write_file(path("t.cfg"), std::string("[T]\n# note\n") + c.line + "\nString = next\n");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(input_config(path("t.cfg").c_str(), all_types, "[T]"), 1);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: " + path("t.cfg") + ", line 3: " + c.warning + "; the line is ignored.\n");
  std::string name(c.line, std::strcspn(c.line, " "));
  // For "bool = Y" the name cut from the line is "bool"; entry() finds it only as "Bool".
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  std::string shown = written(entry(name.c_str()));
  // Start values as written: " = 7" for the number types, " = Yes" for Bool, which starts at 1.
  EXPECT_TRUE(shown == name + " = 7\n" || shown == name + " = Yes\n") << shown;
  EXPECT_STREQ(v_string, "next");
}

INSTANTIATE_TEST_SUITE_P(AllTypes, BadValueTest, ::testing::ValuesIn(bad_cases));

TEST_F(ConfigTest, EmptyCharIsWrittenAsItsZeroByteAndReadsBack) {
  v_char = '\0';
  std::string line = written(entry("Char"));
  // The length is given because the literal holds a zero byte: 7 characters of "Char = ", the zero
  // byte and the line end make 9. Without it the string would stop after 7.
  EXPECT_EQ(line, std::string("Char = \0\n", 9));
  write_file(path("t.cfg"), "[T]\n" + line);
  // Any value but zero will do here; it shows that the zero below came from the file.
  v_char = 'x';
  EXPECT_EQ(input_config(path("t.cfg").c_str(), all_types, "[T]"), 1);
  EXPECT_EQ(v_char, '\0');
}

TEST(ValueWrite, WriteTokenMarksTheEntryWritten) {
  config_item* item = entry("Long");
  // Other tests in the same process write this entry too, so its mark may already be set.
  item->written = 0;
  int result = 0;
  written(item, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(item->written, 1);
}

TEST(ValueWrite, InvalidTypeWritesNothingAndBlamesTheStructure) {
  int32_t target = 5;
  for (int type : {0, 13, -1}) {
    config_item bad = {"Bad", type, &target, 0};
    // A value write_token is not expected to return, so the 0 checked below must have come from
    // the call.
    int result = -7;
    testing::internal::CaptureStdout();
    EXPECT_EQ(written(&bad, &result), "");
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in Config structure (Contact author).\n");
    EXPECT_EQ(result, 0);
  }
}

TEST_F(ConfigTest, InvalidTypeInAFileIsReportedWithItsLine) {
  int32_t target = 5;
  int32_t good = 0;
  // Two entries share the name "Bad", and a line is tried against both of them. That is why each
  // message is expected twice below, while Good counts once.
  config_item table[] = {{"Bad", 0, &target, 0}, {"Good", CT_LONG, &good, 0}, {"Bad", 13, &target, 0},
                         {nullptr, 0, nullptr, 0}};
  write_file(path("t.cfg"), "[T]\nGood = 3\nbad = 9\nBad =\n");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(input_config(path("t.cfg").c_str(), table, "[T]"), 1);
  std::fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  std::string line3 = "Error in Config file " + path("t.cfg") + " on line 3\n";
  EXPECT_EQ(out, line3 + line3);
  std::string missing = ">>> Missing value in Config file " + path("t.cfg") + " on line 4 !!!\n";
  EXPECT_EQ(err, missing + missing);
  EXPECT_EQ(target, 5);
  EXPECT_EQ(good, 3);
}

TEST(TextHelpers, TrimAndStripCommentWorkInPlace) {
  struct {
    char* (*helper)(char*);
    const char* in;
    const char* out;
  } cases[] = {
      {trim, " \t a b \t ", "a b"},
      {trim, "", ""},
      {trim, " \t ", ""},
      {trim, "x = 1 \n", "x = 1 \n"},  // a line end is not a blank
      {trim, "\tx", "x"},
      {strip_comment, "Timeout = 20 # slow line", "Timeout = 20 "},
      {strip_comment, "a;b#c", "a"},
      {strip_comment, "a#b;c", "a"},
      {strip_comment, "plain", "plain"},
      {strip_comment, "#", ""},
  };
  for (const auto& c : cases) {
    // The helpers change the text they are given, so each case is copied out of its literal first.
    // A new case must fit in 32 bytes with its ending zero.
    char buf[32];
    std::strcpy(buf, c.in);
    // The same pointer must come back even when leading blanks go: trim moves the text to the
    // front instead of returning a place further in.
    EXPECT_EQ(c.helper(buf), buf);
    EXPECT_STREQ(buf, c.out) << "'" << c.in << "'";
  }
  EXPECT_EQ(trim(nullptr), nullptr);
  EXPECT_EQ(strip_comment(nullptr), nullptr);
}

}  // namespace
}  // namespace mirvo::test
