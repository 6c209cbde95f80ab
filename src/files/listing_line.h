// listing_line.h — one line of a listing: exactly 128 characters, which
// cross the link unchanged and which both sides' displays parse by column.
//
//   offset   0: name, left-aligned, space-padded to 100 (names cut to 99)
//   offset 100: size, right-aligned in 10, or "     <DIR>"
//   offset 110: " yyyy/mm/dd hh:mm\n" (local time)
//
// Every program and panel reads a line by the names below; the width itself,
// LISTING_LINE, stands in link/buffers.h, whose buffers are sized by it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "files/scan.h"
#include "link/buffers.h"

namespace mirvo {

constexpr int NAME_FIELD = 100;
constexpr int MAX_LISTED_NAME = 99;
constexpr int SIZE_OFFSET = NAME_FIELD;  // the size field follows the name's
constexpr int SIZE_FIELD = 10;
constexpr int DATE_OFFSET = 111;   // "yyyy/mm/dd"
constexpr int DATE_FIELD = 10;
constexpr int TIME_OFFSET = 122;   // "hh:mm"
constexpr int TIME_FIELD = 5;
constexpr int STAMP = 16;          // date and time together, year to minute

// True when `line` is a directory (or drive) line: its size field is "<DIR>".
inline bool is_dir_line(const char* line) { return line[SIZE_OFFSET + SIZE_FIELD - 1] == '>'; }

// Writes the ".." line at `out`, a directory dated `now`, as every listing
// of a folder starts.
void format_parent_line(char* out, time_t now);

// Writes the 10-character size field for `size` bytes (no zero byte). Up to
// 9999999999 the plain decimal number; above, the size rounded up to whole
// KiB, MiB, GiB or TiB, whichever first fits in nine digits, followed by
// K, M, G or T. The field stays 10 characters and still orders correctly
// under `size_field_value`.
void format_size_field(int64_t size, char* field);

// The byte count a size field stands for (suffixes scaled by 1024s; 0 for a
// field without digits).
long double size_field_value(const char* field);

// Writes one 128-character listing line (no zero byte) at `out`: `name` cut
// to 99 characters; "     <DIR>" for a directory, "         ?" for details
// that could not be read, else the size; the modification time in local
// time, or `now` when it cannot be shown in four-digit years.
void format_listing_line(char* out, const char* name, const EntryDetails& details, time_t now);

// Position of the last "." among positions length - 1 down to 1 of `text`;
// -1 if none. A leading dot never counts.
int hledej_tecku(const char* text, int length);

// 1 + the position of the last non-space among positions from..99 of a
// listing line; 0 if all are spaces. With from = 0, the name's length.
int real_delka_jmena(const char* line, int from);

// The name of a listing line fitted to `width` characters for display, in a
// text of 259 spaces: a longer name shows its first width - 4 characters,
// "~" and its last three. Widths below 4 simply cut; widths above 100 show
// the whole field. Points into a static text valid until the next call.
const char* orez_jmeno(const char* line, int width);

// The name `name` as a listing line shows it (what real_delka_jmena finds):
// cut to 99 characters, without the blanks that then end it.
std::string listed_name(const std::string& name);

// Pairs the names a listing shows (`shown`, one per line) with exact names:
// an exact name pairs with a line that shows it as listed_name does, each
// line and each name at most once. What is left unpaired on either side,
// in the order given.
struct Unpaired {
  std::vector<std::string> shown;
  std::vector<std::string> names;
};
Unpaired pair_listed(const std::vector<std::string>& shown, const std::vector<std::string>& names);

}  // namespace mirvo
