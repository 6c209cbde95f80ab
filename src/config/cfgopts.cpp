// cfgopts.cpp — the table-driven reader (input_config) and rewriter
// (update_config) of one section of a configuration file, and the
// conversion of each value type to and from its text.
//
// Lines longer than CFG_LINE_MAX characters are outside the format. The
// reader never applies one (so a value can never outgrow its target), but
// such a line still ends the section when it begins with '['. The rewriter
// treats it like any other line: copied whole where it copies lines,
// replaced when it names a directive, copied when its name is unknown.
#include <strings.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "config/cfgfile.h"
#include "config/cfgopts.h"
#include "config/cfgtext.h"
#include "config/nearest.h"
#include "config/replace.h"

namespace mirvo {

namespace {

template <typename T>
T& target_as(config_item* item) {
  return *static_cast<T*>(item->target);
}

// What reading one value gave.
enum class value_result { applied, bad_value, out_of_range, bad_type };

bool has_range(const config_item* item) { return item->low <= item->high; }

// True when the whole number `wide` lies in the entry's range (or the
// entry has none).
template <typename Wide>
bool in_range(const config_item* item, Wide wide) {
  if constexpr (std::is_floating_point_v<Wide>) {
    return true;
  } else if constexpr (std::is_unsigned_v<Wide>) {
    if (!has_range(item)) return true;
    return wide <= static_cast<unsigned long long>(LLONG_MAX) && static_cast<long long>(wide) >= item->low &&
           static_cast<long long>(wide) <= item->high;
  } else {
    return !has_range(item) || (wide >= item->low && wide <= item->high);
  }
}

// Converts the whole of `value` with `convert` (a strto* function of base
// `base`, or 0 for a floating one) into a Wide, then narrows it to the
// variable's type T, which keeps its low bits as an 8-, 16- or 32-bit
// variable does. A value that is empty, has anything after the number or
// is too large for the Wide leaves the variable alone (one too small for a
// floating Wide is taken as the nearest value it holds). A whole number
// outside the entry's range leaves it alone too, whatever its low bits.
template <typename T, typename Wide, typename Convert>
value_result convert_into(config_item* item, const char* value, Convert convert) {
  char* rest = nullptr;
  errno = 0;
  Wide wide = convert(value, &rest);
  if (rest == value || *rest != '\0') return value_result::bad_value;
  if (errno == ERANGE && (std::is_integral_v<Wide> || std::isinf(wide))) return value_result::bad_value;
  if (!in_range(item, wide)) return value_result::out_of_range;
  target_as<T>(item) = static_cast<T>(wide);
  return value_result::applied;
}

template <typename T>
value_result signed_into(config_item* item, const char* value) {
  return convert_into<T, long long>(item, value, [](const char* v, char** r) { return std::strtoll(v, r, 10); });
}

template <typename T, int base>
value_result unsigned_into(config_item* item, const char* value) {
  return convert_into<T, unsigned long long>(item, value,
                                             [](const char* v, char** r) { return std::strtoull(v, r, base); });
}

// The spellings a yes/no setting accepts, in any case.
value_result bool_into(config_item* item, const char* value) {
  for (const char* yes : {"Yes", "On", "True", "1"}) {
    if (strcasecmp(value, yes) == 0) {
      target_as<int>(item) = 1;
      return value_result::applied;
    }
  }
  for (const char* no : {"No", "Off", "False", "0"}) {
    if (strcasecmp(value, no) == 0) {
      target_as<int>(item) = 0;
      return value_result::applied;
    }
  }
  return value_result::bad_value;
}

// Converts `value` into the entry's variable.
value_result read_value(config_item* item, const char* value) {
  switch (item->type) {
    case CT_BYTE: return signed_into<int8_t>(item, value);
    case CT_BOOL: return bool_into(item, value);
    case CT_SHORT: return signed_into<int16_t>(item, value);
    case CT_LONG: return signed_into<int32_t>(item, value);
    case CT_OCT_SHORT: return unsigned_into<uint16_t, 8>(item, value);
    case CT_OCT_LONG: return unsigned_into<uint32_t, 8>(item, value);
    case CT_HEX_SHORT: return unsigned_into<uint16_t, 16>(item, value);
    case CT_HEX_LONG: return unsigned_into<uint32_t, 16>(item, value);
    case CT_FLOAT: return convert_into<float, float>(item, value, [](const char* v, char** r) { return std::strtof(v, r); });
    case CT_DOUBLE:
      return convert_into<double, double>(item, value, [](const char* v, char** r) { return std::strtod(v, r); });
    case CT_CHAR:
      if (item->choices != nullptr && (value[0] == '\0' || std::strchr(item->choices, value[0]) == nullptr))
        return value_result::out_of_range;
      target_as<char>(item) = value[0];
      return value_result::applied;
    case CT_STRING:
      // The value comes from a line of at most CFG_LINE_MAX characters.
      std::strcpy(static_cast<char*>(item->target), value);
      return value_result::applied;
    default: return value_result::bad_type;
  }
}

// What a value of `type` must be, for the warning about one that is not.
const char* expected_type(int type) {
  switch (type) {
    case CT_BOOL: return "Yes or No";
    case CT_OCT_SHORT:
    case CT_OCT_LONG: return "an octal number";
    case CT_HEX_SHORT:
    case CT_HEX_LONG: return "a hexadecimal number";
    case CT_FLOAT:
    case CT_DOUBLE: return "a number";
    default: return "a whole number";
  }
}

// What a value of `item` must be, for the warning about one outside its
// range or choices: "a whole number from 1 to 32767", "a hexadecimal number
// from 1 to ffff", "one of N, E, S".
std::string expected_in_range(const config_item* item) {
  std::string what;
  if (item->type == CT_CHAR) {
    for (const char* c = item->choices; *c != '\0'; ++c) what += (what.empty() ? "one of " : ", ") + std::string(1, *c);
    return what;
  }
  const char* format = "%lld";
  if (item->type == CT_HEX_SHORT || item->type == CT_HEX_LONG) format = "%llx";
  if (item->type == CT_OCT_SHORT || item->type == CT_OCT_LONG) format = "%llo";
  char low[32], high[32];
  std::snprintf(low, sizeof low, format, item->low);
  std::snprintf(high, sizeof high, format, item->high);
  return std::string(expected_type(item->type)) + " from " + low + " to " + high;
}

// `text` with every control character shown as '?', so that a value from
// the file cannot drive the terminal.
std::string printable(const char* text) {
  std::string shown(text);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

// True when an entry of `table` is called `name`.
bool is_known(const char* name, const config_item* table) {
  for (const config_item* item = table; item->target != nullptr; ++item) {
    if (strcasecmp(item->name, name) == 0) return true;
  }
  return false;
}

// The name of the entry of `table` closest to `name`, when one is at most
// two letters away (the first such on a tie), else null.
const char* nearest_name(const char* name, const config_item* table) {
  const char* best = nullptr;
  int best_distance = 3;
  for (const config_item* item = table; item->target != nullptr; ++item) {
    const int distance = name_distance(name, item->name);
    if (distance < best_distance) {
      best = item->name;
      best_distance = distance;
    }
  }
  return best;
}

// The warning about a directive name that no entry of `table` has.
void warn_unknown(const char* name, const config_item* table, const char* path, int line_no, const char* section) {
  const std::string where = section != nullptr ? std::string("a directive of ") + section : "a known directive";
  const char* nearest = nearest_name(name, table);
  const std::string hint = nearest != nullptr ? std::string(" (did you mean ") + nearest + "?)" : "";
  std::fprintf(stderr, "Warning: %s, line %d: \"%s\" is not %s; the line is ignored%s.\n", printable(path).c_str(),
               line_no, printable(name).c_str(), printable(where.c_str()).c_str(), hint.c_str());
}

// Applies one directive line of `section` to every entry of its name.
// Returns the number of entries it was applied to.
int apply_line(char* text, config_item* table, const char* path, int line_no, const char* section) {
  char* name;
  char* value;
  split_directive(text, &name, &value);
  if (*name == '\0') return 0;
  if (!is_known(name, table)) {
    warn_unknown(name, table, path, line_no, section);
    return 0;
  }
  int applied = 0;
  for (config_item* item = table; item->target != nullptr; ++item) {
    if (strcasecmp(item->name, name) != 0) continue;
    if (value == nullptr) {
      if (item->type == CT_STRING) {
        static_cast<char*>(item->target)[0] = '\0';
        ++applied;
      } else {
        std::fprintf(stderr, ">>> Missing value in Config file %s on line %d !!!\n", path, line_no);
      }
      continue;
    }
    const value_result result = read_value(item, value);
    switch (result) {
      case value_result::applied: ++applied; break;
      case value_result::bad_value:
      case value_result::out_of_range:
        std::fprintf(stderr, "Warning: %s, line %d: %s = \"%s\" is not %s; the line is ignored.\n",
                     printable(path).c_str(), line_no, item->name, printable(value).c_str(),
                     result == value_result::bad_value ? expected_type(item->type) : expected_in_range(item).c_str());
        break;
      case value_result::bad_type: std::printf("Error in Config file %s on line %d\n", path, line_no); break;
    }
  }
  return applied;
}

// Writes every entry not written yet, in table order, each line ended with
// `eol`; returns their count.
int write_unwritten(std::FILE* out, config_item* table, const char* eol) {
  int count = 0;
  for (config_item* item = table; item->target != nullptr; ++item) {
    if (!item->written) count += write_token(out, item, eol);
  }
  return count;
}

// Writes the section header (when there is one) and every entry.
int write_whole_section(std::FILE* out, config_item* table, const char* section, const char* eol) {
  if (section != nullptr) std::fprintf(out, "%s%s", section, eol);
  return write_unwritten(out, table, eol);
}

// One line of a file and its own line end (see read_cfg_line).
struct cfg_line {
  std::string text, end;
};

// The first character of `text` that is neither blank nor tab ('\0' when none).
char first_char(const std::string& text) { return text[skip_blanks(text)]; }

bool is_comment(const std::string& text) { return first_char(text) == '#' || first_char(text) == ';'; }

// The line end most of the lines of `lines` in [from, to) that `counts`
// accepts end with, or null when none of them has a whole one.
template <typename Counts>
const char* most_common_end(const std::vector<cfg_line>& lines, std::size_t from, std::size_t to, Counts counts) {
  long crlf = 0, lf = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (!counts(i)) continue;
    if (lines[i].end == "\r\n") ++crlf;
    if (lines[i].end == "\n") ++lf;
  }
  if (crlf + lf == 0) return nullptr;
  return crlf > lf ? "\r\n" : "\n";
}

// What a rewrite does with one line of the section.
enum class line_fate { copied, replaced, dropped };

// A comment line and a directive of a name no entry has are copied as they
// stand; a known directive is replaced by its entry's line; a line without
// a name (an empty one) is dropped.
line_fate fate_of(const std::string& line, const config_item* table) {
  if (is_comment(line)) return line_fate::copied;
  std::string text = line;
  char* name;
  char* value;
  split_directive(text.data(), &name, &value);
  if (*name == '\0') return line_fate::dropped;
  return is_known(name, table) ? line_fate::replaced : line_fate::copied;
}

// The line end of the lines a rewrite makes, when the section's lines are
// [first, last) and its header (if any) is the line before `first`. It
// depends only on lines a rewrite copies unchanged, so a second rewrite
// picks the same one: the header's own line end; without one, the one
// most copied lines have; failing that, the one most lines have (LF on a
// tie or in a file without lines).
const char* line_end_to_write(const std::vector<cfg_line>& lines, std::size_t first, std::size_t last,
                              bool has_header, const config_item* table) {
  if (has_header) {
    const std::string& end = lines[first - 1].end;
    if (end == "\n" || end == "\r\n") return end == "\n" ? "\n" : "\r\n";
  }
  auto copied = [&](std::size_t i) {
    return i < first || i >= last || fate_of(lines[i].text, table) == line_fate::copied;
  };
  if (const char* eol = most_common_end(lines, 0, lines.size(), copied)) return eol;
  const char* eol = most_common_end(lines, 0, lines.size(), [](std::size_t) { return true; });
  return eol != nullptr ? eol : "\n";
}

// Copies `in` to `out` with the section regenerated from the table. Copied
// lines keep their own line ends; the lines it makes take the one
// line_end_to_write picks. Returns the number of directive lines written.
int rewrite_section(std::FILE* in, std::FILE* out, config_item* table, const char* section) {
  std::vector<cfg_line> lines;
  for (cfg_line l; read_cfg_line(in, l.text, &l.end);) lines.push_back(l);
  auto copy = [&](std::size_t from, std::size_t to, const char* eol) {
    for (std::size_t i = from; i < to; ++i) copy_cfg_line(out, lines[i].text, lines[i].end, eol);
  };
  // The section's lines are [first, last): after its header, up to the next.
  std::size_t first = 0;
  if (section != nullptr) {
    while (first < lines.size() && !is_section_header(lines[first].text, section)) ++first;
    if (first == lines.size()) {
      const char* eol = line_end_to_write(lines, first, first, false, table);
      copy(0, lines.size(), eol);
      std::fputs(eol, out);
      return write_whole_section(out, table, section, eol);
    }
    ++first;
  }
  std::size_t last = first;
  while (last < lines.size() && first_char(lines[last].text) != '[') ++last;
  const char* eol = line_end_to_write(lines, first, last, section != nullptr, table);

  copy(0, first, eol);
  int count = 0;
  for (std::size_t i = first; i < last; ++i) {
    const line_fate fate = fate_of(lines[i].text, table);
    if (fate == line_fate::copied) copy(i, i + 1, eol);
    if (fate != line_fate::replaced) continue;
    std::string text = lines[i].text;
    char* name;
    char* value;
    split_directive(text.data(), &name, &value);
    for (config_item* item = table; item->target != nullptr; ++item) {
      if (strcasecmp(item->name, name) == 0) count += write_token(out, item, eol);
    }
  }
  count += write_unwritten(out, table, eol);
  if (last < lines.size()) {
    std::fputs(eol, out);
    copy(last, lines.size(), eol);
  }
  return count;
}

}  // namespace

int input_config(const char* path, config_item* table, const char* section) {
  const char* kind;
  std::FILE* in = open_config_file(path, &kind);
  if (in == nullptr) {
    if (kind != nullptr)
      std::fprintf(stderr, "The configuration file %s is %s, not a regular file; it is not read.\n",
                   printable(path).c_str(), kind);
    return -1;
  }
  if (section != nullptr && !is_valid_section(section)) {
    std::fclose(in);
    return 0;
  }
  std::string line;
  int line_no = 0;
  bool in_section = section == nullptr;
  while (!in_section && read_cfg_line(in, line)) {
    ++line_no;
    in_section = is_section_header(line, section);
  }
  int applied = 0;
  while (in_section && read_cfg_line(in, line)) {
    ++line_no;
    if (line.size() > CFG_LINE_MAX) {
      if (line[skip_blanks(line)] == '[') break;
      continue;
    }
    char text[CFG_LINE_MAX + 1];
    std::memcpy(text, line.c_str(), line.size() + 1);
    // Trailing blanks stay: "Autoexec = " holds an empty value, "Autoexec =" none.
    char* start = text + skip_blanks(line);
    strip_comment(start);
    if (*start == '[') break;
    applied += apply_line(start, table, path, line_no, section);
  }
  std::fclose(in);
  return applied;
}

int update_config(const char* path, config_item* table, const char* section) {
  for (config_item* item = table; item->target != nullptr; ++item) item->written = 0;
  if (section != nullptr && !is_valid_section(section)) return -1;
  std::FILE* in = open_config_file(path);
  // A file that exists but cannot be read must not be replaced by one that
  // holds only this section, nor a FIFO or device by a file.
  if (in == nullptr && errno != ENOENT) return -1;
  file_replacement rep;
  if (begin_replacement(path, &rep) != 0) {
    if (in != nullptr) std::fclose(in);
    return -1;
  }
  int count;
  bool read_failed = false;
  if (in == nullptr) {
    count = write_whole_section(rep.out, table, section, "\n");
  } else {
    count = rewrite_section(in, rep.out, table, section);
    read_failed = std::ferror(in) != 0;
    std::fclose(in);
  }
  if (read_failed) {
    abandon_replacement(&rep);
    return -1;
  }
  return commit_replacement(&rep) == 0 ? count : -1;
}

int write_token(std::FILE* out, config_item* item, const char* eol) {
  item->written = 1;
  if (item->type < CT_BYTE || item->type > CT_STRING) {
    std::printf("Error in Config structure (Contact author).\n");
    return 0;
  }
  std::fprintf(out, "%s = ", item->name);
  switch (item->type) {
    case CT_BYTE:
      std::fprintf(out, "%hd", static_cast<short>(target_as<int8_t>(item)));
      break;
    case CT_BOOL:
      std::fputs(target_as<int>(item) ? "Yes" : "No", out);
      break;
    case CT_SHORT:
      std::fprintf(out, "%hd", target_as<int16_t>(item));
      break;
    case CT_LONG:
      std::fprintf(out, "%" PRId32, target_as<int32_t>(item));
      break;
    case CT_OCT_SHORT:
      std::fprintf(out, "%ho", target_as<uint16_t>(item));
      break;
    case CT_OCT_LONG:
      std::fprintf(out, "%" PRIo32, target_as<uint32_t>(item));
      break;
    case CT_HEX_SHORT:
      std::fprintf(out, "%hx", target_as<uint16_t>(item));
      break;
    case CT_HEX_LONG:
      std::fprintf(out, "%" PRIx32, target_as<uint32_t>(item));
      break;
    case CT_FLOAT:
      std::fprintf(out, "%g", static_cast<double>(target_as<float>(item)));
      break;
    case CT_DOUBLE:
      std::fprintf(out, "%g", target_as<double>(item));
      break;
    case CT_CHAR:
      std::fprintf(out, "%c", target_as<char>(item));
      break;
    case CT_STRING:
      std::fprintf(out, "%s", static_cast<const char*>(item->target));
      break;
  }
  std::fputs(eol, out);
  return 1;
}

}  // namespace mirvo
