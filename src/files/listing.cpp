// listing.cpp — building directory and drive listings.
#include "files/listing.h"

#include <mntent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/global.h"
#include "files/entry_mark.h"
#include "files/match.h"
#include "files/paths.h"
#include "files/sort.h"
#include "link/buffers.h"

namespace mirvo {

namespace {

// Free space of the drive holding the current directory, in kB rounded up.
long free_kb() {
  struct statvfs fs;
  if (statvfs(".", &fs) != 0) return 0;
  unsigned long long bytes = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
  return static_cast<long>((bytes + 1023) / 1024);
}

// True when one of the first `count` lines of `buffer` already names `name`.
bool already_listed(const char* buffer, int count, const char* name) {
  size_t length = std::strlen(name);
  for (int i = 0; i < count; ++i) {
    const char* line = buffer + static_cast<long>(i) * LISTING_LINE;
    if (real_delka_jmena(line, 0) == static_cast<int>(length) && std::memcmp(line, name, length) == 0) return true;
  }
  return false;
}

bool is_device_mount_point(const struct mntent* m) {
  struct stat st;
  return std::strncmp(m->mnt_fsname, "/dev/", 5) == 0 && stat(m->mnt_dir, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void list_dir(const char* pattern, char* buffer, size_t capacity) {
  list_dir_named(pattern, buffer, capacity, nullptr);
}

int list_dir_named(const char* pattern, char* buffer, size_t capacity, std::vector<std::string>* names,
                   std::vector<const char*>* marks) {
  time_t now = time(nullptr);
  char dir[PATH_BUF];
  char name_pattern[PATH_BUF];
  DirScan scan;
  if (names != nullptr) names->clear();
  if (marks != nullptr) marks->clear();
  if (capacity == 0 || basename(pattern, dir, name_pattern) != 0 || !scan_open(&scan, dir)) return -1;

  // Every matching entry is read and sorted before the listing is cut, so
  // that the entries kept are the first in the listing's order, not in the
  // folder's order on disk.
  std::vector<char> lines;
  std::vector<int64_t> bytes;       // what each entry adds to the totals
  std::vector<std::string> shown;   // the whole names, when asked for
  std::vector<const char*> kinds;   // the marks, when asked for
  ScanEntry entry;
  while (scan_next(&scan, &entry)) {
    if (!match(name_pattern, entry.name)) continue;
    EntryDetails details;
    entry_details(entry.path, &details);
    lines.resize(lines.size() + LISTING_LINE);
    format_listing_line(lines.data() + lines.size() - LISTING_LINE, entry.name, details, now);
    bytes.push_back(details.kind == ENTRY_FILE || details.kind == ENTRY_OTHER ? details.size : 0);
    if (names != nullptr) shown.emplace_back(entry.name);
    if (marks != nullptr) kinds.push_back(entry_mark(entry.path));
  }
  scan_close(&scan);
  int found = static_cast<int>(bytes.size());
  std::vector<int> order = listing_order(lines.data(), found, _sort_jak);

  // The totals line and the zero byte always fit in one line's room.
  size_t room = capacity >= LISTING_LINE ? (capacity - LISTING_LINE) / LISTING_LINE : 0;
  int count = static_cast<int>(std::min({room, static_cast<size_t>(listing_lines()), static_cast<size_t>(found)}));
  long long total_bytes = 0;
  for (int k = 0; k < count; ++k) {
    int from = order[k];
    std::memcpy(buffer + static_cast<long>(k) * LISTING_LINE, lines.data() + static_cast<long>(from) * LISTING_LINE,
                LISTING_LINE);
    total_bytes += bytes[from];
    if (names != nullptr) names->push_back(std::move(shown[from]));
    if (marks != nullptr) marks->push_back(kinds[from]);
  }

  size_t used = static_cast<size_t>(count) * LISTING_LINE;
  std::snprintf(buffer + used, capacity - used, "%6ld kB in %4d files, %7ld kB free\n",
                static_cast<long>((total_bytes + 1023) / 1024), count, free_kb());
  return count;
}

ListingCut listing_cut(int count, bool from_server) {
  if (count >= listing_lines()) return LISTING_FULL;
  // Another server may spend a little more of the string on its totals.
  if (from_server && count >= MAX_WIRE_LISTING_LINES - 2) return LISTING_WIRE;
  return LISTING_WHOLE;
}

std::string listing_cut_note(ListingCut cut) {
  if (cut == LISTING_FULL)
    return "The listing holds DirectoryLines (" + std::to_string(listing_lines()) +
           ") entries and may be cut; raise DirectoryLines to see more.";
  if (cut == LISTING_WIRE)
    return "The listing may be cut: a listing from the server carries at most about " +
           std::to_string(MAX_WIRE_LISTING_LINES) + " entries, whatever DirectoryLines says.";
  return {};
}

int list_drives(char* buffer, size_t capacity) {
  if (capacity == 0) return 0;
  int max_lines = static_cast<int>(std::min<size_t>((capacity - 1) / LISTING_LINE, MAX_DRIVES));
  time_t now = time(nullptr);
  const EntryDetails drive = {ENTRY_DIR, 0, now};
  int count = 0;
  if (max_lines > 0) {
    format_listing_line(buffer, "/", drive, now);
    count = 1;
  }

  FILE* table = setmntent("/proc/self/mounts", "r");
  if (table == nullptr) table = setmntent("/etc/mtab", "r");
  if (table != nullptr) {
    char name[PATH_BUF];
    while (count < max_lines) {
      struct mntent* m = getmntent(table);
      if (m == nullptr) break;
      if (!is_device_mount_point(m)) continue;
      if (std::snprintf(name, sizeof name, "%s/", m->mnt_dir) > MAX_LISTED_NAME) continue;
      if (std::strcmp(m->mnt_dir, "/") == 0 || already_listed(buffer, count, name)) continue;
      format_listing_line(buffer + static_cast<long>(count) * LISTING_LINE, name, drive, now);
      ++count;
    }
    endmntent(table);
  }
  buffer[static_cast<size_t>(count) * LISTING_LINE] = '\0';
  return count;
}

}  // namespace mirvo
