// cfgfile.cpp — a configuration file is opened only when it is a regular
// file; see cfgfile.h.
#include "config/cfgfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mirvo {

const char* file_kind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

namespace {

// Refuses an entry of `mode`: names it in `*kind` and sets errno.
std::FILE* refuse(mode_t mode, const char** kind) {
  if (kind != nullptr) *kind = file_kind(mode);
  errno = S_ISDIR(mode) ? EISDIR : EINVAL;
  return nullptr;
}

}  // namespace

std::FILE* open_config_file(const char* path, const char** kind) {
  if (kind != nullptr) *kind = nullptr;
  // Looked at before it is opened: opening a device may already act on it.
  struct stat st;
  if (stat(path, &st) != 0) return nullptr;
  if (!S_ISREG(st.st_mode)) return refuse(st.st_mode, kind);
  // Without waiting, in case a FIFO took the file's place meanwhile; what
  // was opened is looked at again.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (fstat(fd, &st) != 0) {
    const int why = errno;
    close(fd);
    errno = why;
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return refuse(st.st_mode, kind);
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* in = fdopen(fd, "rb");
  if (in == nullptr) {
    const int why = errno;
    close(fd);
    errno = why;
  }
  return in;
}

}  // namespace mirvo
