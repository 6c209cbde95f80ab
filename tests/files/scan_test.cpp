// scan_test.cpp — directory scans with shown and real names, entry
// details, and the lookup from a shown path to the real one.
#include "files/scan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture.h"
#include "link/buffers.h"

namespace mirvo {
namespace {

using testing::TempDirTest;
using testing::utc;

// Checks how folders are read, what is told of each entry and how a path written as shown leads
// back to the real one. scan_all opens a scan, steps through it, closes it and returns the entries
// as Seen records. A folder yields its entries in no fixed order, so the records sort by real
// name, which is unique within a folder and does not change with the case setting; equality
// compares all three strings. The other tests call entry_details and resolve_path directly on
// entries made on disk.
struct Seen {
  std::string name, real_name, path;
  bool operator<(const Seen& o) const { return real_name < o.real_name; }
  bool operator==(const Seen& o) const = default;
};

std::vector<Seen> scan_all(const char* dir) {
  std::vector<Seen> seen;
  DirScan scan;
  EXPECT_TRUE(scan_open(&scan, dir)) << dir;
  // One entry is filled again at each step, so its strings are copied into `seen` before the next.
  ScanEntry entry;
  while (scan_next(&scan, &entry)) seen.push_back({entry.name, entry.real_name, entry.path});
  scan_close(&scan);
  std::sort(seen.begin(), seen.end());
  return seen;
}

class Scan : public TempDirTest {};

TEST_F(Scan, YieldsShownAndRealNamesAndSkipsOnlyDots) {
  make_dir("Sub");
  make_file("Sub/ReadMe.TXT", 1);
  make_file("Sub/.hidden", 1);
  make_file("Sub/plain", 1);
  // Only the shown name changes with the setting; the real name and the path keep their case, so
  // the file can still be opened. Sorting by real name puts ReadMe.TXT before plain in both cases,
  // though "readme.txt" would come after it.
  struct {
    int case_sensitive;
    std::vector<Seen> expected;
  } cases[] = {
      {1, {{".hidden", ".hidden", "Sub/.hidden"}, {"ReadMe.TXT", "ReadMe.TXT", "Sub/ReadMe.TXT"}, {"plain", "plain", "Sub/plain"}}},
      {0, {{".hidden", ".hidden", "Sub/.hidden"}, {"readme.txt", "ReadMe.TXT", "Sub/ReadMe.TXT"}, {"plain", "plain", "Sub/plain"}}},
  };
  for (const auto& c : cases) {
    _case_sensitive = c.case_sensitive;
    EXPECT_EQ(scan_all("Sub"), c.expected);
    // A slash already at the end must not be doubled in the paths.
    EXPECT_EQ(scan_all("Sub/"), c.expected);
  }
  _case_sensitive = 0;
  EXPECT_EQ(scan_all("sub").size(), 3u);  // the directory may be given as shown
}

TEST_F(Scan, NamesFollowCaseSensitiveAtEachScan) {
  make_file("MiXed", 1);
  // Index 0 relies on this file being the folder's only entry.
  EXPECT_EQ(scan_all(".")[0].name, "MiXed");
  _case_sensitive = 0;
  EXPECT_EQ(scan_all(".")[0].name, "mixed");
  _case_sensitive = 1;
  EXPECT_EQ(scan_all(".")[0].name, "MiXed");
}

TEST_F(Scan, CannotOpenWhatIsNoDirectory) {
  make_file("file", 1);
  DirScan scan;
  EXPECT_FALSE(scan_open(&scan, "file"));
  EXPECT_FALSE(scan_open(&scan, "missing"));
  // PATH_MAX counts the terminator, so this name is one byte too long: it must be refused, not
  // cut.
  EXPECT_FALSE(scan_open(&scan, std::string(PATH_MAX, 'a').c_str()));
}

TEST_F(Scan, DetailsOfEachKind) {
  make_file("file", 1234, utc(2011, 1, 1));
  make_dir("dir", utc(2012, 2, 2));
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  ASSERT_EQ(symlink("dir", "link_to_dir"), 0);
  ASSERT_EQ(symlink("nowhere", "dangling"), 0);
  // Links are followed, so link_to_dir counts as a folder. A link to nothing still exists as an
  // entry and succeeds as ENTRY_OTHER; only a missing name fails.
  struct {
    const char* path;
    EntryKind kind;
    int result;
  } cases[] = {
      {"file", ENTRY_FILE, 0},        {"dir", ENTRY_DIR, 0},       {"fifo", ENTRY_OTHER, 0},
      {"link_to_dir", ENTRY_DIR, 0},  {"dangling", ENTRY_OTHER, 0}, {"missing", ENTRY_UNREADABLE, -1},
  };
  for (const auto& c : cases) {
    // Left unset on purpose of the check below: the kind has to be filled in even when the call
    // returns -1.
    EntryDetails details;
    EXPECT_EQ(entry_details(c.path, &details), c.result) << c.path;
    EXPECT_EQ(details.kind, c.kind) << c.path;
  }
  EntryDetails details;
  entry_details("file", &details);
  EXPECT_EQ(details.size, 1234);
  EXPECT_EQ(details.mtime, utc(2011, 1, 1));
  entry_details("link_to_dir", &details);
  // The link itself was made just now, so the date from 2012 can only be its target's.
  EXPECT_EQ(details.mtime, utc(2012, 2, 2));
}

TEST_F(Scan, ResolvesShownPathsToRealNames) {
  make_dir("Sub");
  make_dir("Sub/Deep");
  make_file("Sub/Deep/ReadMe.TXT", 1);
  make_file("Top.c", 1);
  std::string abs = root_ + "/Sub/Deep";
  std::string abs_shown = root_ + "/sub/deep";
  // Each part is looked up in the folder found so far, while ".", "..", doubled and trailing
  // slashes stay as written. In "sub/new/readme.txt" the first part becomes Sub; nothing there is
  // called new, so the rest is kept. With case sensitivity on, "sub/deep" comes back unchanged,
  // and with success, though no such folder exists.
  struct {
    int case_sensitive;
    std::string path, expected;
  } cases[] = {
      {0, "top.c", "Top.c"},
      {0, "TOP.C", "Top.c"},
      {0, "sub/deep/readme.txt", "Sub/Deep/ReadMe.TXT"},
      {0, "./sub/../sub/deep/", "./Sub/../Sub/Deep/"},
      {0, abs_shown, abs},
      {0, "sub/new/readme.txt", "Sub/new/readme.txt"},  // a new part stays as written
      {0, "sub//deep", "Sub//Deep"},
      {0, "Sub/Deep", "Sub/Deep"},
      {1, "sub/deep", "sub/deep"},
      {0, "", ""},
  };
  for (const auto& c : cases) {
    _case_sensitive = c.case_sensitive;
    char out[PATH_MAX];
    ASSERT_EQ(resolve_path(c.path.c_str(), out, sizeof out), 0) << c.path;
    EXPECT_EQ(std::string(out), c.expected) << c.path;
  }
  // "toolong" needs eight bytes with its terminator; a result that does not fit is an error.
  char small[4];
  EXPECT_EQ(resolve_path("toolong", small, sizeof small), -1);
}

TEST_F(Scan, ExactNameWinsOverAFoldedOne) {
  // Needs a file system that tells case apart, or both calls would make the same file.
  make_file("readme", 1);
  make_file("README", 2);
  _case_sensitive = 0;
  char out[PATH_MAX];
  for (const char* name : {"readme", "README"}) {
    ASSERT_EQ(resolve_path(name, out, sizeof out), 0);
    EXPECT_STREQ(out, name);
  }
  ASSERT_EQ(resolve_path("ReadMe", out, sizeof out), 0);
  // Neither name is exact here, and which one is met first depends on the folder's order, so both
  // are accepted.
  EXPECT_TRUE(std::string(out) == "readme" || std::string(out) == "README") << out;
}

}  // namespace
}  // namespace mirvo
