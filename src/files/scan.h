// scan.h — the directory scan and entry details that listings, transfers
// and deletions share, and the way back from a shown name to the name on
// disk.
//
// This file system tells "Readme" from "readme"; with CaseSensitive off the
// rest of the system shows, matches and sends names in lower case. A scan
// therefore yields each entry twice: the name as shown (per the directory-
// scan case mode) and the real name, with a ready path built from the real
// names, so the disk is always reached by what is really there.
//
// Nothing counts as hidden here: every entry but "." and ".." is delivered,
// dot files included. Hiding them would make a copied tree arrive without
// them and a deleted tree fail to go away. The one exception is a
// temporary file of a receiver of ours (files/leftovers.h): not the user's
// file, never whole, it is neither listed nor sent.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "config/global.h"

namespace mirvo {

enum EntryKind {
  ENTRY_FILE,        // a regular file
  ENTRY_DIR,         // a directory (also reached through a link)
  ENTRY_OTHER,       // a device, pipe, socket or dangling link: not sent as a file
  ENTRY_UNREADABLE,  // its details could not be read
};

struct EntryDetails {
  EntryKind kind;
  int64_t size;  // bytes; 0 unless a file or other
  time_t mtime;  // modification time, calendar seconds
};

struct DirScan {
  void* handle;          // the open directory
  char dir[PATH_MAX];    // the directory's real path, ending with "/"
};

struct ScanEntry {
  char name[PATH_BUF];       // as shown: lower case while CaseSensitive is off
  char real_name[PATH_BUF];  // as stored on disk
  char path[PATH_MAX];       // the scanned directory's real path + real_name
};

// Opens a scan of `dir`, which may be written in shown form (resolved with
// resolve_path). Returns false when it cannot be opened or its path is too
// long to append names to.
bool scan_open(DirScan* scan, const char* dir);

// Fills `entry` with the next entry in the directory's own order, skipping
// "." and ".." and the temporary files of our receivers; returns false at the end.
bool scan_next(DirScan* scan, ScanEntry* entry);

// Ends a scan opened by scan_open.
void scan_close(DirScan* scan);

// Reads size, modification time and kind of `path`, following links. A
// dangling link is reported as ENTRY_OTHER with the link's own details.
// Returns 0, or -1 with kind ENTRY_UNREADABLE.
int entry_details(const char* path, EntryDetails* details);

// Turns every A-Z of `text` into a-z; other bytes stay as they are.
void to_lower_case(char* text);

// Copies `path` into `out` (of `size` bytes) with each component that does
// not exist as written replaced by the first entry of its directory whose
// name equals it under the case rule, while CaseSensitive is off. With
// CaseSensitive on, or when nothing fits, the text is copied unchanged from
// that component on, so a path for a new file keeps its new part. Returns 0,
// or -1 when `path` does not fit into `out`.
int resolve_path(const char* path, char* out, size_t size);

}  // namespace mirvo
