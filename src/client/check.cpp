// check.cpp — the pieces of a check of what crossed.
#include "client/check.h"

#include <cstdio>

#include "base/console.h"
#include "files/listing.h"
#include "files/outcome.h"
#include "link/front_end.h"

namespace mirvo {

// Supplies the two sides of a check, the server's listing and the names the outcome lists hold,
// and a way to report a check that fails. That report itself adds a miss to the outcome, so a
// later recorded_below can return the folder it named.
void cannot_check(const std::string& folder, const char* reason) {
  tell_user("Could not check what arrived in %s: %s\n", for_console(folder.c_str()).c_str(), reason);
  outcome_missed(folder.c_str(), std::string("what arrived in it could not be checked: ") + reason);
}

const char* server_listing(const std::string& template_, std::vector<RemoteEntry>* entries) {
  int lines = 0;
  if (!remote_list(template_, entries, &lines)) return LISTING_UNREAD;
  return listing_cut(lines, true) == LISTING_WHOLE ? nullptr : LISTING_CUT;
}

std::vector<RecordedName> recorded_below(const std::string& prefix) {
  std::vector<RecordedName> names;
  auto add = [&](const std::string& path, bool directory) {
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return;
    size_t slash = path.find('/', prefix.size());
    // With prefix "a/", the path "a/b/c" gives the name "b", and the slash after it marks it a
    // folder.
    std::string name = path.substr(prefix.size(), slash == std::string::npos ? std::string::npos : slash - prefix.size());
    bool folder = directory || slash != std::string::npos;
    for (RecordedName& n : names) {
      if (n.name == name) {
        // The mark is only ever raised, so the order of the records does not change it.
        n.folder = n.folder || folder;
        return;
      }
    }
    names.push_back({name, folder});
  };
  for (const Arrived& a : outcome_arrivals()) add(a.path, a.directory);
  for (const Missed& m : outcome_misses()) add(m.path, false);
  for (const std::string& d : outcome_declines()) add(d, false);
  return names;
}

}  // namespace mirvo
