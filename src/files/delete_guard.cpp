// delete_guard.cpp — the checks a delete passes before it removes anything.
#include "files/delete_guard.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "config/global.h"
#include "files/match.h"
#include "files/paths.h"
#include "files/scan.h"

namespace mirvo {

namespace {

struct Place {
  dev_t dev;
  ino_t ino;
};

bool same(const struct stat& st, const Place& p) { return st.st_dev == p.dev && st.st_ino == p.ino; }

// The folder `path` and every folder above it, up to the root, climbed by
// ".." so that no name has to fit a buffer.
std::vector<Place> chain_up(const char* path) {
  std::vector<Place> chain;
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd >= 0) {
    struct stat st, up_st;
    if (fstat(fd, &st) != 0) break;
    chain.push_back({st.st_dev, st.st_ino});
    int up = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = up;
    if (up >= 0 && (fstat(up, &up_st) != 0 || same(up_st, chain.back()))) break;  // the root is its own parent
  }
  if (fd >= 0) close(fd);
  return chain;
}

// The user's home folder: HOME, else the password entry's.
const char* home_folder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  const struct passwd* pw = getpwuid(geteuid());
  return pw != nullptr ? pw->pw_dir : nullptr;
}

// Whether the folder `path` is the root of a file system: its own parent,
// or on another device than its parent.
bool is_root(const char* path) {
  struct stat st, up;
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool root = fstat(fd, &st) == 0 && fstatat(fd, "..", &up, 0) == 0 &&
              (st.st_dev != up.st_dev || st.st_ino == up.st_ino);
  close(fd);
  return root;
}

std::string absolute(const char* path) {
  char real[PATH_MAX];
  return realpath(path, real) != nullptr ? std::string(real) : std::string(path);
}

std::string every_entry_of(const char* path) { return "Refused: that would delete every entry of " + absolute(path); }

bool held(const struct stat& st, const std::vector<Place>& chain) {
  for (const Place& p : chain)
    if (same(st, p)) return true;
  return false;
}

bool home_st_same(const struct stat& st, const char* home) {
  struct stat home_st;
  return home != nullptr && stat(home, &home_st) == 0 && st.st_dev == home_st.st_dev && st.st_ino == home_st.st_ino;
}

}  // namespace

std::string link_on_the_way(const std::string& path, size_t from) {
  for (size_t slash = path.find('/', from + 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    std::string upto = path.substr(0, slash);
    struct stat st;
    if (lstat(upto.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return upto;
  }
  return "";
}

std::string delete_refusal(const char* template_) {
  char dir[PATH_BUF], pattern[PATH_BUF];
  if (basename(template_, dir, pattern) != 0) return "";  // refused whole anyway
  char real[PATH_MAX];
  if (resolve_path(dir, real, sizeof real) != 0) return "";
  std::string link = link_on_the_way(real);
  if (!link.empty()) return "Refused: " + std::string(template_) + " passes through the link " + link;

  const char* home = home_folder();
  std::vector<Place> guarded = chain_up(".");
  if (home != nullptr) {
    std::vector<Place> above_home = chain_up(home);
    guarded.insert(guarded.end(), above_home.begin(), above_home.end());
  }
  struct stat dir_st;
  bool dir_known = stat(real, &dir_st) == 0;
  bool dir_guarded = (dir_known && home_st_same(dir_st, home)) || is_root(real);

  if (std::strcmp(pattern, ".") == 0 || std::strcmp(pattern, "..") == 0) {
    // No scan yields these; still, the user named a guarded folder.
    std::string named = std::string(real) + pattern;
    struct stat st;
    if (stat(named.c_str(), &st) == 0 && (held(st, guarded) || is_root(named.c_str())))
      return every_entry_of(named.c_str());
    return "";
  }
  auto scan = std::make_unique<DirScan>();
  if (!scan_open(scan.get(), dir)) return "";  // nothing to delete there
  auto entry = std::make_unique<ScanEntry>();
  bool every_entry = true;
  std::string refusal;
  while (scan_next(scan.get(), entry.get())) {
    if (!match(pattern, entry->name)) {
      every_entry = false;
      continue;
    }
    struct stat st;
    if (!refusal.empty() || lstat(entry->path, &st) != 0 || !S_ISDIR(st.st_mode)) continue;  // a link goes itself
    if (held(st, guarded) || (dir_known && st.st_dev != dir_st.st_dev)) refusal = every_entry_of(entry->path);
  }
  scan_close(scan.get());
  // The folder emptied whole is named before any folder inside it.
  if (every_entry && dir_guarded) return every_entry_of(real);
  return refusal;
}

}  // namespace mirvo
