// replace.h — replacing the whole content of a file so that, whatever
// happens on the way, the file ends up either fully rewritten or exactly as
// it was: the new content goes to a uniquely named temporary file beside
// the file, which is then synced and renamed over it.
#pragma once

#include <cstdio>
#include <string>

namespace mirvo {

// A replacement under way.
struct file_replacement {
  std::string target;   // the file to replace, symbolic links followed
  std::string temp;     // the temporary file in the target's folder
  std::FILE* out;       // open for writing on `temp`
};

// Starts replacing `path`. When `path` is a symbolic link (or a chain of
// them) the file it finally names is replaced, so the link stays a link.
// The temporary file gets the target's permission bits and (where allowed)
// owner, or those a newly created file would get. Returns 0, or -1 when the
// temporary file cannot be created (nothing is then left behind).
int begin_replacement(const char* path, file_replacement* r);

// Finishes: flushes, syncs and closes the temporary file and renames it
// over the target. Returns 0, or -1 when any step fails; the temporary file
// is then removed and the target is unchanged.
int commit_replacement(file_replacement* r);

// Gives up: closes and removes the temporary file; the target is unchanged.
void abandon_replacement(file_replacement* r);

}  // namespace mirvo
