// listing.h — directory and drive listings in their fixed-width text form,
// which crosses the link unchanged and which both sides' displays parse by
// column: every line is exactly 128 characters.
//
//   offset   0: name, left-aligned, space-padded to 100 (names cut to 99)
//   offset 100: size, right-aligned in 10, or "     <DIR>"
//   offset 110: " yyyy/mm/dd hh:mm\n" (local time)
//
// A directory listing ends with a totals line and a zero byte; a drive list
// with a zero byte alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "files/scan.h"

namespace mirvo {

constexpr int LISTING_LINE = 128;
constexpr int NAME_FIELD = 100;
constexpr int MAX_LISTED_NAME = 99;
constexpr int SIZE_FIELD = 10;
constexpr int DATE_OFFSET = 111;   // year to minute, 16 characters
constexpr int MAX_DRIVES = 31;

// True when `line` is a directory (or drive) line.
inline bool is_dir_line(const char* line) { return line[109] == '>'; }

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

// Writes into `buffer` (of `capacity` bytes) the listing of the entries that
// match `pattern` (a template: directory part and name pattern), ordered by
// DirSort with directories first, then the totals line and a zero byte.
// Lists at most DirectoryLines entries (at least 1), and never more than
// leave room for the totals line within `capacity`; never writes past it.
// A longer listing keeps its first entries in that order, and its totals
// count only those. Names are matched whole and shown cut to 99
// characters. A directory that cannot be opened leaves the buffer untouched.
void list_dir(const char* pattern, char* buffer, size_t capacity);

// list_dir, which also puts into `names` (when given) each listed entry's
// whole name, as the rest of the system takes it, line by line: the name a
// line cannot carry exactly (cut, or ending in blanks) is kept there.
// Returns the number of entries listed, or -1 when the directory could not
// be opened (buffer untouched, `names` empty).
int list_dir_named(const char* pattern, char* buffer, size_t capacity, std::vector<std::string>* names);

// Why a listing of `count` entries may not show the whole folder:
// LISTING_WHOLE, or LISTING_FULL when it holds DirectoryLines entries, or
// LISTING_WIRE when it came from the server and holds about as many as one
// counted string carries (MAX_WIRE_LISTING_LINES less two, or more).
enum ListingCut { LISTING_WHOLE, LISTING_FULL, LISTING_WIRE };
ListingCut listing_cut(int count, bool from_server);

// The entries a listing can hold when it crosses the link as one counted
// string of at most 65,535 bytes with its totals line and zero byte.
constexpr int MAX_WIRE_LISTING_LINES = (0xFFFF - LISTING_LINE) / LISTING_LINE;

// The line telling that a listing was cut for `cut` (empty for
// LISTING_WHOLE), naming DirectoryLines, without a newline.
std::string listing_cut_note(ListingCut cut);

// Writes the drive list into `buffer` (of `capacity` bytes) and a zero
// byte; returns the number of lines. Here a drive is the root "/" (always
// first) and every other mounted file system that lives on a device
// ("/dev/..."), named by its mount point with a trailing "/", in the mount
// table's order; pseudo file systems (proc, sysfs, tmpfs, ...) are not
// drives. At most 31 lines, and no more than fit.
int list_drives(char* buffer, size_t capacity);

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

}  // namespace mirvo
