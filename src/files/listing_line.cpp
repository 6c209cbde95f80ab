// listing_line.cpp — writing one listing line, and the helpers that read it
// back for display.
#include "files/listing_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "config/global.h"

namespace mirvo {

namespace {

constexpr char DIR_FIELD[] = "     <DIR>";
constexpr char UNKNOWN_SIZE_FIELD[] = "         ?";
constexpr char SIZE_UNITS[] = "KMGTPE";

// Local time of `t`, if it converts and its year fits the four-digit field.
bool local_time(time_t t, struct tm* out) {
  return localtime_r(&t, out) != nullptr && out->tm_year >= -1900 && out->tm_year <= 9999 - 1900;
}

}  // namespace

void format_size_field(int64_t size, char* field) {
  char text[32];
  // A negative size is written as 0.
  unsigned long long value = size < 0 ? 0 : static_cast<unsigned long long>(size);
  if (value <= 9999999999ULL) {
    std::snprintf(text, sizeof text, "%10llu", value);
  } else {
    // Each pass divides by 1024, rounding up, until nine digits and the unit letter fill the
    // field. 1099511627776 gives 1073741824 after one pass, too wide for K, then 1048576, written
    // as "  1048576M". Even the largest int64_t fits by T, so text is always filled.
    for (const char* unit = SIZE_UNITS; *unit != '\0'; ++unit) {
      value = (value + 1023) / 1024;
      if (value <= 999999999ULL) {
        std::snprintf(text, sizeof text, "%9llu%c", value, *unit);
        break;
      }
    }
  }
  std::memcpy(field, text, SIZE_FIELD);
}

long double size_field_value(const char* field) {
  long double value = 0;
  int i = 0;
  while (i < SIZE_FIELD && field[i] == ' ') ++i;
  for (; i < SIZE_FIELD && field[i] >= '0' && field[i] <= '9'; ++i) value = value * 10 + (field[i] - '0');
  // The zero byte is excluded first because strchr would find it at the end of SIZE_UNITS and
  // scale the value.
  if (i < SIZE_FIELD && field[i] != '\0') {
    if (const char* unit = std::strchr(SIZE_UNITS, field[i])) {
      // One factor of 1024 for each letter up to the unit: "  1048576M" is multiplied twice,
      // giving 1099511627776.
      for (const char* u = SIZE_UNITS; u <= unit; ++u) value *= 1024;
    }
  }
  return value;
}

void format_listing_line(char* out, const char* name, const EntryDetails& details, time_t now) {
  char text[LISTING_LINE + 32];
  std::snprintf(text, sizeof text, "%-100.99s", name);
  if (details.kind == ENTRY_DIR) {
    std::memcpy(text + SIZE_OFFSET, DIR_FIELD, SIZE_FIELD);
  } else if (details.kind == ENTRY_UNREADABLE) {
    std::memcpy(text + SIZE_OFFSET, UNKNOWN_SIZE_FIELD, SIZE_FIELD);
  } else {
    format_size_field(details.size, text + SIZE_OFFSET);
  }
  struct tm tm {};
  if (details.kind == ENTRY_UNREADABLE || !local_time(details.mtime, &tm)) local_time(now, &tm);
  std::snprintf(text + SIZE_OFFSET + SIZE_FIELD, sizeof text - SIZE_OFFSET - SIZE_FIELD, " %4d/%02d/%02d %02d:%02d\n",
                tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
  static_assert(TIME_OFFSET + TIME_FIELD + 1 == LISTING_LINE, "the fields fill the line");
  std::memcpy(out, text, LISTING_LINE);
}

void format_parent_line(char* out, time_t now) {
  format_listing_line(out, "..", EntryDetails{ENTRY_DIR, 0, now}, now);
}

int hledej_tecku(const char* text, int length) {
  // Stopping at 1 makes ".profile" give -1, while "a.tar.gz" gives 5.
  for (int i = length - 1; i >= 1; --i) {
    if (text[i] == '.') return i;
  }
  return -1;
}

int real_delka_jmena(const char* line, int from) {
  for (int i = MAX_LISTED_NAME; i >= from; --i) {
    if (line[i] != ' ') return i + 1;
  }
  return 0;
}

const char* orez_jmeno(const char* line, int width) {
  static char text[PATH_BUF];
  // Refilled on each call, or the tail of an earlier, longer name would stay visible.
  std::memset(text, ' ', PATH_BUF - 1);
  text[PATH_BUF - 1] = '\0';
  int shown = std::clamp(width, 0, NAME_FIELD);
  std::memcpy(text, line, static_cast<size_t>(shown));
  int length = real_delka_jmena(line, 0);
  if (length > width && width >= 4) {
    // At width 10, "longfilename.txt" becomes "longfi~txt".
    text[width - 4] = '~';
    std::memcpy(text + width - 3, line + length - 3, 3);
  }
  return text;
}

std::string listed_name(const std::string& name) {
  size_t length = std::min<size_t>(name.size(), MAX_LISTED_NAME);
  while (length > 0 && name[length - 1] == ' ') --length;
  return name.substr(0, length);
}

Unpaired pair_listed(const std::vector<std::string>& shown, const std::vector<std::string>& names) {
  std::map<std::string, int> lines;  // lines not paired yet, by what they show
  for (const std::string& s : shown) ++lines[s];
  Unpaired left;
  for (const std::string& name : names) {
    auto line = lines.find(listed_name(name));
    if (line != lines.end() && line->second > 0)
      --line->second;
    else
      left.names.push_back(name);
  }
  for (const std::string& s : shown) {
    int& unpaired = lines[s];
    if (unpaired > 0) {
      left.shown.push_back(s);
      --unpaired;
    }
  }
  return left;
}

}  // namespace mirvo
