// paths.cpp — template splitting and the current directory.
#include "files/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "config/global.h"
#include "files/scan.h"

namespace mirvo {

namespace {

// Copies at most `limit` characters of `from` and a zero byte.
void copy_cut(char* to, const char* from, size_t limit) {
  // The zero byte comes on top of limit, so the target needs limit + 1 bytes.
  size_t length = strnlen(from, limit);
  std::memcpy(to, from, length);
  to[length] = '\0';
}

}  // namespace

bool is_drive_form(const char* path) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // The tests run left to right and stop at the first mismatch, so a shorter text is not read past
  // its zero byte.
  return letter(path[0]) && path[1] == ':' && path[2] == '\\';
}

int basename(const char* pattern, char* dir, char* name) {
  char work[PATH_BUF];
  if (strnlen(pattern, PATH_BUF) >= PATH_BUF) {
    dir[0] = name[0] = '\0';
    return -1;
  }
  std::strcpy(work, pattern);
  // Only drive form is converted; elsewhere a backslash must survive as the matcher's escape.
  if (is_drive_form(work)) {
    for (char* p = work; *p != '\0'; ++p) {
      if (*p == '\\') *p = '/';
    }
  }
  if (char* slash = std::strrchr(work, '/')) {
    copy_cut(dir, work, static_cast<size_t>(slash - work) + 1);
    std::strcpy(name, slash + 1);
  } else {
    std::strcpy(dir, "./");
    std::strcpy(name, work);
  }
  if (name[0] == '\0') std::strcpy(name, "*");
  return 0;
}

char* get_cwd(char* buffer, size_t size) {
  if (getcwd(buffer, size) == nullptr && size > 0) buffer[0] = '\0';
  return buffer;
}

int change_dir(const char* path, char* out) {
  if (path != nullptr && path[0] != '\0') {
    char real[PATH_MAX];
    // The path is resolved before chdir; if either step fails, the current directory stays as it
    // was.
    if (resolve_path(path, real, sizeof real) != 0 || chdir(real) != 0) {
      if (out != nullptr) std::strcpy(out, "BAD DIRECTORY");
      return 0;
    }
  }
  if (out != nullptr) get_cwd(out, PATH_BUF);
  return 1;
}

ComeBack::ComeBack() : fd_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_ >= 0) return;
  path_ = new char[PATH_BUF];
  get_cwd(path_, PATH_BUF);
}

ComeBack::~ComeBack() { back(); }

bool ComeBack::back() {
  bool ok = false;
  if (fd_ >= 0) {
    ok = fchdir(fd_) == 0;
    close(fd_);
  } else if (path_ != nullptr) {
    ok = path_[0] != '\0' && chdir(path_) == 0;
  }
  fd_ = -1;
  delete[] path_;
  path_ = nullptr;
  return ok;
}

}  // namespace mirvo
