// outcome.h — what the client's last copy, move or delete did entry by
// entry: the entries that now exist on the other side (a move deletes only
// those at its source) and the ones that did not get there, each with its
// reason, for MirvoShell's box and the interpreter's lines. Only the client
// keeps this record; a server's long session would only pile it up.
#pragma once

#include <string>
#include <vector>

namespace mirvo {

// An entry that did not get to the other side, and why.
struct Missed {
  std::string path;    // as shown (what goes on the wire)
  std::string reason;  // a short phrase, such as "a FIFO: only files cross"
};

// An entry that is now on the other side.
struct Arrived {
  std::string path;       // as shown
  std::string real_path;  // on this side's disk; empty for what came in
  bool directory;
};

// Forgets everything recorded; called as a copy, move or delete begins.
void outcome_reset();

// Records that `path` is now on the other side (`real_path` being where it
// is on this side's disk, when it went from here).
void outcome_arrived(const char* path, const char* real_path, bool directory);

// Takes `path` off the arrivals: it is not on the other side after all
// (its name did not get there intact), so a move keeps it.
void outcome_withdraw(const char* path);

// Records that `path` did not get there, for `reason`.
void outcome_missed(const char* path, const std::string& reason);

// Records that the user declined `path` (skip, or quit when `stopped`): no
// failure, but it did not cross either.
void outcome_declined(const char* path, bool stopped);

// Records that the user stopped the work (MirvoShell's Stop?): what came
// after was never tried.
void outcome_stop();

// Whether the user quit the transfer: what came after was never tried.
bool outcome_stopped();

// Whether `path` was recorded as arrived, missed, or declined.
bool outcome_has_arrived(const char* path);
bool outcome_has_missed(const char* path);
bool outcome_has_declined(const char* path);

const std::vector<Arrived>& outcome_arrivals();
const std::vector<Missed>& outcome_misses();
const std::vector<std::string>& outcome_declines();

// The number of entries handled: arrived, missed and declined.
int outcome_handled();

// The result of a whole copy whose first nonzero per-entry result was
// `result` (0 when none): -1 when a failure is recorded, even beside the
// user's Skip or Quit that came first; else `result`.
int outcome_result(int result);

}  // namespace mirvo
