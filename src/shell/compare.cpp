// compare.cpp — selecting the difference of the two panels.
#include "shell/compare.h"

#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>

#include "config/global.h"
#include "files/listing.h"
#include "shell/dialogs.h"
#include "shell/panels.h"

namespace mirvo {

namespace {

constexpr int STAMP = 16;  // "yyyy/mm/dd hh:mm" of a listing line

bool shows_drives(const Panel& panel) { return std::strcmp(panel.path, DRIVE_LIST_MARKER) == 0; }

// The name as the case rule compares it.
std::string key_of(const char* name) {
  std::string key = name;
  if (!_case_sensitive)
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// Each entry of `panel` but "..", by key.
std::unordered_map<std::string, int> index_of(Panel& panel) {
  std::unordered_map<std::string, int> index;
  for (int i = 0; i < panel.count; ++i)
    if (!is_parent_entry(panel, i)) index.emplace(key_of(vyjisti_jmeno(panel, i)), i);
  return index;
}

// Selects in `panel` what `other` lacks or holds older. False when a file
// was passed over because `other` may be cut.
bool select_difference(Panel& panel, Panel& other) {
  std::unordered_map<std::string, int> there = index_of(other);
  bool whole = true;
  for (int i = 0; i < panel.count; ++i) {
    panel.selected[i] = 0;
    if (is_parent_entry(panel, i) || is_directory_entry(panel, i)) continue;
    auto found = there.find(key_of(vyjisti_jmeno(panel, i)));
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
  for (Panel* panel : {&left, &right}) {
    prekresli_stranku(*panel);
    vypis_podpis(*panel);
  }
  if (!whole)
    MessageBox("A listing may be cut (DirectoryLines): files missing from it\nwere not selected.",
               mb_type(MB_SET_OK, 0));
}

}  // namespace mirvo
