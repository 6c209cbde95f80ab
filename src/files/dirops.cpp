// dirops.cpp — md and ren on real entries.
#include "files/dirops.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/scan.h"

namespace mirvo {

namespace {

bool resolved(const char* path, char* out) { return resolve_path(path, out, PATH_MAX) == 0; }

// `to` with its directory part resolved and its last component as written.
bool new_name(const char* to, char* out) {
  const char* slash = std::strrchr(to, '/');
  if (slash == nullptr) return std::snprintf(out, PATH_MAX, "%s", to) < static_cast<int>(PATH_MAX);
  if (slash[1] == '\0') return resolved(to, out);
  std::string dir(to, static_cast<size_t>(slash - to) + 1);
  if (!resolved(dir.c_str(), out)) return false;
  size_t used = std::strlen(out);
  return std::snprintf(out + used, PATH_MAX - used, "%s", slash + 1) < static_cast<int>(PATH_MAX - used);
}

}  // namespace

int make_directory(const char* path) {
  char real[PATH_MAX];
  return resolved(path, real) && mkdir(real, 0777) == 0 ? 0 : -1;
}

int rename_entry(const char* from, const char* to) {
  char source[PATH_MAX], existing[PATH_MAX], target[PATH_MAX];
  struct stat s, e;
  if (!resolved(from, source) || !resolved(to, existing) || !new_name(to, target)) return -1;
  if (lstat(source, &s) != 0) return -1;
  // rename() would silently replace an existing file.
  if (lstat(existing, &e) == 0 && (e.st_dev != s.st_dev || e.st_ino != s.st_ino)) return -1;
  return std::rename(source, target) == 0 ? 0 : -1;
}

}  // namespace mirvo
