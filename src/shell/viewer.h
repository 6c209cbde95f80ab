// viewer.h — MirvoShell's internal text viewer: a pager that reads its file
// through a one-block cache, pages and scrolls by lines and sideways, jumps
// to pages and lines, searches both ways (exact or in any case, going on
// from the other end) and changes the tab width. The file side (cache, line
// search, counting, line building, string search) needs no screen and is
// declared here for its tests and the benchmark.
#pragma once

#include <cstdint>
#include <string>

namespace mirvo {

// Shows the file `name` (relative to the current directory) full screen and
// returns when the user leaves (Escape or F10). A file that cannot be
// opened, or is not a regular file, gets a message box saying why instead.
void viewer(const char* name);

// Why `name` cannot be viewed, as a box says it ("Cannot view 'name': a
// FIFO, not a regular file."), when it is no regular file (links followed)
// or cannot be looked at; empty for a regular file. Opens nothing, so a
// FIFO or a device is never waited on or acted on.
std::string cannot_view(const char* name);

// The open file, valid between view_open and view_close.
extern int64_t EndPos;       // the file's size in bytes
extern int64_t pocetradku;   // its lines (a final newline starts no further line)
extern int64_t pocetstran;   // its pages
extern int64_t poslstrana;   // index of the top line of the last page
extern int64_t LastPagePos;  // offset of that line
extern int tab_size;         // distance of tab stops; 8 at first, kept for the run

// Opens `name` for viewing with an empty cache (the block buffer, allocated
// here when the link has not done it). Returns 0, or an errno value: the
// open's own, or EISDIR or EINVAL for a folder or anything not a regular
// file. Sets EndPos; the counts wait for spocitej.
int view_open(const char* name);

// Closes the file view_open opened; nothing when none is open.
void view_close();

// The file's byte at `position` (0 to 255) through the one-block cache;
// every offset at or past the end reads as a newline.
int soubor(int64_t position);

// Where the line before the line starting at `position` starts: after the
// last newline before position - 1, or 0 when there is none.
int64_t findprevnl(int64_t position);

// Where the line after the one starting at `position` starts; `position`
// itself when that line ends without a newline or position is at the end.
int64_t findnextnl(int64_t position);

// Counts the lines (one scan of the file in whole blocks) and sets the page
// figures for pages of `page_rows` lines.
void spocitej(int page_rows);

// Sets pocetstran, poslstrana and LastPagePos from the line count for pages
// of `page_rows` lines, without scanning the file again.
void count_pages(int page_rows);

// The display text of the line starting at `position`: `start_ch`
// characters skipped (a tab is one), then at most `columns` - 1 screen
// columns, tabs expanded to stops every tab_size columns counted from the
// first shown column. Control characters and undecodable bytes show as
// "?" (a carriage return just before the newline ends the line unseen).
// In a multibyte locale UTF-8 characters are shown whole, wide ones taking
// two columns; otherwise every byte above 127 is a "?".
std::string ctiradek(int64_t position, int start_ch, int columns);

// Where line `target` starts, found by stepping from line `line`, which
// starts at `position`: forward or back by whole blocks, never reading more
// than lies between the two. A target past the last line gives the last
// line's start, one below 0 gives 0.
int64_t line_start(int64_t target, int64_t line, int64_t position);

// A line found by find_string or search_text: its index and the offset where
// it starts, and whether the search went on from the other end to find it.
struct FoundLine {
  int64_t line = -1;  // -1: not found
  int64_t offset = 0;
  bool wrapped = false;
};

// The first line at or after line `line` (which starts at `position`) that
// holds `text` exactly (case-sensitive, every occurrence considered). An
// empty text, or one holding a newline, is never found.
FoundLine find_string(const std::string& text, int64_t line, int64_t position);

// The viewer's search from line `line` (starting at `position`): the first
// line after it (or, `backward`, the nearest one before it) that holds
// `text`; when there is none that way, the search goes on from the other
// end of the file up to line `line` itself and says `wrapped`. With
// `any_case`, letters match in either case: ASCII ones always, others too
// where the locale decodes UTF-8 (other bytes match only themselves). An
// empty text, or one holding a newline, is never found.
FoundLine search_text(const std::string& text, bool backward, bool any_case, int64_t line, int64_t position);

}  // namespace mirvo
