// fetch.cpp — GET with its check, and a move's deletions of what arrived.
#include "client/fetch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/console.h"
#include "client/check.h"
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

void check_listing(const std::string& template_, const std::string& prefix, const std::string& shown);

// The folder `name` the server lists in the folder of `template_`, here
// below `prefix`: made here when missing, then checked in turn.
void check_folder(const std::string& template_, const std::string& prefix, const std::string& name) {
  std::string path = prefix + name;
  std::string why = make_local_folder(path);
  if (!why.empty()) {
    if (!outcome_has_missed(path.c_str())) {
      if (!shell_up()) std::printf("Can't create %s on client: %s\n", for_console(path.c_str()).c_str(), why.c_str());
      outcome_missed(path.c_str(), why);
    }
    return;
  }
  outcome_arrived(path.c_str(), nullptr, true);
  std::string below = contents_template(folder_of(template_.c_str()) + name);
  if (below.size() >= PATH_BUF)
    cannot_check(path + "/", PATH_TOO_LONG);
  else
    check_listing(below, path + "/", path + "/");
}

// The folders of a listing (`entries`) below `prefix`, by their exact
// names: a listing line shows a name cut to 99 characters and without the
// blanks that end it, so what came below a name that shows the same tells
// which it is.
void check_folders(const std::string& template_, const std::string& prefix, const std::vector<RemoteEntry>& entries,
                   const std::vector<RecordedName>& recorded) {
  std::vector<std::string> shown;  // each once, in listing order
  for (const RemoteEntry& e : entries)
    if (e.directory && std::find(shown.begin(), shown.end(), e.name) == shown.end()) shown.push_back(e.name);
  for (const std::string& line : shown) {
    if (line.size() >= static_cast<size_t>(MAX_LISTED_NAME)) {
      cannot_check(prefix + line + "/", NAME_TOO_LONG);
      continue;
    }
    size_t lines = static_cast<size_t>(std::count_if(
        entries.begin(), entries.end(), [&](const RemoteEntry& e) { return e.directory && e.name == line; }));
    std::vector<std::string> names;
    for (const RecordedName& r : recorded)
      if (r.folder && listed_name(r.name) == line) names.push_back(r.name);
    if (names.size() < lines && std::find(names.begin(), names.end(), line) == names.end()) names.push_back(line);
    if (names.size() < lines) cannot_check(prefix + line + "/", NAME_ENDS_BLANK);
    for (const std::string& name : names) check_folder(template_, prefix, name);
  }
}

// Checks the entries `template_` lists on the server against what arrived;
// `prefix` is what the received paths have before a listed name, `shown`
// the folder a check that cannot be made names.
void check_listing(const std::string& template_, const std::string& prefix, const std::string& shown) {
  std::vector<RemoteEntry> entries;
  const char* trouble = server_listing(template_, &entries);
  if (trouble == LISTING_UNREAD) {
    cannot_check(shown, trouble);
    return;
  }
  const std::vector<RecordedName> recorded = recorded_below(prefix);
  std::vector<std::string> files, came;
  for (const RemoteEntry& e : entries)
    if (!e.directory) files.push_back(e.name);
  for (const RecordedName& r : recorded)
    if (!r.folder) came.push_back(r.name);
  for (const std::string& name : pair_listed(files, came).shown) note_missing(prefix + name, NOT_ARRIVED);
  if (_send_subdir) check_folders(template_, prefix, entries, recorded);  // else folders are not sent
  if (trouble != nullptr) cannot_check(shown, trouble);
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
  std::string top = folder_of(template_);
  check_listing(template_, "", top.empty() ? "./" : top);
  return outcome_result(result);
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
