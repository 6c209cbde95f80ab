// paths.h — the path helpers the file operations share: splitting a
// template into directory and name pattern, reading and changing the
// current directory, and coming back to it.
#pragma once

#include <cstddef>

namespace mirvo {

// Splits `pattern` into `dir`, which always ends with "/" ("./" when there
// is no "/"), and `name`, the whole part after the last "/", "*" when empty.
// The name pattern is never cut to the 99 characters a listing shows: a cut
// "<long prefix>*.bak" would fit every file of that prefix, and delete them.
// A template in drive form ("C:\...") has its backslashes read as "/". Both
// buffers hold PATH_BUF bytes. Returns 0, or -1 (both buffers empty) for a
// pattern of PATH_BUF characters or more: cut, it would name something else.
int basename(const char* pattern, char* dir, char* name);

// True when `path` starts in drive form: a letter, ":" and a backslash.
bool is_drive_form(const char* path);

// Fills `buffer` (of `size` bytes) with the absolute current directory and
// returns it; an empty text when the directory cannot be read or is longer
// than fits.
char* get_cwd(char* buffer, size_t size);

// Changes the current directory to `path` (shown form allowed: resolved to
// the real names while CaseSensitive is off). Returns 1 on success, 0 on
// failure. An absent or empty path changes nothing and succeeds. When `out`
// (PATH_BUF bytes) is given it receives the new current directory, or
// "BAD DIRECTORY" on failure.
int change_dir(const char* path, char* out);

// The current directory when made, to come back to after working elsewhere:
// held open, so that the way back works whatever its name (by its path
// when it cannot be opened). back() goes there once (false when it is gone
// meanwhile: nowhere better to be); the destructor calls back().
class ComeBack {
 public:
  ComeBack();
  ~ComeBack();
  ComeBack(const ComeBack&) = delete;
  ComeBack& operator=(const ComeBack&) = delete;
  bool back();

 private:
  int fd_ = -1;
  char* path_ = nullptr;  // only when the directory could not be opened
};

}  // namespace mirvo
