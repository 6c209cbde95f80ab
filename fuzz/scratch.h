// scratch.h — the targets' temporary folders: one per process, made at the
// first call, removed at exit, so that whatever an input makes the code
// write lands inside it and can be checked and cleared.
#pragma once

#include <functional>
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

// The names of the files (not folders) anywhere below folder `path`, each
// by its path relative to `path`; links are not followed.
std::set<std::string> tree_files(const std::string& path);

// Makes changing the root folder possible for a process that is not the
// superuser, through a user namespace of its own; call it while the process
// has one thread only. Does nothing for the superuser or where it cannot.
void prepare_root_change();

// Runs `work` on a thread of its own whose root folder (and current folder)
// is the folder `root`, so that its absolute paths reach nothing outside
// it; waits for it to end. False, with nothing run, when the root cannot be
// changed (see prepare_root_change).
bool run_in_root(const std::string& root, const std::function<void()>& work);

// On a thread that run_in_root runs: takes back the process's own root, so
// that the fuzzer can still write the input that failed to its folder;
// elsewhere nothing. A property failing or a sanitizer report calls it.
void leave_root();

}  // namespace mirvo::fuzz
