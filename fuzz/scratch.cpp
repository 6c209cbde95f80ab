// scratch.cpp — the targets' temporary folders.
#include "scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fuzz.h"

namespace mirvo::fuzz {

namespace {

std::string root;

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path) == 0 ? 0 : 0; }

void remove_tree(const std::string& path) { nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

void remove_root() {
  if (!root.empty()) remove_tree(root);
}

}  // namespace

std::string scratch_folder(const char* name) {
  if (root.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/mirvo-fuzz-XXXXXX";
    require(mkdtemp(templ.data()) != nullptr, "no scratch folder can be made");
    root = templ;
    std::atexit(remove_root);
  }
  std::string folder = root + "/" + name;
  mkdir(folder.c_str(), 0700);
  return folder;
}

std::set<std::string> folder_names(const std::string& path) {
  std::set<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    closedir(d);
  }
  return names;
}

void clear_folder(const std::string& path, const std::set<std::string>& keep) {
  for (const std::string& n : folder_names(path)) {
    if (keep.count(n) == 0) remove_tree(path + "/" + n);
  }
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace mirvo::fuzz
