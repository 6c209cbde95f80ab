// scratch.h — the targets' temporary folders: one per process, made at the
// first call, removed at exit, so that whatever an input makes the code
// write lands inside it and can be checked and cleared.
#pragma once

#include <set>
#include <string>

namespace mirvo::fuzz {

// A folder of its own under the process's scratch folder, made on the first
// call with `name` (e.g. "config"); its absolute path.
std::string scratch_folder(const char* name);

// The names in folder `path` (not "." and ".."), sorted.
std::set<std::string> folder_names(const std::string& path);

// Removes everything in folder `path` whose name is not in `keep`, whole
// trees included, never following a link.
void clear_folder(const std::string& path, const std::set<std::string>& keep = {});

// The whole content of the file at `path`; empty when it cannot be read.
std::string file_text(const std::string& path);

// Writes `text` as the whole content of the file at `path`.
void write_file(const std::string& path, const std::string& text);

}  // namespace mirvo::fuzz
