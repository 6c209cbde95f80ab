// real_name.cpp — finding the real entry behind a name shown in lower case,
// and the directory and rename operations built on it.
#include "files/real_name.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "config/global.h"

namespace mirvo {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` equal to `name` ignoring case, or "" when none is.
std::string find_ignoring_case(const std::string& dir, const std::string& name) {
  DIR* scan = opendir(dir.empty() ? "." : dir.c_str());
  if (scan == nullptr) return "";
  std::string best;
  while (struct dirent* entry = readdir(scan)) {
    if (strcasecmp(entry->d_name, name.c_str()) != 0) continue;
    if (best.empty() || std::strcmp(entry->d_name, best.c_str()) < 0) best = entry->d_name;
  }
  closedir(scan);
  return best;
}

// The resolved path; with `keep_last` the last component stays as written.
std::string resolve(const char* path, bool keep_last) {
  if (_case_sensitive || (!keep_last && exists(path))) return path;
  std::string result = *path == '/' ? "/" : "";
  bool parent_found = true;  // below a missing component everything stays as written
  const char* p = path;
  while (*p) {
    while (*p == '/') ++p;
    if (*p == '\0') break;
    const char* end = std::strchr(p, '/');
    if (end == nullptr) end = p + std::strlen(p);
    std::string part(p, end);
    bool last = end[std::strspn(end, "/")] == '\0';
    if (parent_found && !(keep_last && last) && part != "." && part != ".." &&
        !exists(result + part)) {
      std::string real = find_ignoring_case(result, part);
      if (real.empty())
        parent_found = false;
      else
        part = real;
    }
    result += part;
    if (*end == '/') result += '/';
    p = end;
  }
  return result;
}

bool same_entry(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return lstat(a.c_str(), &sa) == 0 && lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

char* real_name(const char* path, char* out, size_t size) {
  if (size == 0) return out;
  std::string result = resolve(path, false);
  std::strncpy(out, result.c_str(), size - 1);
  out[size - 1] = '\0';
  return out;
}

int make_directory(const char* path) {
  return mkdir(resolve(path, false).c_str(), 0777) == 0 ? 0 : -1;
}

int rename_entry(const char* from, const char* to) {
  std::string source = resolve(from, false);
  std::string existing = resolve(to, false);
  if (!exists(source)) return -1;
  // The system call would silently replace an existing file.
  if (exists(existing) && !same_entry(existing, source)) return -1;
  return std::rename(source.c_str(), resolve(to, true).c_str()) == 0 ? 0 : -1;
}

}  // namespace mirvo
