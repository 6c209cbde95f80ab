// peer_target.cpp — both sides fed from a peer through an in-memory
// stand-in for the other end of the link. The mode byte's bit 0 puts
// MirvoShell's screen up; bits 1-2 choose what runs:
//   0 (or 3) receiving: the server takes a parameter record and a counted
//     string; the client takes a counted listing and a file sequence
//     (headers with path, size and time, block lengths, blocks,
//     checksums), writing only inside its folder;
//   1 the client sending: the template (up to a zero byte) is sent from
//     the client's folder after a parameter record from the peer, whose
//     answers (overwrite, skip, quit, length echoes, block answers with
//     their CRC resends) come from the input;
//   2 the server's command loop: command words and what follows them, run
//     in a root folder of its own so that its absolute paths reach nothing
//     else; a new client's hello may come whenever it waits for an answer.
//
// The client's folder holds files, a link to a folder outside it and a
// link to a file outside it; after every input the outside stays as it was,
// a sending side changed none of its files, and after an input that ended
// without the link running dry no descriptor and no temporary copy is left
// over.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "base/crc32.h"
#include "config/global.h"
#include "files/tree.h"
#include "fuzz.h"
#include "link/buffers.h"
#include "link/errexit.h"
#include "link/front_end.h"
#include "link/port.h"
#include "link/primitives.h"
#include "protocol/progress.h"
#include "protocol/strings.h"
#include "scratch.h"
#include "server/server.h"

// A run cut short leaves the received file's stream open, as a program that
// ends there does; its descriptor is closed after the run, its memory stays.
extern "C" const char* __lsan_default_suppressions() { return "leak:mirvo::landing_create\n"; }

// The allocator's hooks, where the sanitizers provide them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

namespace mirvo::fuzz {

namespace {

// The link ran dry, or the side under test ended the program.
struct LinkEnded {};

// The other end: hands out the input's bytes and forgets what it is told.
// It remembers the last component of every counted string it sent, the
// names the side under test may have given files.
class FedPeer : public LinkStandIn {
 public:
  FedPeer(const uint8_t* data, size_t size) : data_(data), left_(size) {}
  void read(uint8_t* block, int32_t n) override {
    if (n < 0 || static_cast<size_t>(n) > left_) throw LinkEnded{};
    std::memcpy(block, data_, static_cast<size_t>(n));
    // A block as long as the word just read announced is a counted string.
    if (n > 0 && n == last_word_) {
      std::string text(reinterpret_cast<const char*>(block), strnlen(reinterpret_cast<const char*>(block), n));
      size_t slash = text.find_last_of("/\\");
      names_.insert(slash == std::string::npos ? text : text.substr(slash + 1));
    }
    last_word_ = n == 2 ? block[0] << 8 | block[1] : -1;
    data_ += n;
    left_ -= static_cast<size_t>(n);
  }
  void write(const uint8_t*, int32_t) override {}
  const std::set<std::string>& names() const { return names_; }

 private:
  const uint8_t* data_;
  size_t left_;
  int32_t last_word_ = -1;
  std::set<std::string> names_;
};

// The port of a side whose link is fed from memory: the line settings of a
// new handshake go nowhere.
class QuietPort : public PortBackend {
 public:
  uint8_t in(uint16_t) override { return 0; }
  void out(uint16_t, uint8_t) override {}
  void lpt_table(uint16_t table[3]) override { table[0] = table[1] = table[2] = 0; }
};

FedPeer* peer = nullptr;

[[noreturn]] void end_run(const char*) { throw LinkEnded{}; }

// The answer of MirvoShell's overwrite question, taken from the input.
int shell_answer(const char*) {
  uint8_t key;
  peer->read(&key, 1);
  return key % 3 - 1;
}

void quiet_start(int, const char*, uint32_t) {}
void quiet_progress(uint32_t, uint32_t) {}
void quiet_finish(int, uint32_t, uint32_t, uint32_t) {}
void quiet_note(const char*) {}

// The front end of a run: a run that would end the program ends itself;
// with MirvoShell's screen taken as up, the question is answered from the
// input and nothing is shown.
FrontEnd fed_front_end(bool screen) {
  FrontEnd table = console_front_end;
  table.before_exit = end_run;
  if (screen) {
    table.ask_overwrite = shell_answer;
    table.file_started = quiet_start;
    table.file_progress = quiet_progress;
    table.file_finished = quiet_finish;
    table.note = quiet_note;
  }
  return table;
}

std::set<std::string> open_descriptors() { return folder_names("/proc/self/fd"); }

// A run cut short also leaves the directory streams of the scans it was in
// open. Their memory, 32 KB each, would fill the fuzzer's memory within
// minutes, so the large blocks a run allocates are noted, and after the run
// those still held that are such a stream are closed: a block whose first
// word is a descriptor the run left open on a folder and whose header gives
// the block's own size (the C library's directory stream).
namespace streams {
constexpr size_t LARGE = 32 * 1024;
constexpr size_t HEADER = 48;  // descriptor, lock, five sizes and offsets, error number
struct Block {
  const volatile void* at;
  size_t size;
};
Block held[256];
int count = 0;
bool noting = false;

void on_malloc(const volatile void* at, size_t size) {
  if (!noting || size < LARGE) return;
  for (Block& b : held) {
    if (b.at == nullptr) {
      b = {at, size};
      ++count;
      return;
    }
  }
}

void on_free(const volatile void* at) {
  if (count == 0 || at == nullptr) return;
  for (Block& b : held) {
    if (b.at == at) {
      b = {nullptr, 0};
      --count;
      return;
    }
  }
}

void start() {
  static bool hooked = false;
  if (!hooked && __sanitizer_install_malloc_and_free_hooks != nullptr)
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
  hooked = true;
  noting = true;
}

// Closes the streams on folders among `left_open` that the run left held.
void close_left(const std::set<std::string>& left_open) {
  noting = false;
  for (Block& b : held) {
    if (b.at == nullptr) continue;
    const auto* words = reinterpret_cast<const volatile int*>(b.at);
    const int fd = words[0];
    size_t room;
    std::memcpy(&room, const_cast<const char*>(reinterpret_cast<const volatile char*>(b.at)) + 8, sizeof room);
    struct stat st;
    const bool stream = left_open.count(std::to_string(fd)) != 0 && room + HEADER == b.size &&
                        fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    const volatile void* at = b.at;
    b = {nullptr, 0};
    --count;
    if (stream) closedir(reinterpret_cast<DIR*>(const_cast<void*>(at)));
  }
}
}  // namespace streams

void close_new_descriptors(const std::set<std::string>& before) {
  for (const std::string& fd : open_descriptors()) {
    if (before.count(fd) == 0) close(std::stoi(fd));
  }
}

// Every file below `folder` by its relative path, with its content.
std::map<std::string, std::string> contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& path : tree_files(folder)) files[path] = file_text(folder + "/" + path);
  return files;
}

// The files every side starts from: one at the top, one in a subfolder
// (a tree to send, several blocks of a short block length).
void plant_files(const std::string& folder) {
  write_file(folder + "/old.txt", "old\n");
  require(mkdir((folder + "/sub").c_str(), 0700) == 0, "cannot plant a folder");
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\n";
  write_file(folder + "/sub/a.txt", text);
}

struct Folders {
  std::string inside, outside, root;
};

// The client's folder, the server's root and the outside neither may
// reach, planted afresh.
const Folders& plant() {
  static Folders f;
  if (f.inside.empty()) {
    f.inside = scratch_folder("inside");
    f.outside = scratch_folder("outside");
    f.root = scratch_folder("root");
  }
  for (const std::string* folder : {&f.inside, &f.outside, &f.root}) clear_folder(*folder);
  plant_files(f.inside);
  plant_files(f.root);
  write_file(f.outside + "/sentinel.txt", "sentinel\n");
  require(symlink(f.outside.c_str(), (f.inside + "/out").c_str()) == 0, "cannot plant a link");
  require(symlink((f.outside + "/sentinel.txt").c_str(), (f.inside + "/out.txt").c_str()) == 0,
          "cannot plant a link");
  // Absolute inside the server's root: the root's own folder.
  require(symlink("/sub", (f.root + "/link").c_str()) == 0, "cannot plant a link");
  return f;
}

// No temporary copy of the landing code of this process (".mirvo-PID-N.tmp")
// anywhere below `folder`, unless the peer named a file so.
void require_no_temporary_copy(const std::string& folder, const FedPeer& fed) {
  const std::string temp = ".mirvo-" + std::to_string(getpid()) + "-";
  for (const std::string& path : tree_files(folder)) {
    const std::string name = path.substr(path.rfind('/') + 1);
    if (name.rfind(temp, 0) == 0 && fed.names().count(name) == 0)
      require(false, "a temporary copy was left behind");
  }
}

// The receiving side: the server's parameter record and string, then the
// client's listing and file sequence.
void receive(bool shell_up) {
  client = 0;
  receive_parameters();
  char text[PATH_BUF];
  receive_string(text, sizeof text);
  client = 1;
  // The console would read a key from a terminal: it overwrites unasked.
  if (!shell_up) _default_overwrite = 1;
  if (dir_buffer == nullptr) allocate_buffers();
  receive_string_or_exit(dir_buffer, dir_buffer_size);
  receive_files();
}

// The client sending `template_` after the peer's parameter record.
void send(const char* template_, bool shell_up) {
  client = 1;
  receive_parameters();
  if (!shell_up) _default_overwrite = 1;
  do_send_files(template_);
}

}  // namespace

int peer_input(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int scenario = (data[0] >> 1 & 3) % 3;
  const uint8_t* rest = data + 1;
  size_t left = size - 1;
  std::string template_;
  if (scenario == 1) {
    const void* end = std::memchr(rest, 0, left);
    if (end == nullptr) return 0;
    template_.assign(reinterpret_cast<const char*>(rest), static_cast<const uint8_t*>(end) - rest);
    if (template_.size() >= PATH_BUF) return 0;
    left -= template_.size() + 1;
    rest += template_.size() + 1;
  }
  // Once, as the programs do on starting.
  static bool started = false;
  if (!started) {
    init_CRC32();
    prepare_root_change();
    started = true;
  }

  const Folders& f = plant();
  // The fuzzer reads and writes its files relative to its own folder.
  const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  require(home >= 0 && chdir(f.inside.c_str()) == 0, "cannot enter the client's folder");
  const std::string parent = f.inside.substr(0, f.inside.rfind('/'));
  const std::set<std::string> parent_before = folder_names(parent);
  const std::map<std::string, std::string> inside_before = contents(f.inside);
  const std::set<std::string> fds_before = open_descriptors();

  reset_settings();
  INT_flag = 0;
  LEAVE_flag = 0;
  // MirvoShell's screen asks its question with an answer from the input.
  // The server has no one to ask: its screen is taken as up.
  shell = scenario == 2 || (data[0] & 1);
  const FrontEnd fed_table = fed_front_end(shell);
  install_front_end(&fed_table);
  FedPeer fed(rest, left);
  QuietPort quiet;
  peer = &fed;
  link_stand_in = &fed;
  port_backend = &quiet;

  bool ran_dry = false;
  bool ran = true;
  streams::start();
  auto run = [&](auto&& side) {
    try {
      side();
    } catch (const LinkEnded&) {
      ran_dry = true;
    }
  };
  if (scenario == 0) run([&] { receive(shell); });
  if (scenario == 1) run([&] { send(template_.c_str(), shell); });
  if (scenario == 2) ran = run_in_root(f.root, [&] { run([] { client = 0; do_server(); }); });
  link_stand_in = nullptr;
  install_front_end(nullptr);
  port_backend = nullptr;
  peer = nullptr;
  if (!ran) {
    static bool said = false;
    if (!said) std::fprintf(stderr, "the server's inputs are not run: no root folder of its own can be made\n");
    said = true;
  }

  // A run cut short leaves what a program's exit would close; anything else
  // left open is a leak.
  const std::set<std::string> fds_after = open_descriptors();
  if (!ran_dry) require(fds_after == fds_before, "a descriptor was left open");
  std::set<std::string> left_open;
  for (const std::string& fd : fds_after)
    if (fds_before.count(fd) == 0) left_open.insert(fd);
  streams::close_left(left_open);
  close_new_descriptors(fds_before);
  require(chdir(f.inside.c_str()) == 0, "the client's folder is gone");
  require(folder_names(parent) == parent_before, "something was written beside the client's folder");
  require(folder_names(f.outside) == std::set<std::string>{"sentinel.txt"}, "something was written outside");
  require(file_text(f.outside + "/sentinel.txt") == "sentinel\n", "a file outside was changed");
  if (scenario == 1) require(contents(f.inside) == inside_before, "sending changed a file");
  if (!ran_dry) require_no_temporary_copy(scenario == 2 ? f.root : f.inside, fed);
  require(fchdir(home) == 0, "cannot go back");
  close(home);
  return 0;
}

}  // namespace mirvo::fuzz
