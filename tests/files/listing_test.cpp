// listing_test.cpp — listing lines, directory listings built from real
// temporary folders, and the drive list.
#include "files/listing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/global.h"
#include "files/scan.h"
#include "fixture.h"
#include "link/buffers.h"

namespace mirvo {
namespace {

using testing::expected_line;
using testing::listing_lines_of;
using testing::name_of;
using testing::TempDirTest;
using testing::utc;

// Checks listings on three levels. Single lines are formatted into a guarded buffer and compared
// whole with what expected_line builds, so one wrong column fails, and the functions that read a
// line back run on that same output. Folders are made on disk, listed through ListDir::list and
// split again into entry lines and the totals behind them. The drive list comes from the running
// machine, so its tests check form and limits rather than exact names. Settings such as
// _case_sensitive, _sort_jak and dirbuf_lines are globals and must be set before the listing call
// that is to obey them.
std::string line_for(const char* name, EntryDetails details, time_t now) {
  char out[LISTING_LINE + 1];
  // The buffer has one byte more than a line, filled like the rest: a write past the end changes
  // it. The result is built by length, so the line needs no terminator.
  std::memset(out, 'X', sizeof out);
  format_listing_line(out, name, details, now);
  EXPECT_EQ(out[LISTING_LINE], 'X') << "wrote past the line";
  return std::string(out, LISTING_LINE);
}

TEST(ListingLine, FieldsForEachKindAndSize) {
  // Pins local time to UTC, so the stamps do not depend on the machine's time zone; tzset makes
  // the C library take up the changed variable.
  setenv("TZ", "UTC", 1);
  tzset();
  const time_t when = utc(2024, 7, 9, 13, 7);
  // Differs from `when` in date and time, so each line shows which of the two it was stamped with.
  const time_t now = utc(2030, 1, 2, 3, 4);
  const std::string long_name(150, 'n');
  // A size of up to ten digits is written out; a larger one is rounded up to the first unit that
  // fits the ten columns. 10000000000 / 1024 is exactly 9765625K. 1024 * 999999999 + 1 would be
  // 1000000000K, eleven characters, so it becomes 976563M, rounded up from about 976562.5.
  struct {
    const char* name;
    EntryDetails details;
    const char* size_field;
    time_t shown_time;
  } cases[] = {
      {"empty.txt", {ENTRY_FILE, 0, when}, "0", when},
      {"sub", {ENTRY_DIR, 0, when}, "<DIR>", when},
      {"gone", {ENTRY_UNREADABLE, 0, when}, "?", now},
      {"ten", {ENTRY_FILE, 9999999999LL, when}, "9999999999", when},
      {"eleven", {ENTRY_FILE, 10000000000LL, when}, "9765625K", when},
      {"huge", {ENTRY_FILE, 1024LL * 999999999 + 1, when}, "976563M", when},
      {"biggest", {ENTRY_FILE, INT64_MAX, when}, "8388608T", when},
      {"pipe", {ENTRY_OTHER, 0, when}, "0", when},
      {long_name.c_str(), {ENTRY_FILE, 1, when}, "1", when},
      // Years that do not fit four digits fall back to the current time.
      {"far", {ENTRY_FILE, 1, utc(9999, 12, 31, 23, 59) + 120}, "1", now},
      {"last", {ENTRY_FILE, 1, utc(9999, 12, 31, 23, 59)}, "1", utc(9999, 12, 31, 23, 59)},
  };
  for (const auto& c : cases) {
    std::string line = line_for(c.name, c.details, now);
    // The name column holds 99 characters, so the 150-letter name is expected cut.
    std::string name = std::string(c.name).substr(0, 99);
    EXPECT_EQ(line, expected_line(name, c.size_field, c.shown_time)) << c.name;
    EXPECT_EQ(is_dir_line(line.c_str()), c.details.kind == ENTRY_DIR) << c.name;
  }
}

// The ".." line every folder's listing starts with is a directory dated
// now, read back by the same fields as any other line.
TEST(ListingLine, ParentLineIsADirectoryDatedNow) {
  setenv("TZ", "UTC", 1);
  tzset();
  const time_t now = utc(2030, 1, 2, 3, 4);
  char out[LISTING_LINE + 1];
  std::memset(out, 'X', sizeof out);
  format_parent_line(out, now);
  EXPECT_EQ(out[LISTING_LINE], 'X') << "wrote past the line";
  std::string line(out, LISTING_LINE);
  EXPECT_EQ(line, expected_line("..", "<DIR>", now));
  EXPECT_TRUE(is_dir_line(out));
  // The name's length must come out as 2 although the rest of its column is padding.
  EXPECT_EQ(real_delka_jmena(out, 0), 2);
  // The stamp is read as one piece, date and time; TIME_OFFSET then points at the clock part
  // inside that same piece.
  EXPECT_EQ(std::string(out + DATE_OFFSET, STAMP), "2030/01/02 03:04");
  EXPECT_EQ(std::string(out + TIME_OFFSET, TIME_FIELD), "03:04");
}

// listed_name gives what a listing line of the name shows, as the reader
// of a line finds it.
TEST(ListingLine, ListedNameIsWhatTheLineShows) {
  // Trailing spaces look like the column's padding and are lost, while leading and inner ones
  // stay. The 98 x's followed by " y" make 100 characters: the cut at 99 falls right behind the
  // space, so the cut itself creates a trailing space.
  const std::string names[] = {"plain", "trail   ", " lead", "in side", std::string(99, 'x'),
                               std::string(98, 'x') + " y", std::string(120, 'l'), std::string(99, 'x') + " "};
  for (const std::string& name : names) {
    std::string line = line_for(name.c_str(), {ENTRY_FILE, 1, 0}, 0);
    EXPECT_EQ(listed_name(name), line.substr(0, static_cast<size_t>(real_delka_jmena(line.c_str(), 0)))) << name;
  }
}

// Each line pairs with one exact name that it shows, whatever order, and
// what is left on either side is told.
TEST(ListingLine, PairsLinesWithExactNamesOneToOne) {
  const std::string cut(99, 'l');
  // Two names can show alike, so pairing has to count them: two "same" lines against the single
  // name "same " leave one line over. The two 100-character names differ only in the character
  // that is cut off, and each still takes one line. A leading space is visible, so " trail" does
  // not pair with "trail".
  struct Case {
    std::vector<std::string> shown, names, left_shown, left_names;
  } cases[] = {
      {{"trail"}, {"trail   "}, {}, {}},
      {{"same", "same"}, {"same "}, {"same"}, {}},
      {{"same", "same"}, {"same", "same  "}, {}, {}},
      {{cut, cut}, {cut + "1", cut + "2"}, {}, {}},
      {{"a", "b"}, {"b", "c", "a"}, {}, {"c"}},
      {{"trail"}, {" trail"}, {"trail"}, {" trail"}},
  };
  for (const Case& c : cases) {
    Unpaired left = pair_listed(c.shown, c.names);
    EXPECT_EQ(left.shown, c.left_shown) << c.shown[0];
    EXPECT_EQ(left.names, c.left_names) << c.shown[0];
  }
}

// Rounding must not upset the order when the unit changes. 1024 * 999999999 still reads
// 999999999K, and one byte more reads 976563M, which is worth more than both the size itself and
// the field before it.
TEST(ListingLine, SizeFieldsOrderLikeTheSizes) {
  const int64_t sizes[] = {0, 1, 999, 9999999999LL, 10000000000LL, 10000001024LL, 1024LL * 999999999,
                           1024LL * 999999999 + 1, 5000000000000000LL, INT64_MAX};
  // Below the smallest size, so that 0 passes the strict comparison too.
  long double previous = -1;
  for (int64_t size : sizes) {
    char field[SIZE_FIELD];
    format_size_field(size, field);
    long double value = size_field_value(field);
    EXPECT_GT(value, previous) << size;
    EXPECT_GE(value, static_cast<long double>(size)) << "rounds up";
    previous = value;
  }
}

class ListDir : public TempDirTest {
 protected:
  // Lists into a buffer of the usual size and returns the text.
  std::string list(const char* pattern) {
    // Runs at every call, after the test has set dirbuf_lines. The text is returned as a copy, so
    // a later listing does not change it.
    allocate_buffers();
    list_dir(pattern, dir_buffer, dir_buffer_size);
    return dir_buffer;
  }
};

TEST_F(ListDir, LinesAndTotalsOfARealFolder) {
  make_file("a.txt", 5, utc(2001, 2, 3, 4, 5));
  make_file("zero", 0, utc(2010, 10, 10, 10, 10));
  make_file("big.bin", 2049, utc(1995, 6, 7, 8, 9));
  make_dir("sub", utc(2000, 1, 1));
  std::string rest;
  // The files were made in another order than the one expected here: the folder first, then the
  // files by name. `rest` receives what follows the entry lines, that is, the totals.
  std::vector<std::string> lines = listing_lines_of(list("").c_str(), &rest);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], expected_line("sub", "<DIR>", utc(2000, 1, 1)));
  EXPECT_EQ(lines[1], expected_line("a.txt", "5", utc(2001, 2, 3, 4, 5)));
  EXPECT_EQ(lines[2], expected_line("big.bin", "2049", utc(1995, 6, 7, 8, 9)));
  EXPECT_EQ(lines[3], expected_line("zero", "0", utc(2010, 10, 10, 10, 10)));
  // 2054 bytes round up to 3 kB; the directory counts but adds nothing.
  EXPECT_EQ(rest.substr(0, 25), "     3 kB in    4 files, ");
  EXPECT_EQ(rest.back(), '\n');
  // Free space differs from machine to machine, so only the words around it are checked.
  EXPECT_NE(rest.find(" kB free\n"), std::string::npos);
}

TEST_F(ListDir, TemplatePicksEntriesAndDirectoryPart) {
  make_dir("src");
  make_file("src/a.c", 1);
  make_file("src/b.h", 1);
  make_file("src/c.c", 1);
  make_file("top.c", 1);
  // A template ending in "/" stands for everything in that folder. "*.c" looks in the current
  // folder alone: it finds top.c but not the .c files inside src.
  struct {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"src/*.c", {"a.c", "c.c"}},
      {"src/", {"a.c", "b.h", "c.c"}},
      {"*.c", {"top.c"}},
      {"src/?.h", {"b.h"}},
      {"src/*.none", {}},
  };
  for (const auto& c : cases) {
    std::string rest;
    std::vector<std::string> names;
    for (const std::string& line : listing_lines_of(list(c.pattern).c_str(), &rest)) names.push_back(name_of(line));
    EXPECT_EQ(names, c.names) << c.pattern;
    char files[32];
    // The count is padded to four columns, so the text must match the totals line exactly, also
    // for 0 files.
    std::snprintf(files, sizeof files, " kB in %4d files, ", static_cast<int>(c.names.size()));
    EXPECT_NE(rest.find(files), std::string::npos) << c.pattern << ": " << rest;
  }
}

TEST_F(ListDir, MatchingNothingGivesOnlyTheTotals) {
  make_file("a.txt", 100);
  std::string text = list("*.zip");
  EXPECT_EQ(text.substr(0, 25), "     0 kB in    0 files, ");
  // The first newline is also the last character, so the totals are the only line.
  EXPECT_EQ(text.find('\n'), text.size() - 1);
}

TEST_F(ListDir, StopsAtDirectoryLines) {
  dirbuf_lines = 3;
  for (const char* name : {"a", "b", "c"}) make_file(name, 1024);
  EXPECT_EQ(listing_lines_of(list("").c_str()).size(), 3u);
  // Three files just filled the limit. A fourth must be missing from the totals as well as from
  // the lines: still 3 files of 1 kB each, not 4.
  make_file("d", 1024);
  std::string rest;
  EXPECT_EQ(listing_lines_of(list("").c_str(), &rest).size(), 3u);
  EXPECT_EQ(rest.substr(0, 25), "     3 kB in    3 files, ");
}

TEST_F(ListDir, NeverWritesPastTheCapacity) {
  for (int i = 0; i < 10; ++i) make_file("f" + std::to_string(i), 1);
  // One line's width, 128 bytes, stays reserved for the totals. 255 leaves 127, too little for an
  // entry; 256 leaves room for one; 3 * 128 + 5 leaves 261, room for two. The last case has space
  // to spare and lists all ten files.
  struct {
    size_t capacity;
    size_t lines;
  } cases[] = {{0, 0}, {1, 0}, {127, 0}, {128, 0}, {255, 0}, {256, 1}, {3 * 128 + 5, 2}, {20 * 128, 10}};
  for (const auto& c : cases) {
    std::vector<char> buffer(c.capacity + 64, '#');
    list_dir("", buffer.data(), c.capacity);
    for (size_t i = c.capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << c.capacity;
    // With no capacity not even a terminator may be written, so there is no text to look at.
    if (c.capacity == 0) continue;
    // The terminator must lie within the capacity before the buffer may be read as text.
    ASSERT_NE(std::memchr(buffer.data(), '\0', c.capacity), nullptr) << c.capacity;
    EXPECT_EQ(listing_lines_of(buffer.data()).size(), c.lines) << c.capacity;
  }
}

TEST_F(ListDir, DirectoryThatCannotBeOpenedLeavesTheBuffer) {
  make_file("plain", 1);
  // Calls list_dir directly, because list() would allocate the buffers again and the old text has
  // to be in place at the moment of the call.
  allocate_buffers();
  std::strcpy(dir_buffer, "previous listing");
  for (const char* pattern : {"missing/*", "plain/*", "missing/deeper/"}) {
    list_dir(pattern, dir_buffer, dir_buffer_size);
    EXPECT_STREQ(dir_buffer, "previous listing") << pattern;
  }
}

TEST_F(ListDir, DotFilesAreListed) {
  make_file(".profile", 1);
  make_dir(".cache");
  std::vector<std::string> lines = listing_lines_of(list("").c_str());
  // Exactly two: the folder's own "." and ".." are not among the lines.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(name_of(lines[0]), ".cache");
  EXPECT_EQ(name_of(lines[1]), ".profile");
}

TEST_F(ListDir, CaseInsensitiveShowsLowerCaseButReadsTheRealEntry) {
  make_file("ReadMe.TXT", 3000, utc(2005, 5, 5, 5, 5));
  make_dir("Docs");
  make_file("Docs/Note.MD", 7, utc(2006, 6, 6, 6, 6));
  _case_sensitive = 0;
  std::vector<std::string> lines = listing_lines_of(list("*.txt").c_str());
  ASSERT_EQ(lines.size(), 1u);
  // The size and date prove that the entry was looked up as ReadMe.TXT. Looked up by its shown
  // name on a file system that tells case apart, it would be unreadable, with "?" for a size.
  EXPECT_EQ(lines[0], expected_line("readme.txt", "3000", utc(2005, 5, 5, 5, 5)));
  // The directory part too may be written the way it is shown.
  lines = listing_lines_of(list("docs/*.md").c_str());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], expected_line("note.md", "7", utc(2006, 6, 6, 6, 6)));

  _case_sensitive = 1;
  EXPECT_TRUE(listing_lines_of(list("*.txt").c_str()).empty());
  lines = listing_lines_of(list("*.TXT").c_str());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(name_of(lines[0]), "ReadMe.TXT");
}

TEST_F(ListDir, LongNamesAreCutButShowTheirOwnDetails) {
  // 124 characters: the shown 99 are all x's, so "*.txt" can fit only if matching uses the full
  // name, and the size and date are found only through the full name too.
  std::string name = std::string(120, 'x') + ".txt";
  make_file(name, 42, utc(2003, 3, 3, 3, 3));
  std::vector<std::string> lines = listing_lines_of(list("*.txt").c_str());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], expected_line(name.substr(0, 99), "42", utc(2003, 3, 3, 3, 3)));
}

TEST_F(ListDir, DriveFormTemplateListsThatDirectory) {
  // An ordinary folder named "C:" plays the drive. In the drive form backslashes separate folders,
  // so "C:\DOS\F*" looks in C:/DOS for F*.
  make_dir("C:");
  make_file("C:/autoexec.bat", 1);
  make_dir("C:/DOS");
  make_file("C:/DOS/FORMAT.COM", 1);
  std::vector<std::string> lines = listing_lines_of(list("C:\\").c_str());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(name_of(lines[0]), "DOS");
  EXPECT_EQ(name_of(lines[1]), "autoexec.bat");
  lines = listing_lines_of(list("C:\\DOS\\F*").c_str());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(name_of(lines[0]), "FORMAT.COM");
}

TEST_F(ListDir, SortedByDirSort) {
  // For the files alone, newest first gives the same order as names reversed: c, b, a. The two
  // folders are dated so that they tell these cases apart: x, y by date against y, x by name.
  make_file("b", 1, utc(2002, 1, 1));
  make_file("a", 3, utc(2001, 1, 1));
  make_file("c", 2, utc(2003, 1, 1));
  make_dir("y", utc(2000, 1, 1));
  make_dir("x", utc(2005, 1, 1));
  // Folders come before files in every order. They have no size to compare, so under 'S' and 's'
  // they stay in name order while the files run 1, 2, 3 bytes or back.
  struct {
    char order;
    std::vector<std::string> names;
  } cases[] = {
      {'N', {"x", "y", "a", "b", "c"}},
      {'n', {"y", "x", "c", "b", "a"}},
      {'S', {"x", "y", "b", "c", "a"}},
      {'s', {"x", "y", "a", "c", "b"}},
      {'D', {"x", "y", "c", "b", "a"}},
      {'d', {"y", "x", "a", "b", "c"}},
  };
  for (const auto& c : cases) {
    _sort_jak = c.order;
    std::vector<std::string> names;
    for (const std::string& line : listing_lines_of(list("").c_str())) names.push_back(name_of(line));
    EXPECT_EQ(names, c.names) << c.order;
  }
}

TEST(ListDrives, RootFirstAndEveryLineADirectoryLine) {
  // Room for the largest allowed count and more, so the buffer cannot be what limits the list. The
  // '#' filling shows that the terminator behind the last line was really written.
  std::vector<char> buffer((MAX_DRIVES + 2) * LISTING_LINE, '#');
  int count = list_drives(buffer.data(), buffer.size());
  ASSERT_GE(count, 1);
  ASSERT_LE(count, MAX_DRIVES);
  std::vector<std::string> lines = listing_lines_of(buffer.data());
  ASSERT_EQ(lines.size(), static_cast<size_t>(count));
  EXPECT_EQ(buffer[count * LISTING_LINE], '\0');
  EXPECT_EQ(name_of(lines[0]), "/");
  for (const std::string& line : lines) {
    EXPECT_TRUE(is_dir_line(line.c_str())) << line;
    EXPECT_EQ(line.substr(100, 10), "     <DIR>");
    std::string name = name_of(line);
    EXPECT_EQ(name.back(), '/') << name;
    struct stat st;
    EXPECT_TRUE(stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << name;
  }
}

TEST(ListDrives, StaysWithinTheBuffer) {
  // Unlike a folder's listing, this one has no totals and needs just one byte beyond its lines:
  // 128 holds no drive, 129 holds one. The counts are upper limits, since a machine may have fewer
  // drives.
  struct {
    size_t capacity;
    int most;
  } cases[] = {{0, 0}, {1, 0}, {128, 0}, {129, 1}, {2 * 128 + 1, 2}};
  for (const auto& c : cases) {
    std::vector<char> buffer(c.capacity + 64, '#');
    int count = list_drives(buffer.data(), c.capacity);
    EXPECT_LE(count, c.most) << c.capacity;
    for (size_t i = c.capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << c.capacity;
    if (c.capacity > 0) {
      EXPECT_EQ(buffer[count * LISTING_LINE], '\0');
    }
  }
}

}  // namespace
}  // namespace mirvo
