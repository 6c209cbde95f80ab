// progress_box.h — what MirvoShell shows while it copies, moves or deletes,
// and how the user stops it: the progress box with the file's name, its
// bytes, percent, rate and time left and, for more than one file, the
// file's number and the overall bytes; Escape or Ctrl-C ask "Stop?".
#pragma once

#include <cstdint>
#include <string>

#include "shell/panels.h"

namespace mirvo {

// What one entry of a copy or move holds, as far as it is known before it
// runs: its files and their bytes (a file: itself; a folder of this
// computer: what a scan finds, when ProcessSubDir is on). A server folder
// is not known (`known` false): its files are counted as they come.
struct EntryPlan {
  int64_t files = 0;
  uint64_t bytes = 0;
  bool known = true;
};
EntryPlan plan_entry(Panel& panel, int index);

// Starts a copy, move or delete of `entries` entries whose plans add up to
// `files` files of `bytes` bytes, `unknown` of the entries not known
// beforehand. The box opens with the first file that crosses and stays up
// until work_end; keys typed meanwhile go to it.
void work_begin(int entries, int64_t files, uint64_t bytes, int unknown);
// Starts a delete of `entries` entries (on the server when `remote`). The
// box opens with the first entry and shows the entry going, the entries
// this side deleted so far and, for more than one, the entry's number.
void work_begin_delete(int entries, bool remote);
// The delete's next entry, `name`, about to go.
void work_deleting(const char* name);
// A message box asked while the work runs: the progress box steps aside
// until it is answered. Returns MessageBox's answer.
int ask_over_work(const char* text, int type);
// The entry about to run, and its end: what its plan held counts as done
// then (skipped files too), what a server folder brought counts as known.
void work_entry(const EntryPlan& plan);
void work_entry_done();
// Closes the box. A resize meanwhile has laid the screen out at once.
void work_end();

// Looks at the keys typed, at a point where nothing crosses the link:
// Escape or Ctrl-C ask "Stop?" in a box. True once the work is to stop.
bool work_check_stop();
// True once the user stopped the work (Yes to "Stop?", or Cancel in the
// overwrite question).
bool work_stopped();
void work_stop();
// The box's text after a stop: "Stopped: 1 of 3 entries copied." and, when
// files crossed, how many.
std::string work_stop_report(const char* verb, int done);

// The box's entries in MirvoShell's front-end table (link/front_end.h).
// A file started: counted in the work (an empty one too), and one of a
// size above 0 shown crossing, in a box of its own outside a work.
void box_file_started(int sending, const char* path, uint32_t size);
// The crossing file's bytes through; the box drawn now and then.
void box_file_progress(uint32_t pos, uint32_t size);
// The crossing file ended: its bytes counted, a box of its own closed.
void box_file_finished(int sending, uint32_t pos, uint32_t size, uint32_t time);
// One entry a delete removed, counted in the work.
void box_entry_deleted();
// The user's stop during a work, as user_break asks for it once per block
// and a delete before each entry: the keys typed are read (at most every
// so often); Escape or Ctrl-C asks "Stop?" in the box while a file
// crosses, else in a box of its own. 1 when the work is to stop; 0 outside
// a work.
int box_stop_wanted();

// Closes the box and forgets the work, as when the shell leaves.
void end_progress_box();

// The box's texts. "5242880 of 16777216 bytes  31%" (no percent when
// `total` is not known yet: `exact` false); a rate as "812.5 kB/s"; a time
// as "0:07" or "1:02:03" ("--:--" for an unknown or absurd time).
std::string amount_text(uint64_t done, uint64_t total, bool exact = true);
std::string rate_text(double bytes_per_second);
std::string time_text(double seconds);

// Full cells of a progress bar `width` cells long after `pos` of `total`
// bytes: pos * width / total, truncated, without overflow for any size.
int progress_cells(uint64_t pos, uint64_t total, int width);

}  // namespace mirvo
