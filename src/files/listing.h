// listing.h — directory and drive listings in their fixed-width text form,
// which crosses the link unchanged and which both sides' displays parse by
// column (the line itself: files/listing_line.h). A directory listing ends
// with a totals line and a zero byte; a drive list with a zero byte alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "files/listing_line.h"
#include "files/scan.h"
#include "link/buffers.h"
#include "protocol/strings.h"

namespace mirvo {

constexpr int MAX_DRIVES = 31;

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
// line cannot carry exactly (cut, or ending in blanks) is kept there; and
// into `marks` (when given) each line's entry_mark, which the lines
// themselves never carry. Returns the number of entries listed, or -1 when
// the directory could not be opened (buffer untouched, `names` and `marks`
// empty).
int list_dir_named(const char* pattern, char* buffer, size_t capacity, std::vector<std::string>* names,
                   std::vector<const char*>* marks = nullptr);

// Why a listing of `count` entries may not show the whole folder:
// LISTING_WHOLE, or LISTING_FULL when it holds DirectoryLines entries, or
// LISTING_WIRE when it came from the server and holds about as many as one
// counted string carries (MAX_WIRE_LISTING_LINES less two, or more).
enum ListingCut { LISTING_WHOLE, LISTING_FULL, LISTING_WIRE };
ListingCut listing_cut(int count, bool from_server);

// The entries a listing can hold when it crosses the link as one counted
// string of at most 65,535 bytes with its totals line and zero byte.
constexpr int MAX_WIRE_LISTING_LINES = (MAX_COUNTED_STRING - LISTING_LINE) / LISTING_LINE;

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

}  // namespace mirvo
