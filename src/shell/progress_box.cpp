// progress_box.cpp — the progress box of a copy or move, the plan behind
// its totals, and the user's stop.
#include "shell/progress_box.h"

#include <panel.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "config/global.h"
#include "files/listing.h"
#include "files/outcome.h"
#include "files/tree.h"
#include "link/primitives.h"
#include "protocol/progress.h"
#include "shell/dialogs.h"
#include "shell/names.h"
#include "shell/screen.h"

namespace mirvo {


namespace {

using Clock = std::chrono::steady_clock;

constexpr int BOX_ROWS = 8;
constexpr int BOX_COLUMNS = 60;
// Drawing and looking at the keys cost time the copy could use: a few times
// a second is what an eye follows.
constexpr auto DRAW_EVERY = std::chrono::milliseconds(200);
constexpr auto KEYS_EVERY = std::chrono::milliseconds(100);
// Before this much time has crossed, a rate would be mostly noise.
constexpr double SHORTEST_MEASURE_S = 0.3;

const char* const STOP_HINT = "Escape or Ctrl-C: stop";

// The progress box while a copy runs.
WINDOW* pwincent = nullptr;
PANEL* ppancent = nullptr;

// The work under way.
struct Work {
  bool active = false;
  bool adhoc = false;   // a copy outside a command (F3 of a server file): one file
  int entries = 0;
  int64_t total_files = 0;
  uint64_t total_bytes = 0;
  int unknown = 0;      // entries whose files are counted as they come
  EntryPlan entry;      // the entry running
  int64_t entry_files = 0;    // files the running entry has started
  uint64_t entry_bytes = 0;   // their sizes
  int64_t files_through = 0;  // planned files of the entries done
  uint64_t bytes_through = 0;
  int64_t started = 0;        // files started in all, the running one included
  int64_t crossed = 0;        // files that crossed whole
  uint64_t done_bytes = 0;    // bytes of files no longer crossing
  // The file crossing now.
  bool crossing = false;
  std::string name;
  uint32_t size = 0;
  uint32_t pos = 0;
  Clock::time_point file_start{};
  // Time spent crossing, and its bytes, for the rate.
  double crossing_seconds = 0;
  uint64_t crossing_bytes = 0;
  // The stop.
  bool stopped = false;
  bool asking = false;  // "Stop?" is shown in the box
  int answer = 0;       // highlighted: 0 Yes, 1 No
  // A delete: the entry going, its number, what went so far on this side.
  bool deleting = false;
  bool remote_delete = false;
  int entry_number = 0;
  int64_t deleted = 0;
  Clock::time_point next_draw{};
  Clock::time_point next_keys{};
};
Work work;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

bool several_files() { return work.total_files > 1 || work.unknown > 0; }

// Bytes per second over the time files were crossing; 0 while too short.
double rate() {
  double seconds = work.crossing_seconds + (work.crossing ? seconds_since(work.file_start) : 0);
  uint64_t bytes = work.crossing_bytes + (work.crossing ? work.pos : 0);
  return seconds >= SHORTEST_MEASURE_S ? static_cast<double>(bytes) / seconds : 0;
}

// The bar's first `cells` cells as full blocks; where the terminal's
// character set has no such character, the curses block stands in.
void draw_bar(int row, int cells) {
  if (cells <= 0) return;
  if (MB_CUR_MAX > 1) {
    const wchar_t full_block[] = {L'\u2588', L'\0'};
    cchar_t block;
    setcchar(&block, full_block, A_NORMAL, 0, nullptr);
    mvwhline_set(pwincent, row, 1, &block, cells);
  } else {
    mvwhline(pwincent, row, 1, ACS_BLOCK, cells);
  }
}

void line(int row, const std::string& text) {
  int room = getmaxx(pwincent) - 2;
  mvwhline(pwincent, row, 1, ' ', room);
  mvwaddstr(pwincent, row, 1, screen_text(text, room).c_str());
}

void draw_question() {
  int room = getmaxx(pwincent) - 2;
  mvwhline(pwincent, 6, 1, ' ', room);
  if (!work.asking) {
    mvwaddstr(pwincent, 6, 1, screen_text(STOP_HINT, room).c_str());
    return;
  }
  mvwaddstr(pwincent, 6, 1, "Stop?");
  const char* labels[] = {"[ Yes ]", "[ No ]"};
  int column = 8;
  for (int i = 0; i < 2 && column < room; ++i) {
    if (i == work.answer) wattron(pwincent, A_REVERSE);
    mvwaddnstr(pwincent, 6, column, labels[i], room + 1 - column);
    wattroff(pwincent, A_REVERSE);
    column += 9;
  }
}

// A delete's box: what goes, how much went, which entry of how many.
void draw_delete() {
  line(1, "Deleting " + work.name);
  line(2, "");
  line(3, work.remote_delete ? "on the server"
                             : std::to_string(work.deleted) + (work.deleted == 1 ? " entry" : " entries") +
                                   " deleted so far");
  line(4, "");
  line(5, work.entries > 1 ? "Entry " + std::to_string(work.entry_number) + " of " + std::to_string(work.entries)
                           : "");
}

void draw() {
  if (pwincent == nullptr) return;
  work.next_draw = Clock::now() + DRAW_EVERY;
  if (work.deleting) {
    draw_delete();
    draw_question();
    update_panels();
    doupdate();
    return;
  }
  int room = getmaxx(pwincent) - 2;
  line(1, work.name);
  mvwhline(pwincent, 2, 1, ' ', room);
  draw_bar(2, progress_cells(work.pos, work.size, room));
  line(3, amount_text(work.pos, work.size));
  double r = rate();
  std::string speed = r > 0 ? rate_text(r) + "  " + time_text((work.size - work.pos) / r) + " left" : "";
  bool exact = work.unknown == 0;
  uint64_t done = work.done_bytes + work.pos;
  uint64_t total = std::max(work.total_bytes, done);
  if (several_files() && exact && r > 0) speed += ", all " + time_text((total - done) / r);
  line(4, speed);
  if (several_files()) {
    int64_t files = std::max(work.total_files, work.started);
    line(5, "File " + std::to_string(work.started) + " of " + std::to_string(files) + (exact ? "" : " so far") + "  " +
                amount_text(done, total, exact));
  } else {
    line(5, "");
  }
  draw_question();
  update_panels();
  doupdate();
}

void close_box() {
  if (pwincent == nullptr) return;
  if (ppancent != nullptr) del_panel(ppancent);
  delwin(pwincent);
  ppancent = nullptr;
  pwincent = nullptr;
  update_panels();
}

void open_box() {
  close_box();
  int width = std::min(BOX_COLUMNS, COLS);
  int height = std::min(BOX_ROWS, LINES);
  pwincent = newwin(height, width, std::max(0, (LINES - height - 1) / 2), std::max(0, (COLS - width) / 2));
  if (pwincent == nullptr) return;
  ppancent = new_panel(pwincent);
  keypad(pwincent, TRUE);
  box(pwincent, 0, 0);
  draw();
}

// The window keys are read from: the box, or else the active panel's.
WINDOW* key_window() {
  if (pwincent != nullptr) return pwincent;
  Panel& panel = aktivni == 0 ? left : right;
  return panel_window(panel) != nullptr ? panel_window(panel) : stdscr;
}

void stop_now() {
  work.stopped = true;
  work.asking = false;
  outcome_stop();
}

// One key typed during the work. While a file crosses, "Stop?" is asked in
// the box and the copy goes on meanwhile (the other side would not wait for
// the answer); elsewhere nothing waits, and a box of its own asks.
void take_key(int key) {
  if (key == KEY_RESIZE) {
    // The screen under the box follows at once, the box centred over it.
    follow_resize();
    if (pwincent != nullptr) open_box();
    return;
  }
  if (work.asking) {
    int letter = key >= 0 && key < 128 ? std::toupper(key) : 0;
    if (letter == 'Y' || (is_enter_key(key) && work.answer == 0)) {
      stop_now();
    } else if (letter == 'N' || (is_enter_key(key) && work.answer == 1)) {
      work.asking = false;
    } else if (key == KEY_LEFT || key == KEY_RIGHT || key == '\t') {
      work.answer = 1 - work.answer;
    }
    draw();
    return;
  }
  if (key != KEY_ESCAPE && key != KEY_CTRL_C) return;  // other keys wait for the end
  if (work.crossing && pwincent != nullptr) {
    work.asking = true;
    work.answer = 0;
    draw();
  } else if (ask_over_work("Stop?", mb_type(MB_SET_YESNO, 0)) == MB_YES) {
    stop_now();
  }
}

void read_keys() {
  while (!work.stopped) {
    // A resize makes the box anew: the window is looked up for every key.
    WINDOW* window = key_window();
    wtimeout(window, 0);
    int key = wgetch(window);
    wtimeout(window, -1);
    if (key == ERR) break;
    take_key(key);
  }
}

// The user's stop, as user_break asks for it once per block.
int poll_stop() {
  if (!work.active) return 0;
  if (!work.stopped && Clock::now() >= work.next_keys) {
    work.next_keys = Clock::now() + KEYS_EVERY;
    read_keys();
  }
  return work.stopped ? 1 : 0;
}

// What the box makes of a file crossing and of a delete's entries.
void count_file(uint32_t size) {
  if (!work.active) return;
  ++work.started;
  ++work.entry_files;
  work.entry_bytes += size;
  if (!work.entry.known) {
    ++work.total_files;
    work.total_bytes += size;
  }
  if (size == 0) ++work.crossed;
}

void open_file(const char* path, uint32_t size) {
  if (!work.active) {
    work_begin(1, 1, size, 0);
    work.adhoc = true;
    count_file(size);
  }
  work.crossing = true;
  work.name = path;
  work.size = size;
  work.pos = 0;
  work.file_start = Clock::now();
  if (pwincent == nullptr)
    open_box();
  else if (Clock::now() >= work.next_draw)
    draw();
}

void file_moved(uint32_t pos) {
  work.pos = pos;
  if (Clock::now() >= work.next_draw) draw();
}

void file_closed() {
  if (work.crossing) {
    work.crossing_seconds += seconds_since(work.file_start);
    work.crossing_bytes += work.pos;
    work.done_bytes += work.pos;
    if (work.pos >= work.size) ++work.crossed;
  }
  work.crossing = false;  // a question asked stays up: its Yes stops the next file
  if (work.adhoc) work_end();
}

void count_deleted() {
  if (!work.active) return;
  ++work.deleted;
  if (pwincent != nullptr && Clock::now() >= work.next_draw) draw();
}

// Walk reports that count a local tree's files into the EntryPlan `context`.
int count_scanned(void* context, const char*, const char*, const EntryDetails& details) {
  EntryPlan& plan = *static_cast<EntryPlan*>(context);
  if (details.kind == ENTRY_FILE) {
    ++plan.files;
    plan.bytes += static_cast<uint64_t>(std::max<int64_t>(details.size, 0));
  }
  return 0;
}

}  // namespace

EntryPlan plan_entry(Panel& panel, int index) {
  EntryPlan plan;
  const char* name = vyjisti_jmeno(panel, index);
  if (!is_directory_entry(panel, index)) {
    plan.files = 1;
    struct stat st;
    if (!on_server(panel) && stat(name, &st) == 0)
      plan.bytes = static_cast<uint64_t>(st.st_size);
    else
      plan.bytes = static_cast<uint64_t>(std::max<long double>(size_field_value(entry_at(panel, index) + SIZE_OFFSET), 0));
    return plan;
  }
  if (!_send_subdir) return plan;  // a folder is not sent then
  if (on_server(panel)) {
    plan.known = false;
    return plan;
  }
  std::string top = name;
  walk_tree(top.c_str(), top.c_str(), count_scanned, &plan);
  outcome_reset();  // the scan's notes are not the copy's
  return plan;
}

void work_begin(int entries, int64_t files, uint64_t bytes, int unknown) {
  close_box();
  work = Work{};
  work.active = true;
  work.entries = entries;
  work.total_files = files;
  work.total_bytes = bytes;
  work.unknown = unknown;
}

void work_begin_delete(int entries, bool remote) {
  work_begin(entries, 0, 0, 0);
  work.deleting = true;
  work.remote_delete = remote;
}

void work_deleting(const char* name) {
  work.name = name;
  ++work.entry_number;
  if (pwincent == nullptr)
    open_box();
  else
    draw();
}

int ask_over_work(const char* text, int type) {
  // The box would show around the question, and its figures stand still meanwhile.
  if (ppancent != nullptr) hide_panel(ppancent);
  update_panels();
  const int size_seen = resize_count();
  int answer = MessageBox(text, type);
  if (ppancent != nullptr && size_seen != resize_count()) {
    open_box();  // centred for the size the screen has now
  } else if (ppancent != nullptr) {
    show_panel(ppancent);
    draw();
  }
  return answer;
}

void work_entry(const EntryPlan& plan) {
  work.entry = plan;
  work.entry_files = 0;
  work.entry_bytes = 0;
}

void work_entry_done() {
  int64_t files = work.entry.known ? work.entry.files : work.entry_files;
  uint64_t bytes = work.entry.known ? work.entry.bytes : work.entry_bytes;
  if (!work.entry.known) work.unknown = std::max(work.unknown - 1, 0);
  work.files_through += files;
  work.bytes_through += bytes;
  // What the entry skipped counts as done, so the totals end at 100%.
  work.started = std::max(work.started, work.files_through);
  work.done_bytes = std::max(work.done_bytes, work.bytes_through);
  work.entry = EntryPlan{};
  if (pwincent != nullptr) draw();
}

void work_end() {
  close_box();
  work.active = false;
  work.adhoc = false;
  work.crossing = false;
  work.asking = false;
  work.deleting = false;
}

bool work_check_stop() {
  if (work.active && !work.stopped) read_keys();
  return work.stopped;
}

bool work_stopped() { return work.stopped; }

void work_stop() { stop_now(); }

std::string work_stop_report(const char* verb, int done) {
  std::string text = "Stopped: " + std::to_string(done) + " of " + std::to_string(work.entries) +
                     (work.entries == 1 ? " entry " : " entries ") + verb + ".";
  if (work.started > 0)
    text += "\n" + std::to_string(work.crossed) + (work.crossed == 1 ? " file" : " files") + " crossed whole.";
  return text;
}

void box_file_started(int, const char* path, uint32_t size) {
  count_file(size);
  if (size > 0) open_file(path, size);
}

void box_file_progress(uint32_t pos, uint32_t) { file_moved(pos); }

void box_file_finished(int, uint32_t, uint32_t, uint32_t) { file_closed(); }

void box_entry_deleted() { count_deleted(); }

int box_stop_wanted() { return poll_stop(); }

void end_progress_box() {
  close_box();
  work = Work{};
}

std::string amount_text(uint64_t done, uint64_t total, bool exact) {
  std::string text = std::to_string(done) + " of " + std::to_string(total) + " bytes";
  if (exact) {
    uint64_t percent = total > 0 ? std::min(done, total) * 100 / total : 100;
    if (total > UINT64_MAX / 100) percent = total > 0 ? std::min(done, total) / (total / 100) : 100;
    text += "  " + std::to_string(percent) + "%";
  }
  return text;
}

std::string rate_text(double bytes_per_second) {
  const char* units[] = {"B/s", "kB/s", "MB/s", "GB/s"};
  int unit = 0;
  while (bytes_per_second >= 1024 && unit < 3) {
    bytes_per_second /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes_per_second, units[unit]);
  return text;
}

std::string time_text(double seconds) {
  if (!(seconds >= 0) || seconds > 359999) return "--:--";
  long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

int progress_cells(uint64_t pos, uint64_t total, int width) {
  if (total == 0 || width <= 0) return 0;
  pos = std::min(pos, total);
  // pos * width overflows 64 bits only beyond any size that crosses; a
  // division first keeps it exact enough there.
  if (pos > UINT64_MAX / static_cast<uint64_t>(width)) return static_cast<int>(pos / (total / width));
  return static_cast<int>(pos * static_cast<uint64_t>(width) / total);
}

}  // namespace mirvo
