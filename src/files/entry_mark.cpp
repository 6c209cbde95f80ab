// entry_mark.cpp — telling links, pipes, devices and sockets apart for
// display.
#include "files/entry_mark.h"

#include <sys/stat.h>

#include <cstdio>

#include "files/listing_line.h"

namespace mirvo {

// Tells special entries apart by lstat, so a link counts as itself; a null mark keeps the
// listing's own size.
const char* entry_mark(const char* path) {
  struct stat st;
  if (lstat(path, &st) != 0) return nullptr;
  // This stat follows the link, so a missing target gives "<BROKEN>".
  if (S_ISLNK(st.st_mode)) return stat(path, &st) == 0 ? "<LINK>" : "<BROKEN>";
  if (S_ISFIFO(st.st_mode)) return "<FIFO>";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "<DEV>";
  if (S_ISSOCK(st.st_mode)) return "<SOCK>";
  return nullptr;
}

std::string shown_size_field(const char* line, const char* mark) {
  if (mark == nullptr) return std::string(line + SIZE_OFFSET, SIZE_FIELD);
  char field[SIZE_FIELD + 1];
  // Width pads and precision cuts: "<DEV>" gets five leading spaces in 10 columns.
  std::snprintf(field, sizeof field, "%*.*s", SIZE_FIELD, SIZE_FIELD, mark);
  return field;
}

}  // namespace mirvo
