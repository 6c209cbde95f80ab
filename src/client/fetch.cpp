// fetch.cpp — GET with its check, and a move's deletions of what arrived.
#include "client/fetch.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/console.h"
#include "config/global.h"
#include "files/listing.h"
#include "files/outcome.h"
#include "files/paths.h"
#include "files/remote.h"
#include "files/scan.h"
#include "files/tree.h"
#include "link/primitives.h"
#include "protocol/progress.h"
#include "protocol/strings.h"
#include "protocol/words.h"

namespace mirvo {

namespace {

constexpr const char* NOT_ARRIVED = "did not arrive; the server's console says why";
constexpr const char* NOT_SENT_AFTER_DECLINED = "not sent: the server stopped after a file you declined";
constexpr const char* NOT_LISTED = "its folder could not be listed; the server's console says why";

bool shell_up() { return shell_window_up(); }

// The directory part of `template_` to put before a path the server sent
// for it ("" for the current folder).
std::string folder_of(const char* template_) {
  char dir[PATH_BUF], name[PATH_BUF];
  if (basename(template_, dir, name) != 0 || std::strcmp(dir, "./") == 0) return "";
  return dir;
}

// Records `path` as not arrived for `reason`, and says so on the console.
void note_missing(const std::string& path, const char* reason) {
  if (!shell_up()) std::printf("Not received %s: %s\n", for_console(path.c_str()).c_str(), reason);
  outcome_missed(path.c_str(), reason);
}

// Whether an entry whose path starts with `start` was recorded at all.
bool recorded_under(const std::string& start) {
  for (const Arrived& a : outcome_arrivals())
    if (a.path.rfind(start, 0) == 0) return true;
  for (const Missed& m : outcome_misses())
    if (m.path.rfind(start, 0) == 0) return true;
  return false;
}

// Checks the entries `template_` lists on the server against what arrived;
// `prefix` is what the received paths have before a listed name. False when
// the server sent no listing.
bool check_listing(const std::string& template_, const std::string& prefix) {
  std::vector<RemoteEntry> entries;
  if (!remote_list(template_, &entries)) return false;
  std::string folder = folder_of(template_.c_str());
  for (const RemoteEntry& e : entries) {
    std::string path = prefix + e.name;
    if (e.name.size() >= static_cast<size_t>(MAX_LISTED_NAME)) {
      // The listing may have cut this name: only what came under a name
      // that starts so can be matched, and no folder is made by it.
      if (!e.directory && !recorded_under(path))
        note_missing(path, NOT_ARRIVED);
      continue;
    }
    if (e.directory) {
      if (!_send_subdir) continue;  // folders are not sent then
      std::string why = make_local_folder(path);
      if (!why.empty()) {
        if (!outcome_has_missed(path.c_str())) {
          if (!shell_up()) std::printf("Can't create %s on client: %s\n", for_console(path.c_str()).c_str(), why.c_str());
          outcome_missed(path.c_str(), why);
        }
        continue;
      }
      outcome_arrived(path.c_str(), nullptr, true);
      std::string below = contents_template(folder + e.name);
      if (below.size() >= PATH_BUF) {
        outcome_missed(path.c_str(), "path too long to check what arrived in it");
        continue;
      }
      if (!check_listing(below, path + "/")) note_missing(path, NOT_LISTED);
    } else if (!outcome_has_arrived(path.c_str()) && !outcome_has_missed(path.c_str()) &&
               !outcome_has_declined(path.c_str())) {
      // A server may end a folder at the file the user declined; that, not
      // a fault, is then why the rest is missing.
      bool declined = outcome_handled() > static_cast<int>(outcome_arrivals().size() + outcome_misses().size());
      note_missing(path, declined ? NOT_SENT_AFTER_DECLINED : NOT_ARRIVED);
    }
  }
  return true;
}

}  // namespace

std::string make_local_folder(const std::string& path) {
  char real[PATH_BUF];
  if (resolve_path(path.c_str(), real, sizeof real) != 0) return "path longer than 259 characters";
  std::string done;
  const std::string all = real;
  for (size_t start = 0; start <= all.size();) {
    size_t end = all.find('/', start);
    if (end == std::string::npos) end = all.size();
    done = all.substr(0, end);
    struct stat st;
    if (lstat(done.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return "a file or link of that name is in the way";
    } else if (mkdir(done.c_str(), 0777) != 0) {
      return std::string("the folder can not be made: ") + std::strerror(errno);
    }
    start = end + 1;
  }
  return "";
}

int fetch_files(const char* template_) {
  write_word(M_GET);
  send_string(template_);
  int offered = 0;
  int result = receive_files(&offered);
  if (outcome_stopped() || LEAVE_flag.load()) return result;
  if (offered == 0) {
    // The server tells a template that names nothing on its own console
    // only; the wire carries the same empty sequence as for a folder with
    // nothing to send, so its listing decides.
    std::vector<RemoteEntry> entries;
    remote_list(template_, &entries);
    if (entries.empty()) {
      if (!shell_up()) std::printf("No file matches '%s'\n", for_console(template_).c_str());
      return NO_MATCH;
    }
  }
  size_t missed_before = outcome_misses().size();
  check_listing(template_, "");
  if (outcome_misses().size() > missed_before || (result == 0 && !outcome_misses().empty())) return -1;
  return result;
}

int delete_moved_here(const char* template_) {
  std::string folder = folder_of(template_);
  int result = 0;
  const std::vector<Arrived> arrived = outcome_arrivals();
  for (const Arrived& a : arrived) {
    if (a.directory || a.real_path.empty()) continue;
    if (std::remove((folder + a.real_path).c_str()) != 0) {
      outcome_missed(a.path.c_str(), std::string("arrived, but can not be deleted here: ") + std::strerror(errno));
      result = -1;
    }
  }
  // Pre-order recorded: backwards, a folder comes after what is inside it.
  for (auto a = arrived.rbegin(); a != arrived.rend(); ++a)
    if (a->directory && !a->real_path.empty()) rmdir((folder + a->real_path).c_str());  // fails while not empty
  return result;
}

int delete_moved_there(const char* template_) {
  std::string folder = folder_of(template_);
  int result = 0;
  const std::vector<Arrived> arrived = outcome_arrivals();
  for (const Arrived& a : arrived) {
    if (a.directory) continue;
    std::string there = exact_template(folder + a.path);
    std::vector<RemoteEntry> named;
    // While case does not count, one name may stand for two entries there,
    // of which only one came: then neither goes.
    if (!_case_sensitive && (!remote_list(there, &named) || named.size() != 1)) {
      outcome_missed(a.path.c_str(), "arrived, but more than one entry there answers to its name; left there");
      result = -1;
      continue;
    }
    write_word(M_DEL);
    send_string(there.c_str());
    if (read_word() != 0) {
      outcome_missed(a.path.c_str(), "arrived, but the server could not delete it");
      result = -1;
    }
  }
  for (auto a = arrived.rbegin(); a != arrived.rend(); ++a) {
    if (!a->directory) continue;
    std::vector<RemoteEntry> inside;
    std::string there = folder + a->path;
    // Deleting a folder there takes all in it: only an empty one goes.
    if (!remote_list(contents_template(there), &inside) || !inside.empty()) continue;
    write_word(M_DEL);
    send_string(exact_template(there).c_str());
    read_word();
  }
  return result;
}

}  // namespace mirvo
