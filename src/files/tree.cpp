// tree.cpp — sending, receiving and deleting files and trees.
#include "files/tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/console.h"
#include "files/delete_guard.h"
#include "files/landing.h"
#include "files/leftovers.h"
#include "files/match.h"
#include "files/outcome.h"
#include "files/paths.h"
#include "files/remote.h"
#include "files/stop_reason.h"
#include "link/buffers.h"
#include "link/front_end.h"
#include "link/primitives.h"
#include "protocol/handshake.h"
#include "protocol/progress.h"
#include "protocol/strings.h"
#include "protocol/transfer.h"
#include "protocol/words.h"

namespace mirvo {


namespace {

constexpr uint64_t LARGEST_SIZE = 0xFFFFFFFFu;  // sizes cross as 32-bit longs

// A file stream is buffered through file_buffer, never beyond its size.
void buffer_stream(FILE* file) {
  if (file_buffer != nullptr && file_buffer_size > 0) std::setvbuf(file, file_buffer, _IOFBF, file_buffer_size);
}

void ensure_block_buffer() {
  if (block_buffer == nullptr) allocate_buffers();
}

// Set when a file's transfer broke off (a break key, the receiver's disk
// full or its user's break): the entries after it are not tried.
bool transfer_broke_off = false;
// The paths, in lower case, that the current group of transfers has taken
// while CaseSensitive is off: two names equal in lower case cross as one,
// and the receiver would keep only one of the two files. `taken_order`
// keeps them in the order taken, so that an entry tried again can give its
// own back.
std::unordered_set<std::string> taken_folded;
std::vector<std::string> taken_order;
bool name_group_open = false;

// Starts a sequence's names afresh, unless a group spans it.
void begin_sequence_names() {
  if (!name_group_open) forget_names_after(0);
}

// The one rule for names that differ only in case: while CaseSensitive is
// off, the first path of a lower-case spelling is taken and every later one
// of the same spelling is refused. Returns the reason for refusing `path`,
// or an empty text when it is taken now (or case counts).
std::string case_twin_reason(const char* path) {
  if (_case_sensitive) return {};
  std::string folded = case_key(path);
  if (!taken_folded.insert(folded).second)
    return "a file of the same name in lower case (" + for_console(folded.c_str()) + ") went before";
  taken_order.push_back(folded);
  return {};
}

// The directories a walk is inside, so that a link back to one of them is
// not followed around a loop.
struct Visited {
  dev_t dev;
  ino_t ino;
};

// Walks below the directory `path`. An entry that cannot be reported (its
// path too long to cross, its directory unreadable) is named, sets `failed`
// and is passed over; a nonzero report ends the walk with that result.
int walk_below(const char* path, const char* real_path, WalkReport report, void* context,
               std::vector<Visited>& inside, bool& failed) {
  struct stat st;
  auto scan = std::make_unique<DirScan>();
  if (stat(real_path, &st) != 0 || !scan_open(scan.get(), real_path)) {
    tell_user("Can't open %s\n", for_console(path).c_str());
    outcome_missed(path, "the folder can not be opened");
    failed = true;
    return 0;
  }
  for (const Visited& v : inside) {
    if (v.dev == st.st_dev && v.ino == st.st_ino) {
      scan_close(scan.get());
      return 0;
    }
  }
  inside.push_back({st.st_dev, st.st_ino});
  auto entry = std::make_unique<ScanEntry>();
  int result = 0;
  while (result == 0 && scan_next(scan.get(), entry.get())) {
    char child[PATH_BUF];
    if (std::snprintf(child, sizeof child, "%s/%s", path, entry->name) >= static_cast<int>(sizeof child)) {
      tell_user("Path too long: %s/%s\n", for_console(path).c_str(), for_console(entry->name).c_str());
      outcome_missed((std::string(path) + "/" + entry->name).c_str(), "path longer than 259 characters");
      failed = true;
      continue;
    }
    EntryDetails details;
    entry_details(entry->path, &details);
    result = report(context, child, entry->path, details);
    if (result == 0 && details.kind == ENTRY_DIR)
      result = walk_below(child, entry->path, report, context, inside, failed);
  }
  scan_close(scan.get());
  inside.pop_back();
  return result;
}

// Moves `path` past a leading "./" and one "/" right after it.
const char* without_dot_slash(const char* path) {
  if (path[0] == '.' && path[1] == '/') {
    path += 2;
    if (*path == '/') ++path;
  }
  return path;
}

// Opens a regular file for reading without blocking on a pipe or device
// that took its place. Null with `opened` false when it cannot be opened,
// null with `opened` true when it is no regular file.
FILE* open_regular(const char* real_path, struct stat* st, bool* opened) {
  int fd = open(real_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  *opened = fd >= 0;
  if (fd < 0) return nullptr;
  if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    close(fd);
    return nullptr;
  }
  // O_NONBLOCK has no effect on a regular file's reads, so it may stay.
  FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  *opened = file != nullptr;
  return file;
}

// The server's read of its client's answer, which may wait on the client's
// user for as long as that takes. A hello instead is a new client, the one
// that asked having gone: it gets the answer of a reconnect.
uint16_t read_client_answer() {
  wait_for_client();
  uint16_t answer = read_word();
  if (answer == M_HELLO_SERVER) answer_reconnect();
  return answer;
}

// The header has gone out; reads the receiver's answers and, when it takes
// the file, sends the data.
int answer_and_send(FILE* file, const char* path, uint32_t size) {
  for (;;) {
    uint16_t answer = client ? read_word() : read_client_answer();
    if (!client && answer == M_HELLO_SERVER) return NEW_CLIENT;
    switch (answer) {
      case M_EXISTS: {
        int choice = q_overwrite(path);
        write_word(choice == 1 ? M_OK : M_ERR);
        if (choice == 1) continue;
        return choice == 0 ? 2 : 1;
      }
      case M_SKIP:
        tell_user("Skipping the file\n");
        return 2;
      case M_SKIPQUIT:
        tell_user("Skipping the file and quitting the transmit\n");
        return 1;
      case M_OK:
        open_sendinfo(path, size);
        return size > 0 ? send_file(file, size) : 0;
      default:
        // Also with MirvoShell's screen up a failure stays a failure, so a
        // move never deletes what did not arrive.
        tell_user("Can't create %s on %s\n", for_console(path).c_str(), client ? "server" : "client");
        return -4;
    }
  }
}

// Why the entry at `real_path`, which is no regular file, cannot be sent.
std::string not_a_file(const char* real_path, EntryKind kind) {
  struct stat st;
  if (kind == ENTRY_UNREADABLE || lstat(real_path, &st) != 0) return "its details can not be read";
  if (S_ISFIFO(st.st_mode)) return "a FIFO; only files and folders cross";
  if (S_ISSOCK(st.st_mode)) return "a socket; only files and folders cross";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device; only files and folders cross";
  if (S_ISLNK(st.st_mode)) return "a link that leads nowhere";
  return "not a regular file";
}

// Why a file's transfer failed, by send_file's, receive_file's or
// answer_and_send's result.
std::string transfer_failure(int result) {
  switch (result) {
    case -2: return "a block failed its CRC after the resends";
    case -3: return transfer_stop_reason(last_transfer_stop());
    case -4: return client ? "can not be created on the server" : "can not be created on the client";
    default: return "the transfer broke off";
  }
}

// Records `path` as failed for the block transfer's `result` (-1..-4), on
// either side; a break or a full disk ends the sequence.
void note_transfer_failure(const char* path, int result) {
  if (result == -1 || result == -3) transfer_broke_off = true;
  outcome_missed(path, transfer_failure(result));
}

// What the sending of a tree carries from entry to entry: the mask its top
// names pass, and the first result that was kept rather than ending it.
struct TreeSend {
  const char* mask;
  int first_kept;
};

// The sending of one entry of a tree: a failure, or a file the user chose
// to skip, is kept and the walk goes on to the next entry; only Quit, a new
// client or a transfer that broke off ends it. The first such result is
// kept in the TreeSend `context` for the tree's result.
int send_in_tree(void* context, const char* path, const char* real_path, const EntryDetails& details) {
  TreeSend& tree = *static_cast<TreeSend*>(context);
  int r = send_1_file(tree.mask, path, real_path, details);
  if (r == 0 || r == 1 || r == NEW_CLIENT || (r < 0 && transfer_broke_off)) return r;
  if (tree.first_kept == 0) tree.first_kept = r;
  return 0;
}

// Sends a whole tree whose top passes `mask`; 0 when every entry went, else
// the first nonzero result.
int send_tree(const char* mask, const char* top, const char* real_top) {
  TreeSend tree{mask, 0};
  int r = walk_tree(top, real_top, send_in_tree, &tree);
  if (r == 0 || (r == -1 && tree.first_kept != 0)) r = tree.first_kept;
  return r;
}

// The client makes the folder `path` on the server (M_MD), so that a folder
// with no files arrives too. One that is there already counts as made.
int make_remote_folder(const char* path, const char* real_path) {
  write_word(M_MD);
  send_string(path);
  if (read_word() == M_OK || remote_is_dir(path)) {
    outcome_arrived(path, real_path, true);
    return 0;
  }
  tell_user("Can't create %s on server\n", for_console(path).c_str());
  outcome_missed(path, "the folder can not be made on the server");
  return -4;
}

// Whether every component of a relative path stays below where it starts.
bool stays_inside(const char* path) {
  if (path[0] == '/') return false;
  for (const char* p = path; *p != '\0';) {
    const char* end = std::strchr(p, '/');
    size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (length == 2 && p[0] == '.' && p[1] == '.') return false;
    if (end == nullptr) break;
    p = end + 1;
  }
  return true;
}

// Sends the wildcard matches of `mask` in the current directory; NO_MATCH
// when there is none.
int send_matches(const char* mask) {
  auto scan = std::make_unique<DirScan>();
  if (!scan_open(scan.get(), "")) return NO_MATCH;
  auto entry = std::make_unique<ScanEntry>();
  int result = NO_MATCH;
  while (scan_next(scan.get(), entry.get())) {
    if (!match(mask, entry->name)) continue;
    if (result == NO_MATCH) result = 0;
    EntryDetails details;
    entry_details(entry->path, &details);
    int r = 0;
    if (details.kind == ENTRY_DIR) {
      if (_send_subdir) r = send_tree(mask, entry->name, entry->path);
    } else {
      r = send_1_file(mask, entry->name, entry->path, details);
    }
    if (r != 0 && result == 0) result = r;
    if (r == NEW_CLIENT) result = r;
    if (r == 1 || r == NEW_CLIENT) break;
  }
  scan_close(scan.get());
  return result;
}

// Sends the entry named by `name`, written as the user typed it; NO_MATCH
// when there is none.
int send_named(const char* name) {
  char real[PATH_BUF];
  struct stat st;
  if (resolve_path(name, real, sizeof real) != 0 || lstat(real, &st) != 0) return NO_MATCH;
  EntryDetails details;
  entry_details(real, &details);
  if (details.kind == ENTRY_DIR) return send_tree(name, name, real);
  return send_1_file(name, name, real, details);
}

int delete_matching(const char* dir, const char* pattern) {
  auto scan = std::make_unique<DirScan>();
  if (!scan_open(scan.get(), dir)) return -2;
  auto entry = std::make_unique<ScanEntry>();
  int result = 0;
  while (scan_next(scan.get(), entry.get())) {
    if (!match(pattern, entry->name)) continue;
    // MirvoShell's user may stop a long deletion; the rest stays.
    if (front_end->stop_wanted()) {
      result = -1;
      break;
    }
    struct stat st;
    // A link is removed itself; following it would empty what it points at.
    bool directory = lstat(entry->path, &st) == 0 && S_ISDIR(st.st_mode);
    if (directory && _send_subdir) {
      int r = delete_matching(entry->path, "*");
      if (r != 0) result = r;
      remove_leftovers_in(entry->path);  // unlisted, they would keep the folder
      if (rmdir(entry->path) == 0) front_end->entry_deleted();
    } else if (unlink(entry->path) != 0) {
      outcome_missed(without_dot_slash(entry->path), std::string("can not be deleted: ") + std::strerror(errno));
      result = -1;
    } else {
      front_end->entry_deleted();
    }
  }
  scan_close(scan.get());
  return result;
}

}  // namespace

int walk_tree(const char* top, const char* real_top, WalkReport report, void* context) {
  if (std::strlen(top) >= PATH_BUF) {
    tell_user("Path too long: %s\n", for_console(top).c_str());
    return -1;
  }
  EntryDetails details;
  entry_details(real_top, &details);
  int result = report(context, top, real_top, details);
  if (result != 0 || details.kind != ENTRY_DIR) return result;
  std::vector<Visited> inside;
  bool failed = false;
  result = walk_below(top, real_top, report, context, inside, failed);
  return result == 0 && failed ? -1 : result;
}

void begin_send_sequence() {
  transfer_broke_off = false;
  begin_sequence_names();
}

void begin_name_group() {
  forget_names_after(0);
  name_group_open = true;
}

void end_name_group() {
  name_group_open = false;
  forget_names_after(0);
}

size_t names_taken() { return taken_order.size(); }

void forget_names_after(size_t mark) {
  while (taken_order.size() > mark) {
    taken_folded.erase(taken_order.back());
    taken_order.pop_back();
  }
}

bool sequence_broke_off() { return transfer_broke_off; }

int send_1_file(const char* mask, const char* path, const char* real_path, const EntryDetails& details) {
  if (LEAVE_flag.load()) return 1;  // leaving: as Quit, the rest stays unsent
  path = without_dot_slash(path);
  real_path = without_dot_slash(real_path);

  char top[PATH_BUF];
  const char* slash = std::strchr(path, '/');
  if (slash != nullptr && !_send_subdir) return 0;
  size_t top_len = slash ? static_cast<size_t>(slash - path) : std::strlen(path);
  if (top_len >= sizeof top) return 0;
  std::memcpy(top, path, top_len);
  top[top_len] = '\0';
  if (!match(mask, top)) return 0;
  if (details.kind == ENTRY_DIR) return client && _send_subdir ? make_remote_folder(path, real_path) : 0;
  if (details.kind != ENTRY_FILE) {
    // Left where it is, and said so: a move must not delete it unsent.
    std::string why = not_a_file(real_path, details.kind);
    tell_user("Can't send %s: %s\n", for_console(path).c_str(), why.c_str());
    outcome_missed(path, why);
    return -1;
  }

  struct stat st;
  bool opened;
  FILE* file = open_regular(real_path, &st, &opened);
  if (file == nullptr) {
    if (opened) return 0;  // a pipe or device now: passed over
    // Not sent, and said so: a move must not delete what did not arrive.
    tell_user("Can't open %s\n", for_console(path).c_str());
    outcome_missed(path, std::string("can not be opened: ") + std::strerror(errno));
    return -1;
  }
  if (static_cast<uint64_t>(st.st_size) > LARGEST_SIZE) {
    tell_user("Can't send %s: 4 GB or larger\n", for_console(path).c_str());
    outcome_missed(path, "4 GiB or larger; sizes cross in 32 bits");
    std::fclose(file);
    return -1;
  }
  // A name typed by the user crosses unfolded, yet stands for the same file.
  std::string twin = case_twin_reason(path);
  if (!twin.empty()) {
    tell_user("Can't send %s: %s\n", for_console(real_path).c_str(), twin.c_str());
    outcome_missed(path, twin);
    std::fclose(file);
    return -1;
  }
  ensure_block_buffer();
  buffer_stream(file);
  uint32_t size = static_cast<uint32_t>(st.st_size);
  write_word(M_PUT);
  send_string(path);
  write_long(size);
  write_long(static_cast<uint32_t>(st.st_mtime));
  int result = answer_and_send(file, path, size);
  std::fclose(file);
  if (result == 0)
    outcome_arrived(path, real_path, false);
  else if (result > 0)
    outcome_declined(path, result == 1);
  else if (result != NEW_CLIENT)
    note_transfer_failure(path, result);
  return result;
}

int do_send_files(const char* template_) {
  char dir[PATH_BUF], mask[PATH_BUF];
  if (basename(template_, dir, mask) != 0) {
    tell_user("Can't send %s: name longer than %d characters\n", for_console(template_).c_str(), PATH_BUF - 1);
    write_word(M_ENDPUT);
    return -1;
  }
  begin_send_sequence();
  char saved[PATH_BUF];
  get_cwd(saved, sizeof saved);
  ComeBack here;
  int result = NO_MATCH;
  if (change_dir(std::strcmp(dir, "./") == 0 ? saved : dir, nullptr)) {
    result = is_pattern(mask) ? send_matches(mask) : send_named(mask);
  }
  if (result == NO_MATCH) tell_user("No file matches '%s'\n", for_console(template_).c_str());
  if (result != NEW_CLIENT) write_word(M_ENDPUT);  // a new client is not in the middle of a GET
  here.back();
  return result;
}

int do_send_as(const char* name, const char* as) {
  begin_send_sequence();
  char real[PATH_BUF];
  struct stat st;
  int result = NO_MATCH;
  if (resolve_path(name, real, sizeof real) == 0 && lstat(real, &st) == 0) {
    EntryDetails details;
    entry_details(real, &details);
    // Every top name passes the mask "*": the one entry sent is named outright.
    result = details.kind == ENTRY_DIR ? send_tree("*", as, real) : send_1_file("*", as, real, details);
  }
  if (result == NO_MATCH) tell_user("No file matches '%s'\n", for_console(name).c_str());
  if (result != NEW_CLIENT) write_word(M_ENDPUT);
  return result;
}

namespace {

// Tells that `path` is refused for `reason` and answers the sender M_ERR.
int refuse_received(const char* path, const std::string& told, const std::string& reason) {
  tell_user("Refused %s: %s\n", for_console(path).c_str(), told.c_str());
  outcome_missed(path, reason);
  write_word(M_ERR);
  return -1;
}

// `path` stands already where `at` lands: whether it may be replaced, asked
// of the client's user (on the server, through the client). 0 go on; else
// the result the receiving ends with, its answer already given.
int answer_existing(const char* path, Landing* at) {
  if (client) {
    int choice = q_overwrite(path);
    if (choice == 1) return 0;
    landing_close(at);
    write_word(choice == 0 ? M_SKIP : M_SKIPQUIT);
    outcome_declined(path, choice != 0);
    return 1;
  }
  write_word(M_EXISTS);
  uint16_t answer = read_client_answer();  // the client's user is being asked
  if (answer == M_OK) return 0;
  landing_close(at);
  return answer == M_HELLO_SERVER ? NEW_CLIENT : 1;
}

// Creates the file where `at` lands, takes its `size` bytes and puts it in
// place with the time `mtime`; the result do_receive_file gives.
int take_file(const char* path, Landing* at, uint32_t size, uint32_t mtime, int opened) {
  FILE* file = opened == 0 ? landing_create(at) : nullptr;
  if (file == nullptr) {
    if (opened == 0 && at->why != nullptr) tell_user("Refused %s: %s\n", for_console(path).c_str(), at->why);
    landing_close(at);
    // The server's client hears of it through M_ERR; a client's user only here.
    if (client) tell_user("Can't create %s on client\n", for_console(path).c_str());
    outcome_missed(path, "can not be created on the client");
    write_word(M_ERR);
    return -1;
  }
  ensure_block_buffer();
  buffer_stream(file);
  write_word(M_OK);
  open_recvinfo(path, size);
  int ended = 0;
  if (size > 0) receive_file(file, size, &ended);
  bool complete = ended == 0;
  bool placed = landing_finish(at, file, complete, _keep_timestamp, mtime);
  landing_close(at);
  if (placed) {
    outcome_arrived(path, nullptr, false);
    return 0;
  }
  if (!complete) {
    // A failure as on the sending side, with the same reason and the same
    // end of the sequence when the transfer itself broke off.
    note_transfer_failure(path, ended);
    return ended;
  }
  // Every byte crossed, yet the file is not there: a failure, not a break.
  tell_user("Not stored %s: %s\n", for_console(path).c_str(), at->why);
  outcome_missed(path, at->why);
  return -1;
}

}  // namespace

int do_receive_file() {
  char path[PATH_BUF];
  // A refused path has stopped the sender. A server goes back to waiting for
  // its next client; a client would wait for the rest of a sequence that
  // never comes, so it ends as for any other text it cannot hold.
  if (client)
    receive_string_or_exit(path, sizeof path);
  else if (receive_string(path, sizeof path) < 0)
    return -1;
  uint32_t size = read_long();
  uint32_t mtime = read_long();
  if (client && LEAVE_flag.load()) {
    write_word(M_SKIPQUIT);  // leaving: the sender stops before this file
    outcome_declined(path, true);
    return 1;
  }
  if (client) {
    // A server that sends two names equal in lower case (across a shell
    // selection, or one that does not keep the rule itself) would have the
    // second land on the first.
    std::string twin = case_twin_reason(path);
    if (!twin.empty()) return refuse_received(path, twin, twin);
  }
  // The client takes paths from a server it does not control: nothing
  // above its folder, and no link on the way (the server follows its own).
  char real[PATH_BUF];
  Landing at;
  int opened = ENOENT;
  bool inside = (!client || stays_inside(path)) && resolve_path(path, real, sizeof real) == 0;
  if (inside) opened = landing_open(real, !client, &at);
  if (!inside || (client && opened == ELOOP)) {
    if (inside) landing_close(&at);
    return refuse_received(path, "outside the current directory", "refused: it leads outside the current folder");
  }
  struct stat st;
  if (opened == 0 && landing_existing(at, &st)) {
    int declined = answer_existing(path, &at);
    if (declined != 0) return declined;
  }
  return take_file(path, &at, size, mtime, opened);
}

int receive_files(int* offered) {
  transfer_broke_off = false;
  begin_sequence_names();
  int result = 0;
  while (read_word() == M_PUT) {
    if (offered != nullptr) ++*offered;
    int r = do_receive_file();
    if (r != 0 && result == 0) result = r;
  }
  leftovers_sequence_end();
  return result;
}

int q_overwrite(const char* path) {
  if (_default_overwrite) return 1;
  return front_end->ask_overwrite(path);
}

int delete_files(const char* template_, std::string* refused) {
  if (refused != nullptr) refused->clear();
  char dir[PATH_BUF], pattern[PATH_BUF];
  if (basename(template_, dir, pattern) != 0) return -2;
  std::string refusal = delete_refusal(template_);
  if (!refusal.empty()) {
    outcome_missed(template_, refusal);
    if (refused != nullptr) *refused = refusal;
    return -1;
  }
  return delete_matching(dir, pattern);
}

}  // namespace mirvo
