// compare.cpp — selecting the difference of the two panels.
#include "shell/compare.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "config/global.h"
#include "files/listing.h"
#include "files/match.h"
#include "shell/dialogs.h"
#include "shell/panels.h"

namespace mirvo {

namespace {

bool shows_drives(const Panel& panel) { return std::strcmp(panel.path, DRIVE_LIST_MARKER) == 0; }

// Each entry of `panel` but "..", by key.
std::unordered_map<std::string, int> index_of(Panel& panel) {
  std::unordered_map<std::string, int> index;
  for (int i = 0; i < panel.count; ++i)
    if (!is_parent_entry(panel, i)) index.emplace(case_key(vyjisti_jmeno(panel, i)), i);
  return index;
}

// What each panel's marks were compared with: the two folders, and for
// each marked entry (by name) its listing line and the other panel's line
// of the same name ("" for none). A mark holds while both stand so.
struct Marks {
  std::string here, there;
  std::unordered_map<std::string, std::pair<std::string, std::string>> lines;
};
Marks marks[2];

std::string line_of(Panel& panel, int index) { return std::string(entry_at(panel, index), LISTING_LINE); }

// The line of `other`'s entry named `name` under the case rule, or "".
std::string counterpart(Panel& other, const std::unordered_map<std::string, int>& there, const char* name) {
  auto found = there.find(case_key(name));
  return found == there.end() ? std::string() : line_of(other, found->second);
}

// Notes what each selected entry of `panel` was compared with.
void record_marks(Panel& panel, Panel& other) {
  Marks& m = marks[panel.side];
  m = Marks{panel.path, other.path, {}};
  std::unordered_map<std::string, int> there = index_of(other);
  for (int i = 0; i < panel.count; ++i) {
    if (!panel.selected[i]) continue;
    const std::string name = vyjisti_jmeno(panel, i);
    m.lines[name] = {line_of(panel, i), counterpart(other, there, name.c_str())};
  }
}

// Unselects each mark of `panel` whose entry or counterpart changed or went
// since the comparison; the marks of panels that show other folders now
// are forgotten and stay as a plain selection.
void drop_changed_marks(Panel& panel, Panel& other) {
  Marks& m = marks[panel.side];
  if (m.lines.empty()) return;
  if (m.here != panel.path || m.there != other.path) {
    m.lines.clear();
    return;
  }
  std::unordered_map<std::string, int> there = index_of(other);
  decltype(m.lines) held;
  bool dropped = false;
  for (int i = 0; i < panel.count; ++i) {
    if (!panel.selected[i]) continue;
    const std::string name = vyjisti_jmeno(panel, i);
    auto found = m.lines.find(name);
    if (found == m.lines.end()) continue;  // selected by hand
    if (found->second.first == line_of(panel, i) && found->second.second == counterpart(other, there, name.c_str())) {
      held.insert(*found);
    } else {
      panel.selected[i] = 0;
      dropped = true;
    }
  }
  m.lines = std::move(held);
  if (!dropped) return;
  prekresli_stranku(panel);
  vypis_podpis(panel);
}

void drop_changed_marks_of_both() {
  drop_changed_marks(left, right);
  drop_changed_marks(right, left);
}

// Selects in `panel` what `other` lacks or holds older. False when a file
// was passed over because `other` may be cut.
bool select_difference(Panel& panel, Panel& other) {
  std::unordered_map<std::string, int> there = index_of(other);
  bool whole = true;
  for (int i = 0; i < panel.count; ++i) {
    panel.selected[i] = 0;
    if (is_parent_entry(panel, i) || is_directory_entry(panel, i)) continue;
    auto found = there.find(case_key(vyjisti_jmeno(panel, i)));
    if (found == there.end()) {
      if (other.cut == LISTING_WHOLE)
        panel.selected[i] = 1;
      else
        whole = false;
      continue;
    }
    int j = found->second;
    if (is_directory_entry(other, j)) continue;
    panel.selected[i] = std::memcmp(entry_at(panel, i) + DATE_OFFSET, entry_at(other, j) + DATE_OFFSET, STAMP) > 0;
  }
  return whole;
}

}  // namespace

void compare_panels() {
  if (shows_drives(left) || shows_drives(right)) return;
  bool whole = select_difference(left, right);
  whole = select_difference(right, left) && whole;
  record_marks(left, right);
  record_marks(right, left);
  keep_marks_that_hold = drop_changed_marks_of_both;
  for (Panel* panel : {&left, &right}) {
    prekresli_stranku(*panel);
    vypis_podpis(*panel);
  }
  if (!whole)
    MessageBox("A listing may be cut (DirectoryLines): files missing from it\nwere not selected.",
               mb_type(MB_SET_OK, 0));
}

}  // namespace mirvo
