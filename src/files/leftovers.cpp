// leftovers.cpp — temporary names of received files, and the removal of
// those whose receiver is gone.
#include "files/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace mirvo {

namespace {

constexpr const char* TEMP_START = ".mirvo-";
constexpr const char* TEMP_END = ".tmp";

// A process that started this long after a temporary file was last
// written cannot be the one that wrote it: the margin covers the coarse
// clocks the two times are read from.
constexpr time_t START_MARGIN_S = 60;

// Reads decimal digits at `p` without a leading zero (a lone "0" when
// `zero` allows it) into `value`; returns the first byte after them, or
// null when there are none or they are too many.
const char* digits(const char* p, bool zero, long* value) {
  const char* start = p;
  long n = 0;
  while (*p >= '0' && *p <= '9' && p - start < 10) n = n * 10 + (*p++ - '0');
  if (p == start || (*p >= '0' && *p <= '9') || (*start == '0' && (p - start > 1 || !zero))) return nullptr;
  *value = n;
  return p;
}

// When the process `pid` started, in calendar seconds; -1 when that cannot
// be read. The start is kept in clock ticks after boot.
time_t process_start(long pid, char* state) {
  char path[48];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return -1;
  char text[1024];
  size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = '\0';
  // The command name in parentheses may hold anything, ")" included.
  const char* p = std::strrchr(text, ')');
  if (p == nullptr) return -1;
  char* rest = const_cast<char*>(p + 1);
  char* save = nullptr;
  unsigned long long ticks = 0;
  int field = 3;
  for (char* word = strtok_r(rest, " ", &save); word != nullptr; word = strtok_r(nullptr, " ", &save), ++field) {
    if (field == 3) *state = word[0];
    if (field == 22) {
      ticks = std::strtoull(word, nullptr, 10);
      break;
    }
  }
  long hz = sysconf(_SC_CLK_TCK);
  struct timespec boot, now;
  if (field != 22 || hz <= 0 || clock_gettime(CLOCK_BOOTTIME, &boot) != 0 || clock_gettime(CLOCK_REALTIME, &now) != 0)
    return -1;
  return now.tv_sec - (boot.tv_sec - static_cast<time_t>(ticks / static_cast<unsigned long long>(hz)));
}

// Whether the temporary file `st`, named for the process `pid`, may still
// be written by it. When in doubt (nothing to read), yes.
bool owner_runs(long pid, const struct stat& st) {
  if (pid <= 0 || pid > INT_MAX) return false;
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  char state = '?';
  time_t start = process_start(pid, &state);
  if (state == 'Z' || state == 'X') return false;  // ended, not yet waited for
  return start < 0 || start <= st.st_mtime + START_MARGIN_S;
}

struct Folder {
  dev_t dev;
  ino_t ino;
};

// The folders cleaned in the current file sequence.
std::vector<Folder> cleaned;

}  // namespace

void temp_name(char* out, size_t size, int attempt) {
  std::snprintf(out, size, "%s%ld-%d%s", TEMP_START, static_cast<long>(getpid()), attempt, TEMP_END);
}

bool is_temp_name(const char* name, long* pid) {
  size_t start = std::strlen(TEMP_START);
  if (std::strncmp(name, TEMP_START, start) != 0) return false;
  long id = 0, attempt = 0;
  const char* p = digits(name + start, false, &id);
  if (p == nullptr || *p != '-') return false;
  p = digits(p + 1, true, &attempt);
  if (p == nullptr || attempt >= TEMP_ATTEMPTS || std::strcmp(p, TEMP_END) != 0) return false;
  if (pid != nullptr) *pid = id;
  return true;
}

void remove_leftovers(int dir) {
  // A description of its own: a duplicate would share the reading place.
  int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    close(fd);
    return;
  }
  while (struct dirent* e = readdir(d)) {
    long pid;
    struct stat st;
    if (!is_temp_name(e->d_name, &pid) || fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && !owner_runs(pid, st)) unlinkat(dir, e->d_name, 0);
  }
  closedir(d);
}

void remove_leftovers_in(const char* path) {
  int dir = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return;
  remove_leftovers(dir);
  close(dir);
}

void remove_leftovers_once(int dir) {
  struct stat st;
  if (fstat(dir, &st) != 0) return;
  for (const Folder& f : cleaned)
    if (f.dev == st.st_dev && f.ino == st.st_ino) return;
  cleaned.push_back({st.st_dev, st.st_ino});
  remove_leftovers(dir);
}

void leftovers_sequence_end() { cleaned.clear(); }

}  // namespace mirvo
