// fixture.h — a temporary folder for directory tests: each test starts in
// a fresh one, in UTC, with default settings, and can fill it with files of
// chosen size and modification time.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "config/global.h"
#include "link/buffers.h"

namespace mirvo::testing {

// Calendar seconds of a UTC date and time.
inline time_t utc(int year, int month, int day, int hour = 0, int minute = 0) {
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  return timegm(&tm);
}

// A listing line written out field by field, for comparing whole lines.
inline std::string expected_line(const std::string& name, const char* size_field, time_t t) {
  struct tm tm {};
  gmtime_r(&t, &tm);
  char text[256];
  std::snprintf(text, sizeof text, "%-100s%10s %4d/%02d/%02d %02d:%02d\n", name.c_str(), size_field,
                tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
  return text;
}

// Splits listing text into its 128-character lines and the rest after them.
inline std::vector<std::string> listing_lines_of(const char* text, std::string* rest = nullptr) {
  std::vector<std::string> lines;
  std::string all(text);
  size_t pos = 0;
  while (all.size() - pos >= 128 && all[pos + 127] == '\n') {
    lines.push_back(all.substr(pos, 128));
    pos += 128;
  }
  if (rest != nullptr) *rest = all.substr(pos);
  return lines;
}

// The name field of a listing line without its padding.
inline std::string name_of(const std::string& line) {
  std::string name = line.substr(0, 100);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    reset_settings();
    char pattern[] = "/tmp/mirvo_files_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    ASSERT_NE(getcwd(start_, sizeof start_), nullptr);
    ASSERT_EQ(chdir(root_.c_str()), 0);
  }

  void TearDown() override {
    ASSERT_EQ(chdir(start_), 0);
    std::filesystem::remove_all(root_);
  }

  static void set_time(const std::string& path, time_t mtime) {
    struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  }

  // Creates `path` (relative to the test folder) holding `size` bytes.
  static void make_file(const std::string& path, off_t size, time_t mtime = utc(2001, 2, 3, 4, 5)) {
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    set_time(path, mtime);
  }

  static void make_dir(const std::string& path, time_t mtime = utc(1999, 12, 31, 23, 59)) {
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    set_time(path, mtime);
  }

  std::string root_;
  char start_[PATH_MAX];
};

}  // namespace mirvo::testing
