// outcome.cpp — the record of the client's last copy, move or delete.
#include "files/outcome.h"

#include <algorithm>

#include "link/primitives.h"

namespace mirvo {

namespace {

std::vector<Arrived> arrivals;
std::vector<Missed> misses;
std::vector<std::string> declined;
bool stopped_by_user = false;

}  // namespace

void outcome_reset() {
  arrivals.clear();
  misses.clear();
  declined.clear();
  // Left set, the flag would make the next operation look stopped from its start.
  stopped_by_user = false;
}

void outcome_arrived(const char* path, const char* real_path, bool directory) {
  // A null real_path becomes empty text, since a std::string cannot be built from null.
  if (client) arrivals.push_back({path, real_path ? real_path : "", directory});
}

void outcome_withdraw(const char* path) {
  arrivals.erase(std::remove_if(arrivals.begin(), arrivals.end(), [&](const Arrived& a) { return a.path == path; }),
                 arrivals.end());
}

void outcome_missed(const char* path, const std::string& reason) {
  if (client) misses.push_back({path, reason});
}

void outcome_declined(const char* path, bool stopped) {
  if (!client) return;
  declined.emplace_back(path);
  if (stopped) stopped_by_user = true;
}

// Sets the flag without recording a path, so outcome_handled does not change.
void outcome_stop() { stopped_by_user = true; }

bool outcome_stopped() { return stopped_by_user; }

bool outcome_has_arrived(const char* path) {
  // Compares byte for byte whatever the case setting, so callers must pass the path exactly as it
  // was recorded.
  return std::any_of(arrivals.begin(), arrivals.end(), [&](const Arrived& a) { return a.path == path; });
}

bool outcome_has_missed(const char* path) {
  return std::any_of(misses.begin(), misses.end(), [&](const Missed& m) { return m.path == path; });
}

bool outcome_has_declined(const char* path) { return std::find(declined.begin(), declined.end(), path) != declined.end(); }

const std::vector<Arrived>& outcome_arrivals() { return arrivals; }
const std::vector<Missed>& outcome_misses() { return misses; }
const std::vector<std::string>& outcome_declines() { return declined; }

// Counts records, so a path recorded twice counts twice.
int outcome_handled() { return static_cast<int>(arrivals.size() + misses.size() + declined.size()); }

int outcome_result(int result) { return result >= 0 && !misses.empty() ? -1 : result; }

}  // namespace mirvo
