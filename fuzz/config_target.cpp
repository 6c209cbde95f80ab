// config_target.cpp — the configuration reader and rewriter on any file
// text and any section name, in a folder of their own.
#include <cstdint>
#include <cstring>
#include <string>

#include "config/cfgopts.h"
#include "config/cfgtext.h"
#include "fuzz.h"
#include "scratch.h"

// The rewriter syncs each new file and its folder; here that would cost a
// disk flush per input and slow the fuzzer a hundredfold, and durability is
// not what is tested. The program's own copy of fsync wins over the C
// library's for every caller in this executable.
extern "C" int fsync(int) { return 0; }

namespace mirvo::fuzz {

namespace {

// One variable of every value type.
struct Values {
  int8_t byte;
  int flag;
  int16_t shorts;
  int32_t longs;
  uint16_t oct_short;
  uint32_t oct_long;
  uint16_t hex_short;
  uint32_t hex_long;
  float real;
  double wide;
  char letter;
  char text[256];
};

// The table over `v`, with names a file may hold in any case.
struct Table {
  config_item items[13];
  explicit Table(Values& v)
      : items{{"Byte", CT_BYTE, &v.byte, 0},          {"Flag", CT_BOOL, &v.flag, 0},
              {"Short", CT_SHORT, &v.shorts, 0},      {"Long", CT_LONG, &v.longs, 0},
              {"OctShort", CT_OCT_SHORT, &v.oct_short, 0}, {"OctLong", CT_OCT_LONG, &v.oct_long, 0},
              {"HexShort", CT_HEX_SHORT, &v.hex_short, 0}, {"HexLong", CT_HEX_LONG, &v.hex_long, 0},
              {"Real", CT_FLOAT, &v.real, 0},         {"Wide", CT_DOUBLE, &v.wide, 0},
              {"Letter", CT_CHAR, &v.letter, 0},      {"Text", CT_STRING, v.text, 0},
              {nullptr, 0, nullptr, 0}} {}
};

Values defaults() {
  Values v{};
  v.byte = 1;
  v.flag = 1;
  v.shorts = -2;
  v.longs = 3;
  v.oct_short = 04;
  v.oct_long = 05;
  v.hex_short = 0x6;
  v.hex_long = 0x7;
  v.real = 8.5f;
  v.wide = 9.25;
  v.letter = 'N';
  std::strcpy(v.text, "ten");
  return v;
}

}  // namespace

int config_input(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool whole_file = data[0] & 1;  // read from the first line, no section
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t end = rest.find('\n');
  std::string section = rest.substr(0, end);
  std::string text = end == std::string::npos ? "" : rest.substr(end + 1);
  if (section.find('\0') != std::string::npos) return 0;  // a C string cannot hold it

  const std::string folder = scratch_folder("config");
  const std::string path = folder + "/mirvo.cfg";
  clear_folder(folder);
  write_file(path, text);

  Values v = defaults();
  Table table(v);
  require(input_config(path.c_str(), table.items, whole_file ? nullptr : section.c_str()) >= 0,
          "an existing file could not be read");
  if (whole_file) return 0;

  // Rewriting what was read, then reading and rewriting again, changes
  // nothing more: the rewriter writes only what the reader reads back.
  if (update_config(path.c_str(), table.items, section.c_str()) < 0) {
    // Only a section that no header line can name is refused, untouched.
    require(!is_valid_section(section.c_str()), "the rewrite failed");
    require(file_text(path) == text, "a refused rewrite changed the file");
    require(folder_names(folder) == std::set<std::string>{"mirvo.cfg"}, "a refused rewrite left a file behind");
    return 0;
  }
  const std::string first = file_text(path);
  Values again = defaults();
  Table table2(again);
  require(input_config(path.c_str(), table2.items, section.c_str()) >= 0, "the rewritten file cannot be read");
  require(update_config(path.c_str(), table2.items, section.c_str()) >= 0, "the second rewrite failed");
  require(file_text(path) == first, "a rewritten file changed when read and rewritten again");
  // Nothing is left beside the file: no temporary copy survives.
  require(folder_names(folder) == std::set<std::string>{"mirvo.cfg"}, "the rewrite left another file behind");
  return 0;
}

}  // namespace mirvo::fuzz
