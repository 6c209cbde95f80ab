// scratch.cpp — the targets' temporary folders.
#include "scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "fuzz.h"

namespace mirvo::fuzz {

namespace {

std::string root;

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path) == 0 ? 0 : 0; }

void remove_tree(const std::string& path) { nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

void remove_root() {
  if (!root.empty()) remove_tree(root);
}

// The process's own root folder, held open by a thread run_in_root runs.
thread_local int own_root = -1;

bool write_text(const char* path, const std::string& text) {
  int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

void collect_files(const std::string& path, const std::string& prefix, std::set<std::string>& files) {
  for (const std::string& n : folder_names(path)) {
    struct stat st;
    if (lstat((path + "/" + n).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      collect_files(path + "/" + n, prefix + n + "/", files);
    else
      files.insert(prefix + n);
  }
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

std::set<std::string> tree_files(const std::string& path) {
  std::set<std::string> files;
  collect_files(path, "", files);
  return files;
}

void prepare_root_change() {
  if (geteuid() == 0) return;
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  // The superuser of a user namespace of our own may change the root of a
  // mount namespace that namespace owns.
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return;
  write_text("/proc/self/setgroups", "deny");
  write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
  write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

bool run_in_root(const std::string& root_folder, const std::function<void()>& work) {
  bool entered = false;
  std::thread worker([&] {
    // The root and current folder become this thread's own first.
    if (unshare(CLONE_FS) != 0) return;
    own_root = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own_root < 0) return;
    if (chroot(root_folder.c_str()) == 0 && chdir("/") == 0) {
      entered = true;
      work();
    }
    leave_root();
  });
  worker.join();
  return entered;
}

void leave_root() {
  if (own_root < 0) return;
  if (fchdir(own_root) == 0 && chroot(".") == 0) {
    close(own_root);
    own_root = -1;
  }
}

void require(bool ok, const char* what) {
  if (ok) return;
  leave_root();
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace mirvo::fuzz

// Every sanitizer report ends with its summary, before the fuzzer writes
// the input that caused it: a thread in a root of its own takes back the
// process's root first.
extern "C" void __sanitizer_report_error_summary(const char* summary) {
  mirvo::fuzz::leave_root();
  std::fprintf(stderr, "%s\n", summary);
}
