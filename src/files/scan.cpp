// scan.cpp — directory scans over opendir/readdir, entry details over stat,
// and the case-folding lookup of real names.
#include "files/scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "config/global.h"
#include "files/leftovers.h"
#include "files/match.h"
#include "link/buffers.h"

namespace mirvo {

namespace {

bool is_dot_or_dotdot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// A file a receiver of ours is writing, or left behind: no entry of the
// folder's, so no listing shows it and nothing sends or compares it.
bool is_own_temp(int dir, const struct dirent* e) {
  if (!is_temp_name(e->d_name)) return false;
  if (e->d_type != DT_UNKNOWN) return e->d_type == DT_REG;
  struct stat st;
  return fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool exists(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

// Same length and the same letters under the case rule.
bool same_name(const char* a, const char* b, size_t length) {
  if (std::strlen(a) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (!same_char(a[i], b[i])) return false;
  }
  return true;
}

// Looks in `dir` ("" for the current directory) for an entry equal to the
// `length` characters at `name` under the case rule and writes its real name
// over them (equal under the case rule means equal length). False if none.
bool find_real_name(const char* dir, char* name, size_t length) {
  DIR* d = opendir(dir[0] != '\0' ? dir : ".");
  if (d == nullptr) return false;
  bool found = false;
  while (struct dirent* e = readdir(d)) {
    if (same_name(e->d_name, name, length)) {
      std::memcpy(name, e->d_name, length);
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

void to_lower_case(char* text) {
  for (; *text != '\0'; ++text) {
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
  }
}

int resolve_path(const char* path, char* out, size_t size) {
  size_t length = std::strlen(path);
  if (length + 1 > size) return -1;
  std::memcpy(out, path, length + 1);
  if (_case_sensitive || exists(out)) return 0;
  char* start = out;
  while (*start != '\0') {
    if (*start == '/') {
      ++start;
      continue;
    }
    char* end = std::strchr(start, '/');
    if (end == nullptr) end = start + std::strlen(start);
    char saved = *end;
    *end = '\0';
    bool present = exists(out);
    size_t parent_len = static_cast<size_t>(start - out);
    if (!present && parent_len < PATH_MAX) {
      char parent[PATH_MAX];
      std::memcpy(parent, out, parent_len);
      parent[parent_len] = '\0';
      present = find_real_name(parent, start, static_cast<size_t>(end - start));
    }
    *end = saved;
    if (!present) break;  // nothing below a missing component can exist
    start = end;
  }
  return 0;
}

bool scan_open(DirScan* scan, const char* dir) {
  scan->handle = nullptr;
  // Leave room for "/" and a name of up to 255 bytes.
  if (resolve_path(dir, scan->dir, sizeof scan->dir - 257) != 0) return false;
  DIR* d = opendir(scan->dir[0] != '\0' ? scan->dir : ".");
  if (d == nullptr) return false;
  size_t length = std::strlen(scan->dir);
  if (length > 0 && scan->dir[length - 1] != '/') std::strcpy(scan->dir + length, "/");
  scan->handle = d;
  return true;
}

bool scan_next(DirScan* scan, ScanEntry* entry) {
  DIR* d = static_cast<DIR*>(scan->handle);
  while (struct dirent* e = readdir(d)) {
    if (is_dot_or_dotdot(e->d_name) || is_own_temp(dirfd(d), e)) continue;
    std::strncpy(entry->real_name, e->d_name, sizeof entry->real_name - 1);
    entry->real_name[sizeof entry->real_name - 1] = '\0';
    std::strcpy(entry->name, entry->real_name);
    if (!_case_sensitive) to_lower_case(entry->name);
    size_t dir_len = std::strlen(scan->dir);
    std::memcpy(entry->path, scan->dir, dir_len);
    std::strcpy(entry->path + dir_len, entry->real_name);
    return true;
  }
  return false;
}

void scan_close(DirScan* scan) {
  if (scan->handle != nullptr) closedir(static_cast<DIR*>(scan->handle));
  scan->handle = nullptr;
}

int entry_details(const char* path, EntryDetails* details) {
  struct stat st;
  bool followed = stat(path, &st) == 0;
  if (!followed && lstat(path, &st) != 0) {
    details->kind = ENTRY_UNREADABLE;
    details->size = 0;
    details->mtime = 0;
    return -1;
  }
  if (followed && S_ISDIR(st.st_mode)) {
    details->kind = ENTRY_DIR;
  } else if (followed && S_ISREG(st.st_mode)) {
    details->kind = ENTRY_FILE;
  } else {
    details->kind = ENTRY_OTHER;
  }
  details->size = details->kind == ENTRY_DIR ? 0 : static_cast<int64_t>(st.st_size);
  details->mtime = st.st_mtime;
  return 0;
}

}  // namespace mirvo
