// watch.cpp — the watch behind "sync -w put" and MirvoShell's "Send as you
// save": inotify events mark paths, and a path quiet long enough is sent
// with the ordinary file sequence.
#include "client/watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "base/console.h"
#include "client/same_folder.h"
#include "config/global.h"
#include "files/leftovers.h"
#include "files/match.h"
#include "files/outcome.h"
#include "files/paths.h"
#include "files/scan.h"
#include "files/tree.h"
#include "link/buffers.h"
#include "link/front_end.h"
#include "link/primitives.h"
#include "protocol/strings.h"
#include "protocol/words.h"

namespace mirvo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t EVENTS = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR;

// What a file was when the watch last saw it sent or found it there.
struct Stamp {
  int64_t size;
  int64_t mtime_ns;
  bool operator==(const Stamp&) const = default;
};

// A path that changed and waits for its quiet moment.
struct Pending {
  Clock::time_point last;  // its last change
  bool writing;            // written to and not closed since
};

struct Watch {
  const WatchHooks* shell = nullptr;  // MirvoShell's box, or none
  int fd = -1;
  std::string top;      // the watched folder's path, "" for the current one, else ending "/"
  std::string pattern;  // the names that count at the top
  std::map<int, std::string> folders;      // watch descriptor -> folder ("" or "sub/", real names)
  std::map<std::string, Stamp> known;      // path -> what was last sent or found of it
  std::map<std::string, Pending> pending;  // path -> its change, by path so a folder precedes its contents
  long sent = 0, failed = 0;
};
Watch w;

// The path as it goes on the wire: lower case while CaseSensitive is off.
std::string shown(const std::string& path) {
  std::string text = path;
  if (!_case_sensitive) to_lower_case(text.data());
  return text;
}

bool stamp_of(const std::string& path, Stamp* stamp) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  *stamp = {static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  return true;
}

// Whether the entry `name` of the folder `folder` takes part.
bool wanted(const std::string& folder, const char* name, bool directory) {
  if (is_scratch_name(name)) return false;
  if (directory && !_send_subdir) return false;
  return !folder.empty() || match(w.pattern.c_str(), shown(name).c_str());
}

// A message for the console, or MirvoShell's box.
void tell(const std::string& message) {
  if (w.shell != nullptr)
    w.shell->tell(message.c_str());
  else
    std::printf("%s\n", message.c_str());
}

void mark(const std::string& path, bool writing) { w.pending[path] = {Clock::now(), writing}; }

void add_folder(const std::string& folder, bool changed);

// Goes through the entries of the watched `folder`: its files are marked
// changed when `changed`, else taken as they are; its folders are watched.
void scan_folder(const std::string& folder, bool changed) {
  auto scan = std::make_unique<DirScan>();
  std::string path = w.top + folder;
  if (!scan_open(scan.get(), path.empty() ? "." : path.c_str())) return;
  auto entry = std::make_unique<ScanEntry>();
  while (scan_next(scan.get(), entry.get())) {
    EntryDetails details;
    entry_details(entry->path, &details);
    bool directory = details.kind == ENTRY_DIR;
    if (!wanted(folder, entry->real_name, directory)) continue;
    std::string inside = folder + entry->real_name;
    if (directory) {
      if (changed) mark(inside, false);
      add_folder(inside + "/", changed);
    } else if (changed) {
      mark(inside, false);
    } else if (Stamp stamp; stamp_of(entry->path, &stamp)) {
      w.known[inside] = stamp;
    }
  }
  scan_close(scan.get());
}

// Watches `folder` ("" the top, else ending "/") and everything below it
// that takes part, as scan_folder says. A folder watched already (reached
// again through a link) is not gone through twice.
void add_folder(const std::string& folder, bool changed) {
  std::string path = w.top + folder;
  int wd = inotify_add_watch(w.fd, path.empty() ? "." : path.c_str(), EVENTS);
  if (wd < 0) {
    tell("Can't watch " + for_console(path.empty() ? "." : path.c_str()) + ": " + std::strerror(errno));
    return;
  }
  if (!w.folders.emplace(wd, folder).second) return;
  scan_folder(folder, changed);
}

// Forgets everything under `folder` (ending "/"): it went away from here.
void drop_folder(const std::string& folder) {
  for (auto it = w.folders.begin(); it != w.folders.end();) {
    if (it->second.compare(0, folder.size(), folder) == 0) {
      inotify_rm_watch(w.fd, it->first);
      it = w.folders.erase(it);
    } else {
      ++it;
    }
  }
  for (auto* paths : {&w.known}) std::erase_if(*paths, [&](const auto& p) { return p.first.starts_with(folder); });
  std::erase_if(w.pending, [&](const auto& p) { return p.first.starts_with(folder); });
}

// After events were lost: every file is looked at again, and those that
// differ from what is known go.
void rescan() {
  std::vector<std::string> watched;
  for (const auto& [wd, folder] : w.folders) watched.push_back(folder);
  for (const std::string& folder : watched) scan_folder(folder, true);
}

void on_event(const inotify_event* e) {
  if (e->mask & IN_Q_OVERFLOW) {
    rescan();
    return;
  }
  auto it = w.folders.find(e->wd);
  if (it == w.folders.end()) return;
  if (e->mask & IN_IGNORED) {
    w.folders.erase(it);
    return;
  }
  if (e->len == 0) return;
  const std::string& folder = it->second;
  bool directory = (e->mask & IN_ISDIR) != 0;
  if (!wanted(folder, e->name, directory)) return;
  std::string path = folder + e->name;
  if (e->mask & IN_MOVED_FROM) {
    // Gone from here under this name; the server's copy stays as it is.
    if (directory) drop_folder(path + "/");
    w.pending.erase(path);
    w.known.erase(path);
  } else if (directory) {
    if (e->mask & (IN_CREATE | IN_MOVED_TO)) {
      mark(path, false);
      add_folder(path + "/", true);
    }
  } else {
    mark(path, (e->mask & (IN_MODIFY | IN_CREATE)) != 0);
  }
}

bool due(const Pending& p, Clock::time_point now) {
  return now - p.last >= std::chrono::milliseconds(p.writing ? WATCH_OPEN_QUIET_MS : WATCH_QUIET_MS);
}

// Milliseconds until the next pending path is due; -1 when none waits.
int next_due_ms(Clock::time_point now) {
  long long soonest = -1;
  for (const auto& [path, p] : w.pending) {
    auto wait = p.last + std::chrono::milliseconds(p.writing ? WATCH_OPEN_QUIET_MS : WATCH_QUIET_MS) - now;
    long long ms = std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(wait).count());
    if (soonest < 0 || ms < soonest) soonest = ms;
  }
  return static_cast<int>(soonest);
}

// Sends every pending path that is due, in one file sequence. False when
// the user or the link ended it and the watch is to end.
bool send_due() {
  Clock::time_point now = Clock::now();
  std::vector<std::string> ready;
  for (const auto& [path, p] : w.pending)
    if (due(p, now)) ready.push_back(path);
  if (ready.empty()) return true;
  bool tried = false, go_on = true;
  // The watch has chosen what replaces what: no question per file.
  OverwriteChosen chosen;
  for (const std::string& path : ready) {
    w.pending.erase(path);
    std::string real = w.top + path;
    EntryDetails details;
    if (entry_details(real.c_str(), &details) != 0) continue;  // gone again, as a temporary file goes
    Stamp stamp{};
    bool file = details.kind == ENTRY_FILE;
    if (file && (!stamp_of(real, &stamp) || w.known[path] == stamp)) continue;
    if (!tried) {
      begin_send_sequence();
      outcome_reset();
      tried = true;
    }
    int result = send_1_file("*", shown(path).c_str(), real.c_str(), details);  // the names are chosen here
    if (result == 0) {
      if (file) {
        ++w.sent;
        w.known[path] = stamp;
      }
    } else {
      ++w.failed;
      if (result > 0) tell("Not sent " + for_console(shown(path).c_str()));
    }
    if (w.shell != nullptr) w.shell->sent(w.sent, w.failed);
    if (result == 1 || INT_flag.load() || LEAVE_flag.load()) {
      go_on = false;
      break;
    }
    if (sequence_broke_off()) break;  // the rest waits for the next round
  }
  if (tried) write_word(M_ENDPUT);
  return go_on;
}

void read_events() {
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    ssize_t n = read(w.fd, buffer, sizeof buffer);
    if (n <= 0) return;
    for (char* p = buffer; p < buffer + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      on_event(e);
      p += sizeof(inotify_event) + e->len;
    }
  }
}

// Waits for changes and sends them until the watch is to end.
void wait_and_send() {
  sigset_t caught, saved;
  sigemptyset(&caught);
  for (int signal_number : {SIGINT, SIGHUP, SIGTERM}) sigaddset(&caught, signal_number);
  sigprocmask(SIG_BLOCK, &caught, &saved);
  for (;;) {
    if (INT_flag.load() || LEAVE_flag.load()) break;
    // A transfer must see a Ctrl-C as it comes.
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    bool go_on = send_due();
    sigprocmask(SIG_BLOCK, &caught, nullptr);
    if (!go_on || INT_flag.load() || LEAVE_flag.load()) break;
    struct pollfd fds[2] = {{w.fd, POLLIN, 0}, {w.shell ? w.shell->key_fd : -1, POLLIN, 0}};
    int wait = next_due_ms(Clock::now());
    struct timespec limit {wait / 1000, (wait % 1000) * 1000000L};
    // Nothing pending: no time limit, so an idle watch costs nothing.
    if (ppoll(fds, 2, wait < 0 ? nullptr : &limit, &saved) < 0) continue;
    if (fds[0].revents & POLLIN) read_events();
    if ((fds[1].revents & POLLIN) && w.shell->key()) break;
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

// Whether `local` is the folder the server writes into: the marker test
// run there, so that a path spelt another way is found too.
bool server_writes_in(const std::string& local) {
  if (local.empty()) return same_folder_as_server();
  ComeBack here;
  return chdir(local.c_str()) == 0 && same_folder_as_server();
}

// Whether the server writes into the watched folder `top` (shown as the
// absolute `shown_top`) or, while subfolders are watched, into a folder
// below it: every file sent would come back as a change, without end.
// Names the folder in `*where`.
bool server_writes_into_watch(const std::string& top, const std::string& shown_top, std::string* where) {
  *where = shown_top;
  if (server_writes_in(top)) return true;
  if (!_send_subdir) return false;
  char there[PATH_BUF];
  write_word(M_PWD);
  receive_string_or_exit(there, sizeof there);
  std::string inside = shown_top.back() == '/' ? shown_top : shown_top + "/";
  std::string path = there;
  if (path.size() <= inside.size() || path.compare(0, inside.size(), inside) != 0) return false;
  *where = path;
  return server_writes_in(path);
}

}  // namespace

bool is_scratch_name(const char* name) {
  size_t n = std::strlen(name);
  if (n > 0 && name[n - 1] == '~') return true;
  if (name[0] == '.' && name[1] == '#') return true;
  // ".NAME.swp", and the names a second or third editor of one file takes.
  if (name[0] == '.' && n >= 5 && std::strncmp(name + n - 4, ".sw", 3) == 0 && name[n - 1] >= 'a' &&
      name[n - 1] <= 'z')
    return true;
  return is_temp_name(name);
}

int watch_put(const std::string& dir, const char* pattern, void (*first)(), const WatchHooks* shell) {
  w = Watch();
  w.shell = shell;
  w.pattern = pattern;
  char real[PATH_BUF];
  if (!dir.empty()) {
    // Written as shown: the disk is reached by the real names.
    if (resolve_path(dir.c_str(), real, sizeof real) != 0) return -1;
    w.top = real;
    if (w.top.back() != '/') w.top += '/';
  }
  char absolute[PATH_MAX];
  std::string shown_top = realpath(w.top.empty() ? "." : w.top.c_str(), absolute) ? absolute : w.top;
  std::string where;
  if (server_writes_into_watch(w.top, shown_top, &where)) {
    tell("Can't watch " + for_console(shown_top.c_str()) + ": the server writes into " +
         (where == shown_top ? std::string("this very folder") : for_console(where.c_str())));
    return -1;
  }
  w.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (w.fd < 0) {
    tell("Can't watch " + for_console(shown_top.c_str()) + ": " + std::strerror(errno));
    return -1;
  }
  add_folder("", false);
  if (w.folders.empty()) {
    close(w.fd);
    return -1;
  }
  if (first != nullptr) first();
  if (std::strcmp(pattern, "*") != 0) shown_top += (shown_top.back() == '/' ? "" : "/") + std::string(pattern);
  tell_user("Watching %s (Ctrl-C stops)\n", for_console(shown_top.c_str()).c_str());
  wait_and_send();
  close(w.fd);
  w.fd = -1;
  if (INT_flag.load() && !LEAVE_flag.load()) INT_flag.store(0);  // this Ctrl-C has done its work
  std::string failed = w.failed > 0 ? ", " + std::to_string(w.failed) + " failed" : "";
  tell_user("\nStopped watching: %ld files sent%s\n", w.sent, failed.c_str());
  return w.failed > 0 ? -1 : 0;
}

}  // namespace mirvo
