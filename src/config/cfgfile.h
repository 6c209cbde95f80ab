// cfgfile.h — opening a configuration file for reading: only a regular
// file, and never by waiting on it, so that a FIFO or a device in its place
// cannot hang a program at its start or feed it an endless line.
#pragma once

#include <cstdio>

#include <sys/types.h>

namespace mirvo {

// What an entry of `mode`, which is no regular file, is: "a FIFO", "a
// character device", "a block device", "a folder", "a socket".
const char* file_kind(mode_t mode);

// Opens `path` for reading ("rb") when it names a regular file (symbolic
// links followed). Anything else is not opened for reading, nor waited on:
// null is returned, `*kind` (when given) names what it is ("a FIFO", "a
// character device", "a folder", ...) and errno is EISDIR for a folder,
// EINVAL for the rest. When `path` cannot be opened at all, null with
// errno from the system and `*kind` null.
std::FILE* open_config_file(const char* path, const char** kind = nullptr);

}  // namespace mirvo
