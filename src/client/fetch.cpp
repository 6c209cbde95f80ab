// fetch.cpp — GET with its check, and a move's deletions of what arrived.
#include "client/fetch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/console.h"
#include "client/check.h"
#include "client/name_check.h"
#include "config/global.h"
#include "files/delete_guard.h"
#include "files/listing.h"
#include "files/outcome.h"
#include "files/paths.h"
#include "files/remote.h"
#include "files/scan.h"
#include "files/tree.h"
#include "link/front_end.h"
#include "link/primitives.h"
#include "protocol/strings.h"
#include "protocol/words.h"

namespace mirvo {

namespace {

constexpr const char* NOT_ARRIVED = "did not arrive; the server's console says why";
constexpr const char* NOT_SENT_AFTER_DECLINED = "not sent: the server stopped after a file you declined";

// The directory part of `template_` to put before a path the server sent
// for it ("" for the current folder).
std::string folder_of(const char* template_) {
  char dir[PATH_BUF], name[PATH_BUF];
  if (basename(template_, dir, name) != 0 || std::strcmp(dir, "./") == 0) return "";
  return dir;
}

// Records `path` as not arrived for `reason`, and says so on the console.
void note_missing(const std::string& path, const char* reason) {
  tell_user("Not received %s: %s\n", for_console(path.c_str()).c_str(), reason);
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
      tell_user("Can't create %s on client: %s\n", for_console(path.c_str()).c_str(), why.c_str());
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
  check_received_names(prefix, entries);
  const std::vector<RecordedName> recorded = recorded_below(prefix);
  std::vector<std::string> files, came;
  for (const RemoteEntry& e : entries)
    if (!e.directory) files.push_back(e.name);
  for (const RecordedName& r : recorded)
    if (!r.folder) came.push_back(r.name);
  // A server may end a folder at the file the user declined; that, not a
  // fault, is then why the rest is missing.
  const bool declined = outcome_handled() > static_cast<int>(outcome_arrivals().size() + outcome_misses().size());
  for (const std::string& name : pair_listed(files, came).shown)
    note_missing(prefix + name, declined ? NOT_SENT_AFTER_DECLINED : NOT_ARRIVED);
  if (_send_subdir) check_folders(template_, prefix, entries, recorded);  // else folders are not sent
  if (trouble != nullptr) cannot_check(shown, trouble);
}

// The paths recorded as arrived.
std::unordered_set<std::string> arrived_paths(const std::vector<Arrived>& arrived) {
  std::unordered_set<std::string> paths;
  for (const Arrived& a : arrived) paths.insert(a.path);
  return paths;
}

// Records that the link `path` stays, as not all it leads to arrived; -1.
int link_stays(const std::string& path) {
  outcome_missed(path.c_str(), "a link; not all it leads to arrived, so it stays");
  return -1;
}

bool is_link_here(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Whether `path` lies at the other end of a link below `folder`.
bool through_link_here(const std::string& folder, const std::string& path) {
  return !link_on_the_way(path, folder.size()).empty();
}

// Whether `path` lies below one of `links`.
bool below_any(const std::vector<std::string>& links, const std::string& path) {
  for (const std::string& link : links)
    if (path.size() > link.size() && path.compare(0, link.size(), link) == 0 && path[link.size()] == '/') return true;
  return false;
}

// Whether every entry below the folder `real` here (shown as `shown`)
// arrived, whole folders included.
bool all_arrived_here(const std::unordered_set<std::string>& came, const std::string& shown, const std::string& real) {
  auto scan = std::make_unique<DirScan>();
  if (!scan_open(scan.get(), real.c_str())) return false;
  auto entry = std::make_unique<ScanEntry>();
  bool all = true;
  while (all && scan_next(scan.get(), entry.get())) {
    std::string child = shown + "/" + entry->name;
    EntryDetails details;
    entry_details(entry->path, &details);
    all = child.size() < PATH_BUF && came.count(child) != 0 &&
          (details.kind != ENTRY_DIR || all_arrived_here(came, child, entry->path));
  }
  scan_close(scan.get());
  return all;
}

// Whether every entry the server lists below its folder `there` (shown as
// `shown`) arrived, whole folders included; a listing that may be cut, or a
// name it may have cut, counts as not.
bool all_arrived_there(const std::unordered_set<std::string>& came, const std::string& shown,
                       const std::string& there) {
  std::vector<RemoteEntry> inside;
  int lines = 0;
  if (!remote_list(contents_template(there), &inside, &lines) || listing_cut(lines, true) != LISTING_WHOLE ||
      static_cast<int>(inside.size()) != lines)
    return false;
  for (const RemoteEntry& e : inside) {
    std::string child = shown + "/" + e.name;
    if (e.name.size() >= static_cast<size_t>(MAX_LISTED_NAME) || child.size() >= PATH_BUF || came.count(child) == 0)
      return false;
    if (e.directory && !all_arrived_there(came, child, there + "/" + e.name)) return false;
  }
  return true;
}

// A server path as a place: "\\" read as "/", no "/" doubled or at the end,
// letters in one case.
std::string place_of(const std::string& path) {
  std::string out;
  for (char c : path) {
    char d = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (d == '/' && !out.empty() && out.back() == '/') continue;
    out += d;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// Whether the server's folder `path` (relative to its current folder
// `start`) is a link: entered, the server names its place elsewhere than
// `start` "/" `path`. 1 a link, 0 not (or not entered), -1 when the server
// could not be brought back to `start`.
int server_link(const char* start, const std::string& path) {
  char place[PATH_BUF];
  write_word(M_CD);
  send_string(path.c_str());
  bool entered = read_word() == M_OK;
  receive_string_or_exit(place, sizeof place);
  if (!entered) return 0;
  bool link = place_of(place) != place_of(std::string(start) + "/" + path);
  char back[PATH_BUF];
  write_word(M_CD);
  send_string(start);
  bool returned = read_word() == M_OK;
  receive_string_or_exit(back, sizeof back);
  if (!returned || place_of(back) != place_of(start)) return -1;
  return link ? 1 : 0;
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
      tell_user("No file matches '%s'\n", for_console(template_).c_str());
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
  std::unordered_set<std::string> came = arrived_paths(arrived);
  // A link goes itself, and only when all it leads to arrived; decided
  // before anything goes, as what it leads to may lie in the tree too.
  std::unordered_set<std::string> links_going;
  for (const Arrived& a : arrived) {
    std::string here = folder + a.real_path;
    if (!a.directory || a.real_path.empty() || !is_link_here(here) || through_link_here(folder, here)) continue;
    if (all_arrived_here(came, a.path, here))
      links_going.insert(here);
    else
      result = link_stays(a.path);
  }
  for (const Arrived& a : arrived) {
    if (a.directory || a.real_path.empty()) continue;
    std::string here = folder + a.real_path;
    if (through_link_here(folder, here)) continue;  // it lies at a link's other end
    if (std::remove(here.c_str()) != 0) {
      outcome_missed(a.path.c_str(), std::string("arrived, but can not be deleted here: ") + std::strerror(errno));
      result = -1;
    }
  }
  // Pre-order recorded: backwards, a folder comes after what is inside it.
  for (auto a = arrived.rbegin(); a != arrived.rend(); ++a) {
    if (!a->directory || a->real_path.empty()) continue;
    std::string here = folder + a->real_path;
    if (through_link_here(folder, here)) continue;
    if (links_going.count(here) != 0) {
      if (unlink(here.c_str()) != 0) result = link_stays(a->path);
    } else {
      rmdir(here.c_str());  // fails while not empty, and on a link
    }
  }
  return result;
}

int delete_moved_there(const char* template_) {
  std::string folder = folder_of(template_);
  int result = 0;
  const std::vector<Arrived> arrived = outcome_arrivals();
  std::unordered_set<std::string> came = arrived_paths(arrived);
  // The server's links among the folders that came, parents first (a GET
  // records folders in pre-order); nothing below one is deleted there.
  std::vector<std::string> links;
  char start[PATH_BUF];
  write_word(M_PWD);
  receive_string_or_exit(start, sizeof start);
  for (const Arrived& a : arrived) {
    if (!a.directory || start[0] == '\0' || below_any(links, a.path)) continue;
    int link = server_link(start, folder + a.path);
    if (link < 0) {
      // Relative names would now reach the wrong folder there.
      outcome_missed(a.path.c_str(), "arrived, but the server's folder could not be found again; nothing deleted");
      return -1;
    }
    if (link > 0) links.push_back(a.path);
  }
  for (const Arrived& a : arrived) {
    if (a.directory || below_any(links, a.path)) continue;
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
    if (!a->directory || below_any(links, a->path)) continue;
    std::string there = folder + a->path;
    if (std::find(links.begin(), links.end(), a->path) != links.end()) {
      // The link goes itself, once all it leads to is here.
      if (!all_arrived_there(came, a->path, there)) {
        result = link_stays(a->path);
        continue;
      }
      write_word(M_DEL);
      send_string(exact_template(there).c_str());
      if (read_word() != 0) result = link_stays(a->path);
      continue;
    }
    std::vector<RemoteEntry> inside;
    // Deleting a folder there takes all in it: only an empty one goes.
    if (!remote_list(contents_template(there), &inside) || !inside.empty()) continue;
    write_word(M_DEL);
    send_string(exact_template(there).c_str());
    read_word();
  }
  return result;
}

}  // namespace mirvo
