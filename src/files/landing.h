// landing.h — where a received file is written: its folder is reached one
// component at a time, each opened relative to the one before (on the
// client never through a link, so a server cannot lead a path out of the
// client's folder), and a file that exists is replaced only by a complete
// copy. Every file is received into a private temporary file beside its
// place and takes its name only when complete.
#pragma once

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdio>

namespace mirvo {

struct Landing {
  int dir;                  // the open folder the file goes into; -1 when none
  char name[NAME_MAX + 1];  // the file's name in that folder
  char temp[32];            // the temporary file's name while one is written
  bool follow;              // links followed (server) or refused (client)
  const char* why;          // why landing_create refused the file, or landing_finish
                            // could not place a complete one; null for a plain error
  char reason[96];          // room for `why`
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

// Opens the stream the data goes to: a private temporary file beside the
// file's place, with an existing file's permission bits (and owner where
// allowed), else those a new file gets. The file itself, or what stands
// there, is not touched. A temporary copy still unfinished when the
// program ends is removed. Null when the file is refused, with `at->why`
// saying why: something other than a regular file stands there, the name
// is one of a temporary file (files/leftovers.h), or no temporary file can
// be made in the folder (no write access, no inode left); there is no
// writing in place. The first file of a file sequence that lands in a
// folder first removes the temporary files left there by receivers that no
// longer run.
FILE* landing_create(Landing* at);

// Closes `file`. A copy that is `complete` and closed without error takes
// the file's place; any other is removed, and an old file stays as it was.
// With `keep_time`, the file placed gets `mtime` as access and
// modification time. Returns whether the whole file is now in place; when
// a complete copy could not be placed, `why` says what failed.
bool landing_finish(Landing* at, FILE* file, bool complete, bool keep_time, uint32_t mtime);

// Closes the folder; `at` may be used again.
void landing_close(Landing* at);

}  // namespace mirvo
