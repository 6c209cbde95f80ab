// peer_target.cpp — the receiving side fed from a peer through an in-memory
// stand-in for the other end of the link: the server takes a parameter
// record and a counted string; the client takes a counted listing and a
// file sequence (headers with path, size and time, block lengths, blocks,
// checksums), writing only inside its folder.
//
// The client's folder holds a file, a link to a folder outside it and a
// link to a file outside it; after every input the outside stays as it was,
// and after an input that ended without the link running dry no
// descriptor and no temporary copy is left over.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include "config/global.h"
#include "files/tree.h"
#include "fuzz.h"
#include "link/errexit.h"
#include "link/primitives.h"
#include "protocol/buffers.h"
#include "protocol/progress.h"
#include "protocol/strings.h"
#include "scratch.h"

// A run cut short leaves the received file's stream open, as a program that
// ends there does; its descriptor is closed after the run, its memory stays.
extern "C" const char* __lsan_default_suppressions() { return "leak:mirvo::landing_create\n"; }

namespace mirvo::fuzz {

namespace {

// The link ran dry, or the side under test ended the program.
struct LinkEnded {};

// The other end: hands out the input's bytes and forgets what it is told.
class FedPeer : public LinkStandIn {
 public:
  FedPeer(const uint8_t* data, size_t size) : data_(data), left_(size) {}
  void read(uint8_t* block, int32_t n) override {
    if (n < 0 || static_cast<size_t>(n) > left_) throw LinkEnded{};
    std::memcpy(block, data_, static_cast<size_t>(n));
    data_ += n;
    left_ -= static_cast<size_t>(n);
  }
  void write(const uint8_t*, int32_t) override {}

 private:
  const uint8_t* data_;
  size_t left_;
};

FedPeer* peer = nullptr;

[[noreturn]] void end_run(const char*) { throw LinkEnded{}; }

// The answer of MirvoShell's overwrite question, taken from the input.
int shell_answer(const char*) {
  uint8_t key;
  peer->read(&key, 1);
  return key % 3 - 1;
}

std::set<std::string> open_descriptors() {
  std::set<std::string> fds = folder_names("/proc/self/fd");
  return fds;
}

void close_new_descriptors(const std::set<std::string>& before) {
  for (const std::string& fd : open_descriptors()) {
    if (before.count(fd) == 0) close(std::stoi(fd));
  }
}

struct Folders {
  std::string inside, outside;
  std::set<std::string> planted;
};

// The client's folder and the outside it must not reach, planted afresh.
const Folders& plant() {
  static Folders f;
  if (f.inside.empty()) {
    f.inside = scratch_folder("inside");
    f.outside = scratch_folder("outside");
    f.planted = {"old.txt", "out", "out.txt"};
  }
  clear_folder(f.inside);
  clear_folder(f.outside);
  write_file(f.inside + "/old.txt", "old\n");
  write_file(f.outside + "/sentinel.txt", "sentinel\n");
  require(symlink(f.outside.c_str(), (f.inside + "/out").c_str()) == 0, "cannot plant a link");
  require(symlink((f.outside + "/sentinel.txt").c_str(), (f.inside + "/out.txt").c_str()) == 0,
          "cannot plant a link");
  return f;
}

}  // namespace

int peer_input(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Folders& f = plant();
  // The fuzzer reads and writes its files relative to its own folder.
  const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  require(home >= 0 && chdir(f.inside.c_str()) == 0, "cannot enter the client's folder");
  const std::string parent = f.inside.substr(0, f.inside.rfind('/'));
  const std::set<std::string> parent_before = folder_names(parent);
  const std::set<std::string> fds_before = open_descriptors();

  reset_settings();
  INT_flag = 0;
  LEAVE_flag = 0;
  // MirvoShell's screen asks its question with an answer from the input;
  // the console would read a key from a terminal, so it is told to
  // overwrite without asking.
  shell = data[0] & 1;
  shell_screen_up = shell;
  shell_q_overwrite = shell_answer;
  FedPeer fed(data + 1, size - 1);
  peer = &fed;
  link_stand_in = &fed;
  errexit_stand_in = end_run;

  bool ran_dry = false;
  try {
    client = 0;
    receive_parameters();
    char text[PATH_BUF];
    receive_string(text, sizeof text);
    client = 1;
    if (!shell) _default_overwrite = 1;
    if (dir_buffer == nullptr) allocate_buffers();
    receive_string_or_exit(dir_buffer, dir_buffer_size);
    receive_files();
  } catch (const LinkEnded&) {
    ran_dry = true;
  }
  link_stand_in = nullptr;
  errexit_stand_in = nullptr;
  peer = nullptr;

  // A run cut short leaves what a program's exit would close; anything else
  // left open is a leak.
  if (!ran_dry) require(open_descriptors() == fds_before, "a descriptor was left open");
  close_new_descriptors(fds_before);
  require(chdir(f.inside.c_str()) == 0, "the client's folder is gone");
  require(folder_names(parent) == parent_before, "something was written beside the client's folder");
  require(folder_names(f.outside) == std::set<std::string>{"sentinel.txt"}, "something was written outside");
  require(file_text(f.outside + "/sentinel.txt") == "sentinel\n", "a file outside was changed");
  if (!ran_dry) {
    // The peer may name a file so too, but not with this process's number.
    const std::string temp = ".mirvo-" + std::to_string(getpid()) + "-";
    for (const std::string& n : folder_names(f.inside))
      require(n.rfind(temp, 0) != 0, "a temporary copy was left behind");
  }
  require(fchdir(home) == 0, "cannot go back");
  close(home);
  return 0;
}

}  // namespace mirvo::fuzz
