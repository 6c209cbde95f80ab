// name_check.cpp — the names that crossed, against the receiving side's
// listing.
#include "client/name_check.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "base/console.h"
#include "config/global.h"
#include "files/listing.h"
#include "files/listing_line.h"
#include "files/match.h"
#include "files/outcome.h"
#include "files/paths.h"
#include "files/tree.h"
#include "link/front_end.h"
#include "link/primitives.h"

namespace mirvo {

const char* const NAME_NOT_INTACT = "its name did not arrive intact";

namespace {

constexpr const char* STRAY = "a name the server does not list: a name did not arrive intact";
constexpr const char* NOT_LISTED = "its folder on the server could not be listed to check its name";

// Whether a listing line can show `name` exactly.
bool listable(const std::string& name) { return listed_name(name) == name; }

// Records that `path` did not get there under its name, and says so.
void not_intact(const std::string& path, const char* reason, const char* told) {
  tell_user("%s %s: %s\n", told, for_console(path.c_str()).c_str(), reason);
  outcome_withdraw(path.c_str());
  outcome_missed(path.c_str(), reason);
}

// Whether one of `entries` is a file of the size field `size` (any size
// when empty), named `name` unless `name` is empty (any name: the listing
// was of exactly one name).
bool lists_file(const std::vector<RemoteEntry>& entries, const std::string& name, const std::string& size) {
  for (const RemoteEntry& e : entries)
    if (!e.directory && (size.empty() || e.size == size) && (name.empty() || same_name(e.name, name))) return true;
  return false;
}

// The files sent into one folder of the server.
struct Sent {
  std::string path;   // as sent
  std::string local;  // this side's path, for its size
};

// Checks the files `sent` into the server's folder `folder` ("" for its
// current one). False when one is not there.
bool check_folder(const std::string& folder, const std::vector<Sent>& sent) {
  std::vector<RemoteEntry> entries;
  int lines = 0;
  bool listed = remote_list(folder.empty() ? "*" : contents_template(folder), &entries, &lines);
  bool cut = listing_cut(lines, true) != LISTING_WHOLE;
  bool all = true;
  for (const Sent& s : sent) {
    std::string name = s.path.substr(s.path.rfind('/') + 1);
    // The size tells the file sent from an older one of that name there.
    struct stat st;
    char field[SIZE_FIELD + 1] = "";
    if (stat(s.local.c_str(), &st) == 0) format_size_field(st.st_size, field);
    field[SIZE_FIELD] = '\0';
    const std::string size = field;
    bool found = false;
    if (!listed) {
      not_intact(s.path, NOT_LISTED, "Not checked");
      all = false;
      continue;
    }
    if (listable(name)) found = lists_file(entries, name, size);
    if (!found && (cut || !listable(name))) {
      // Beyond what the folder's listing shows: that name alone.
      std::vector<RemoteEntry> exact;
      found = remote_list(exact_template(s.path), &exact) && lists_file(exact, "", size);
    }
    if (!found) {
      not_intact(s.path, NAME_NOT_INTACT, "Not received");
      all = false;
    }
  }
  return all;
}

// The folder part of a template, to put before the paths a send reports.
std::string local_folder(const char* template_) {
  char dir[PATH_BUF], name[PATH_BUF];
  if (basename(template_, dir, name) != 0 || std::strcmp(dir, "./") == 0) return "";
  return dir;
}

// With CRC on, the check of what a send from the folder `here` (its path
// as it prefixes real paths, "" for the current one) reported as arrived;
// `result` is the send's.
int checked_send(int result, const std::string& here) {
  if (!_checksum || LEAVE_flag.load() || result == NO_MATCH) return result;
  std::map<std::string, std::vector<Sent>> folders;
  for (const Arrived& a : outcome_arrivals()) {
    if (a.directory || a.real_path.empty()) continue;
    size_t slash = a.path.rfind('/');
    folders[slash == std::string::npos ? "" : a.path.substr(0, slash)].push_back({a.path, here + a.real_path});
  }
  bool all = true;
  for (const auto& [folder, sent] : folders) all = check_folder(folder, sent) && all;
  return all || result < 0 ? result : -1;
}

}  // namespace

int put_files(const char* template_) { return checked_send(do_send_files(template_), local_folder(template_)); }

int put_as(const char* name, const char* as) { return checked_send(do_send_as(name, as), ""); }

void check_received_names(const std::string& prefix, const std::vector<RemoteEntry>& listed) {
  if (!_checksum || listing_cut(static_cast<int>(listed.size()), true) != LISTING_WHOLE) return;
  // The name of the entry right below `prefix` that `path` is or lies in.
  auto below = [&](const std::string& path) { return path.substr(prefix.size(), path.find('/', prefix.size()) - prefix.size()); };
  auto is_listed = [&](const std::string& name) {
    for (const RemoteEntry& e : listed)
      if (same_name(e.name, listed_name(name))) return true;
    return false;
  };
  const std::vector<Arrived> arrived = outcome_arrivals();
  std::vector<std::string> names;  // of what arrived right below `prefix`
  for (const Arrived& a : arrived) {
    if (a.path.size() <= prefix.size() || a.path.compare(0, prefix.size(), prefix) != 0) continue;
    std::string name = below(a.path);
    if (is_listed(name))
      names.push_back(listed_name(name));
    else
      not_intact(a.path, STRAY, "Received");
  }
  bool broken = false;
  for (const Missed& m : outcome_misses()) broken = broken || m.reason == STRAY;
  if (!broken) return;
  for (const RemoteEntry& e : listed) {
    std::string path = prefix + e.name;
    bool came = false;
    for (const std::string& n : names) came = came || same_name(n, e.name);
    if (!e.directory && !came && !outcome_has_missed(path.c_str()) && !outcome_has_declined(path.c_str()))
      not_intact(path, NAME_NOT_INTACT, "Not received");
  }
}

}  // namespace mirvo
