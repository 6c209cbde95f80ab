// landing.cpp — opening the place of a received file.
#include "files/landing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/leftovers.h"

namespace mirvo {

namespace {

// Opens the folder `name` inside `dir`, making it when it is missing.
// Returns the descriptor, or -1 with errno set (ELOOP for a link that is
// not followed).
int enter(int dir, const char* name, bool follow) {
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
  int next = openat(dir, name, flags);
  if (next < 0 && errno == ENOENT && mkdirat(dir, name, 0777) == 0) next = openat(dir, name, flags);
  if (next < 0 && !follow) {
    int error = errno;
    struct stat st;
    errno = fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) ? ELOOP : error;
  }
  return next;
}

// The temporary copy being written, removed should the program end before
// it is finished (a time-out ends it through errexit).
const Landing* unfinished = nullptr;

void remove_unfinished() {
  if (unfinished != nullptr && unfinished->temp[0] != '\0') unlinkat(unfinished->dir, unfinished->temp, 0);
}

// Creates a file of a private name in the landing's folder with the
// permission bits `mode`, and the owner of `old` where allowed; its name
// goes into at->temp. Returns the descriptor, or -1 with errno set (at->temp
// empty) when none can be made there.
int make_temp(Landing* at, mode_t mode, const struct stat* old) {
  // O_EXCL: in a folder both ends see, the other side may be at it too.
  for (int attempt = 0; attempt < TEMP_ATTEMPTS; ++attempt) {
    temp_name(at->temp, sizeof at->temp, attempt);
    int fd = openat(at->dir, at->temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      // A copy made by another user (root) keeps the old file's owner.
      if (old != nullptr && fchown(fd, old->st_uid, old->st_gid) != 0) {
        // Not allowed: the copy is the receiving user's own.
      }
      fchmod(fd, mode);
      static const bool registered = std::atexit(remove_unfinished) == 0;
      (void)registered;
      unfinished = at;
      return fd;
    }
    if (errno != EEXIST) break;
  }
  int error = errno;
  at->temp[0] = '\0';
  errno = error;
  return -1;
}

}  // namespace

int landing_open(const char* path, bool follow, Landing* at) {
  at->dir = -1;
  at->name[0] = at->temp[0] = at->reason[0] = '\0';
  at->why = nullptr;
  at->follow = follow;
  // The server replaces what its own link points at, not the link.
  char target[PATH_MAX];
  struct stat st;
  if (follow && lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && realpath(path, target) != nullptr) path = target;

  const char* last = std::strrchr(path, '/');
  const char* name = last ? last + 1 : path;
  if (name[0] == '\0') return EISDIR;
  if (std::strlen(name) > NAME_MAX) return ENAMETOOLONG;
  at->dir = open(path[0] == '/' ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (at->dir < 0) return errno;
  for (const char* p = path; last != nullptr && p < last;) {
    const char* end = std::strchr(p, '/');
    size_t length = static_cast<size_t>(end - p);
    if (length > NAME_MAX) return ENAMETOOLONG;
    if (length > 0) {
      char part[NAME_MAX + 1];
      std::memcpy(part, p, length);
      part[length] = '\0';
      int next = enter(at->dir, part, follow);
      if (next < 0) return errno;
      close(at->dir);
      at->dir = next;
    }
    p = end + 1;
  }
  std::strcpy(at->name, name);
  if (!follow && fstatat(at->dir, at->name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) return ELOOP;
  return 0;
}

bool landing_existing(const Landing& at, struct stat* st) {
  return at.dir >= 0 && fstatat(at.dir, at.name, st, AT_SYMLINK_NOFOLLOW) == 0;
}

FILE* landing_create(Landing* at) {
  struct stat st;
  mode_t mode;
  bool existing = fstatat(at->dir, at->name, &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (is_temp_name(at->name)) {
    // No listing would show it, and it would be taken for a leftover.
    at->why = "its name is that of a temporary file of this program";
    return nullptr;
  }
  if (existing && !S_ISREG(st.st_mode)) {
    // A folder, pipe or device keeps its place: a file renamed over it
    // would destroy it, and writing into it is no copy.
    at->why = "not a regular file";
    return nullptr;
  }
  if (existing) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  // What a receiver that was killed left here goes before more is written.
  remove_leftovers_once(at->dir);
  // Every file arrives under a private name and takes its own only when
  // complete: an old file stays whole, and a broken transfer leaves no
  // file that looks like a copy. Where no such name can be made there is
  // no writing in place, which could destroy the old file or write
  // through a hard link.
  int fd = make_temp(at, mode, existing ? &st : nullptr);
  if (fd < 0) {
    std::snprintf(at->reason, sizeof at->reason, "no temporary file can be made in its folder (%s)",
                  std::strerror(errno));
    at->why = at->reason;
    return nullptr;
  }
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    close(fd);
    unlinkat(at->dir, at->temp, 0);
    at->temp[0] = '\0';
    unfinished = nullptr;
  }
  return file;
}

bool landing_finish(Landing* at, FILE* file, bool complete, bool keep_time, uint32_t mtime) {
  at->why = nullptr;
  bool written = std::fclose(file) == 0;
  if (complete && !written) {
    // The last bytes never reached the disk (a full disk, say).
    std::snprintf(at->reason, sizeof at->reason, "it could not be written (%s)", std::strerror(errno));
    at->why = at->reason;
  }
  bool placed = complete && written && renameat(at->dir, at->temp, at->dir, at->name) == 0;
  if (complete && written && !placed) {
    std::snprintf(at->reason, sizeof at->reason, "it could not take its name (%s)", std::strerror(errno));
    at->why = at->reason;
  }
  if (!placed) unlinkat(at->dir, at->temp, 0);
  at->temp[0] = '\0';
  unfinished = nullptr;
  if (keep_time && placed) {
    const struct timespec times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
    utimensat(at->dir, at->name, times, at->follow ? 0 : AT_SYMLINK_NOFOLLOW);
  }
  return placed;
}

void landing_close(Landing* at) {
  if (at->dir >= 0) close(at->dir);
  at->dir = -1;
}

}  // namespace mirvo
