// sync.cpp — the interpreter's sync: compare by listings, send the
// difference with the ordinary file sequences.
#include "client/sync.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/console.h"
#include "client/fetch.h"
#include "client/watch.h"
#include "config/global.h"
#include "files/listing.h"
#include "files/match.h"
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

// One entry of either side as the comparison sees it: what a listing line
// shows of it, so that both sides are read alike.
struct Entry {
  std::string name;       // as shown (what goes on the wire)
  std::string real_path;  // this computer's path on disk; empty for the server's
  bool directory = false;
  std::string size;       // the 10-character size field
  std::string stamp;      // local time of the side that listed it, to the minute
  EntryDetails details{};  // this computer's only
};

// A folder's entries by the name they match under the case rule.
using Folder = std::map<std::string, Entry>;

// What is known of the other side's folder.
enum Known { LISTED, MISSING, UNKNOWN };

enum Verdict { SEND, UNCHANGED, KEEP, NOT_COMPARED };

struct Run {
  bool put = true;
  bool dry = false;
  bool watch = false;       // the put before a watch: scratch files stay here
  bool sizes_only = false;
  bool stopped = false;     // the user or the link ended the transfers
  bool incomplete = false;  // a listing could not show everything
  long total = 0, sent = 0, unchanged = 0, kept = 0, failed = 0, unknown = 0, folders = 0;
};
Run run;
time_t now_time;

std::string shown(const std::string& path) { return for_console(path.c_str()); }

// "1,040" for 1040.
std::string grouped(long n) {
  std::string s = std::to_string(n);
  for (int i = static_cast<int>(s.size()) - 3; i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1])); i -= 3)
    s.insert(static_cast<size_t>(i), ",");
  return s;
}

// Where the files go, and where they come from.
const char* target_side() { return run.put ? "on the server" : "here"; }
const char* source_side() { return run.put ? "here" : "on the server"; }

void not_compared(const std::string& path, const char* why) {
  std::printf("Not compared %s: %s\n", shown(path).c_str(), why);
  ++run.unknown;
}

const char* not_sent() { return run.put ? "Not sent" : "Not received"; }

void failed(const std::string& path, const char* why) {
  std::printf("%s %s: %s\n", not_sent(), shown(path).c_str(), why);
  ++run.failed;
}

// Reads this computer's folder `dir` ("" for the current one), the entries
// matching `pattern` (all when null). False when it cannot be opened.
bool local_folder(const std::string& dir, const char* pattern, Folder* out) {
  auto scan = std::make_unique<DirScan>();
  if (!scan_open(scan.get(), dir.c_str())) return false;
  auto entry = std::make_unique<ScanEntry>();
  while (scan_next(scan.get(), entry.get())) {
    if (pattern != nullptr && !match(pattern, entry->name)) continue;
    if (run.watch && is_scratch_name(entry->real_name)) continue;
    Entry e;
    entry_details(entry->path, &e.details);
    char line[LISTING_LINE];
    format_listing_line(line, entry->name, e.details, now_time);
    e.name = entry->name;
    e.real_path = entry->path;
    e.directory = e.details.kind == ENTRY_DIR;
    e.size.assign(line + SIZE_OFFSET, SIZE_FIELD);
    e.stamp.assign(line + DATE_OFFSET, STAMP);
    // Two names that are one while case does not count: the first stands,
    // as a put would send only the first.
    out->emplace(case_key(e.name), e);
  }
  scan_close(scan.get());
  return true;
}

// Asks the server for the listing of `template_`. False when none came. A
// listing that may be cut says so and marks the run incomplete.
bool remote_folder(const std::string& template_, Folder* out, bool* cut) {
  std::vector<RemoteEntry> entries;
  int lines = 0;
  *cut = false;
  if (!remote_list(template_, &entries, &lines)) return false;
  ListingCut why = listing_cut(lines, true);
  if (why != LISTING_WHOLE) {
    *cut = true;
    run.incomplete = true;
    std::printf("The server's listing of %s: %s\n", shown(template_).c_str(),
                listing_cut_note(why).c_str());
  }
  for (const RemoteEntry& r : entries) {
    Entry e;
    e.name = r.name;
    e.directory = r.directory;
    e.size = r.size;
    e.stamp = r.stamp;
    out->emplace(case_key(e.name), e);
  }
  return true;
}

// Compares a file of the sending side with its namesake on the other.
Verdict compare(const Entry& source, const Entry& target, const char** why) {
  if (source.size.find('?') != std::string::npos || target.size.find('?') != std::string::npos) {
    *why = "its size can not be read";
    return NOT_COMPARED;
  }
  if (!run.sizes_only) {
    int order = source.stamp.compare(target.stamp);
    if (order > 0) {
      *why = "newer";
      return SEND;
    }
    if (order < 0) return KEEP;
  }
  if (source.size != target.size) {
    *why = "of another size";
    return SEND;
  }
  return UNCHANGED;
}

// Decides one file of the sending side, `path` on the wire, whose namesake
// on the other side is `target` (null when there is none) and that side's
// folder `known`. True when it is to cross.
bool decide(const std::string& path, const Entry& source, const Entry* target, Known known, bool cut) {
  ++run.total;
  if (source.name.size() >= static_cast<size_t>(MAX_LISTED_NAME) ||
      (target != nullptr && target->name.size() >= static_cast<size_t>(MAX_LISTED_NAME))) {
    not_compared(path, "a listing shows at most 99 characters of a name");
    run.incomplete = true;
    return false;
  }
  if (known == UNKNOWN || (target == nullptr && cut)) {
    not_compared(path, "the listing there may not show it");
    return false;
  }
  const char* why = "missing";
  Verdict verdict = SEND;
  if (target != nullptr && target->directory) {
    failed(path, run.put ? "a folder of that name is on the server" : "a folder of that name is here");
    return false;
  }
  if (target != nullptr) verdict = compare(source, *target, &why);
  switch (verdict) {
    case UNCHANGED:
      ++run.unchanged;
      return false;
    case KEEP:
      std::printf("Kept %s: newer %s\n", shown(path).c_str(), target_side());
      ++run.kept;
      return false;
    case NOT_COMPARED:
      not_compared(path, why);
      run.incomplete = true;
      return false;
    case SEND:
      break;
  }
  if (run.dry) {
    std::string reason = why;
    if (target == nullptr) reason += std::string(" ") + target_side();
    if (reason == "newer") reason += std::string(" ") + source_side();
    std::printf("Would %s %s: %s\n", run.put ? "send" : "receive", shown(path).c_str(), reason.c_str());
    ++run.sent;
    return false;
  }
  return true;
}

// Counts a result of send_1_file or of one GET.
void count_sent(const std::string& path, int result) {
  if (result == 0) {
    ++run.sent;
    return;
  }
  ++run.failed;
  if (result == 1 || sequence_broke_off()) run.stopped = true;
  if (result > 0) std::printf("%s %s\n", not_sent(), shown(path).c_str());
}

// A folder of the sending side whose namesake on the other side is
// `target`: false, said, when a file of that name is in the way.
bool folder_fits(const std::string& path, const Entry* target) {
  if (target == nullptr || target->directory) return true;
  std::printf("%s %s: a file of that name is %s\n", not_sent(), shown(path).c_str(), target_side());
  ++run.failed;
  return false;
}

// put of the folder `rel` ("" at the top, else ending "/"), read here from
// `dir` ("" for the current folder, else its real path ending "/"); at the
// top only the names matching `pattern` count. `known` tells what the
// server has of it.
void put_folder(const std::string& rel, const std::string& dir, const char* pattern, Known known) {
  Folder here, there;
  if (!local_folder(dir, pattern, &here)) {
    failed(rel, "the folder can not be read here");
    return;
  }
  bool cut = false;
  if (known == LISTED && !remote_folder(rel.empty() ? pattern : contents_template(rel.substr(0, rel.size() - 1)),
                                        &there, &cut)) {
    std::printf("The server sent no listing of %s\n", shown(rel.empty() ? "its folder" : rel).c_str());
    run.incomplete = true;
    known = UNKNOWN;
  }
  bool sending = false;
  for (const auto& [key, e] : here) {
    if (run.stopped) break;
    if (e.directory) continue;
    auto other = there.find(key);
    std::string path = rel + e.name;
    if (!decide(path, e, other == there.end() ? nullptr : &other->second, known, cut)) continue;
    sending = true;
    count_sent(path, send_1_file("*", path.c_str(), e.real_path.c_str(), e.details));
  }
  if (sending) write_word(M_ENDPUT);
  if (!_send_subdir) return;
  for (const auto& [key, e] : here) {
    if (run.stopped) return;
    if (!e.directory) continue;
    auto other = there.find(key);
    const Entry* target = other == there.end() ? nullptr : &other->second;
    std::string path = rel + e.name;
    if (!folder_fits(path, target)) continue;
    Known below = known == LISTED && target == nullptr ? (cut ? UNKNOWN : MISSING) : known;
    if (below == MISSING) {
      if (run.dry) {
        std::printf("Would make folder %s on the server\n", shown(path).c_str());
      } else if (send_1_file("*", path.c_str(), e.real_path.c_str(), e.details) != 0) {
        ++run.failed;  // said by the making
        continue;
      }
      ++run.folders;
    }
    put_folder(path + "/", e.real_path + "/", nullptr, below);
  }
}

// GET of one file `remote` (the server's path) into the current folder,
// where it arrives as `name`.
int get_one(const std::string& remote, const std::string& name) {
  write_word(M_GET);
  send_string(exact_template(remote).c_str());
  int offered = 0;
  int result = receive_files(&offered);
  if (result == 0 && (offered == 0 || !outcome_has_arrived(name.c_str()))) {
    std::printf("Not received %s: the server sent nothing; its console says why\n", shown(remote).c_str());
    return -1;
  }
  return result;
}

// GETs the files `wanted` of the server's folder `from` into this side's
// folder `rel` ("" for the current one), each counted as sync counts it.
void get_files(const std::vector<const Entry*>& wanted, const std::string& from, const std::string& rel) {
  // The server sends a file as its bare name: it lands in the folder the
  // client is in.
  ComeBack here;
  char real[PATH_BUF];
  bool inside = rel.empty() || (resolve_path(rel.c_str(), real, sizeof real) == 0 && chdir(real) == 0);
  for (const Entry* e : wanted) {
    if (run.stopped) break;
    if (!inside) {
      failed(rel + e->name, "its folder can not be entered here");
      continue;
    }
    count_sent(rel + e->name, get_one(from + e->name, e->name));
    if (outcome_stopped() || LEAVE_flag.load()) run.stopped = true;
  }
}

// GET of the folder the server lists for `template_`, whose entries come
// here into `rel` ("" for the current folder, else ending "/"); `from` is
// the server's path before a listed name. `here_known` tells whether this
// side's folder is there to compare with.
void get_folder(const std::string& template_, const std::string& from, const std::string& rel, bool here_known) {
  Folder there, here;
  bool cut = false;
  if (!remote_folder(template_, &there, &cut)) {
    std::printf("The server sent no listing of %s: nothing of it compared\n", shown(template_).c_str());
    run.incomplete = true;
    return;
  }
  if (here_known && !local_folder(rel, nullptr, &here)) {
    failed(rel, "the folder can not be read here");
    return;
  }
  std::vector<const Entry*> wanted;
  for (const auto& [key, e] : there) {
    if (e.directory) continue;
    auto other = here.find(key);
    if (decide(rel + e.name, e, other == here.end() ? nullptr : &other->second, LISTED, false))
      wanted.push_back(&e);
  }
  if (!wanted.empty()) get_files(wanted, from, rel);
  if (!_send_subdir) return;
  for (const auto& [key, e] : there) {
    if (run.stopped) return;
    if (!e.directory) continue;
    std::string path = rel + e.name;
    if (e.name.size() >= static_cast<size_t>(MAX_LISTED_NAME)) {
      std::printf("Not compared %s: a listing shows at most 99 characters of a name\n", shown(path).c_str());
      run.incomplete = true;
      continue;
    }
    auto other = here.find(key);
    const Entry* target = other == here.end() ? nullptr : &other->second;
    if (!folder_fits(path, target)) continue;
    if (target == nullptr) {
      if (run.dry) {
        std::printf("Would make folder %s here\n", shown(path).c_str());
      } else {
        std::string why = make_local_folder(path);
        if (!why.empty()) {
          std::printf("Can't create %s on client: %s\n", shown(path).c_str(), why.c_str());
          ++run.failed;
          continue;
        }
      }
      ++run.folders;
    }
    get_folder(contents_template(from + e.name), from + e.name + "/", path + "/", target != nullptr);
  }
}

void summary() {
  std::string line = grouped(run.sent) + " of " + grouped(run.total) + " files " +
                     (run.dry ? "would be sent" : "sent") + ", " + grouped(run.unchanged) + " unchanged";
  if (run.kept > 0) line += ", " + grouped(run.kept) + " kept (newer " + target_side() + ")";
  if (run.failed > 0) line += ", " + grouped(run.failed) + " failed";
  if (run.unknown > 0) line += ", " + grouped(run.unknown) + " not compared";
  if (run.folders > 0) line += ", " + grouped(run.folders) + (run.dry ? " folders to make" : " folders made");
  std::printf("%s\n", line.c_str());
  if (run.incomplete)
    std::printf("The comparison is incomplete: what a listing could not show was neither sent nor counted "
                "unchanged\n");
}

// The next word of `text` (spaces skipped), moving `text` past it.
std::string next_word(const char*& text) {
  while (*text == ' ') ++text;
  const char* start = text;
  while (*text != '\0' && *text != ' ') ++text;
  return std::string(start, static_cast<size_t>(text - start));
}

// The put of the whole template, then its summary.
std::string put_local, put_pattern;
void put_pass() {
  begin_send_sequence();
  put_folder("", put_local, put_pattern.c_str(), LISTED);
  summary();
}

}  // namespace

int sync_files(const char* arg) {
  run = Run();
  const char* rest = arg != nullptr ? arg : "";
  std::string word = next_word(rest);
  if (word == "-n" || word == "-w") {
    (word == "-n" ? run.dry : run.watch) = true;
    word = next_word(rest);
  }
  bool put = strcasecmp(word.c_str(), "put") == 0;
  if ((!put && strcasecmp(word.c_str(), "GET") != 0) || (run.watch && !put)) {
    std::printf("ERROR: sync [-n] put|GET [template], or sync -w put [template]\n");
    return -1;
  }
  run.put = put;
  while (*rest == ' ') ++rest;
  std::string template_ = *rest != '\0' ? rest : "*";
  char dir[PATH_BUF], pattern[PATH_BUF];
  if (basename(template_.c_str(), dir, pattern) != 0) {
    std::printf("ERROR: template longer than %d characters\n", PATH_BUF - 1);
    return -1;
  }
  run.sizes_only = !_keep_timestamp;
  if (run.sizes_only)
    std::printf("KeepTimeStamp is off: comparing sizes only (a copied file takes the time it arrives)\n");
  now_time = std::time(nullptr);
  outcome_reset();
  // The comparison has chosen what replaces what: no question per file.
  OverwriteChosen chosen;
  int watched = 0;
  if (run.put) {
    put_local = std::strcmp(dir, "./") == 0 ? "" : dir;
    put_pattern = pattern;
    if (run.watch)
      watched = watch_put(put_local, pattern, put_pass);
    else
      put_pass();
  } else {
    std::string from = std::strcmp(dir, "./") == 0 ? "" : dir;
    get_folder(template_, from, "", true);
    summary();
  }
  return run.failed > 0 || run.incomplete || watched != 0 ? -1 : 0;
}

}  // namespace mirvo
