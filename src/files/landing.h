// landing.h — where a received file is written: its folder is reached one
// component at a time, each opened relative to the one before (on the
// client never through a link, so a server cannot lead a path out of the
// client's folder), and a file that exists is replaced only by a complete
// copy, received into a private temporary file beside it.
#pragma once

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdio>

namespace mirvo {

struct Landing {
  int dir;                  // the open folder the file goes into; -1 when none
  char name[NAME_MAX + 1];  // the file's name in that folder
  char temp[32];            // the temporary file's name; empty while writing in place
  bool follow;              // links followed (server) or refused (client)
};

// Opens the folders on the way to `path` (relative to the current folder,
// or absolute), creating the missing ones with all access rights. With
// `follow` false no component may be a link, nor the file's own name.
// Returns 0 with `at` ready; ELOOP when a link is met and not followed;
// another error number when a folder cannot be opened or made, or the path
// names no file. `at` needs landing_close in every case.
int landing_open(const char* path, bool follow, Landing* at);

// Fills `st` with the details of the entry of the file's name, a link itself
// when there is one. False when there is none.
bool landing_existing(const Landing& at, struct stat* st);

// Opens the stream the data goes to. An existing regular file (reached
// through the server's own link too) is not touched: the data goes into a
// private temporary file beside it, with its permission bits; where none
// can be made, and for a new file, the file is created or emptied in place.
// A temporary copy still unfinished when the program ends is removed.
// Null when it cannot be created.
FILE* landing_create(Landing* at);

// Closes `file`. A copy that is `complete` and closed without error takes
// the file's place; an incomplete temporary copy is removed and the old
// file stays (an incomplete new file stays too). With `keep_time`, the file
// that now has the data gets `mtime` as access and modification time.
// Returns whether the whole file is now in place.
bool landing_finish(Landing* at, FILE* file, bool complete, bool keep_time, uint32_t mtime);

// Closes the folder; `at` may be used again.
void landing_close(Landing* at);

}  // namespace mirvo
