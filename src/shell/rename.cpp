// rename.cpp — Shift+F6 and Shift+F5: the one entry they take, the edit box
// with its name, the checks of the new name, and the rename on either side.
#include "shell/rename.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "config/global.h"
#include "files/dirops.h"
#include "files/scan.h"
#include "link/primitives.h"
#include "protocol/strings.h"
#include "protocol/words.h"
#include "shell/commands.h"
#include "shell/dialogs.h"

namespace mirvo {

namespace {

void tell(const std::string& text) { MessageBox(text.c_str(), mb_type(MB_SET_OK, 0)); }

// The one entry a command of one entry takes: the one selected, or the one
// under the cursor when none is; -1 after saying why there is none
// (`command` names it, `verb` what ".." cannot be).
int one_entry(Panel& panel, const char* command, const char* verb) {
  int selected = 0, index = -1;
  for (int i = 0; i < panel.count; ++i)
    if (panel.selected[i]) {
      ++selected;
      index = i;
    }
  if (selected > 1) {
    tell(std::string(command) + " takes one entry: " + std::to_string(selected) + " are selected.");
    return -1;
  }
  if (selected == 1) return index;
  if (panel.cursor < 0 || panel.cursor >= panel.count) return -1;
  if (is_parent_entry(panel, panel.cursor)) {
    tell(std::string("The '..' stands for parent dir. You can't ") + verb + " it.");
    return -1;
  }
  return panel.cursor;
}

// Asks for the new name of `old` in an edit box that holds it; the name
// goes into `to` (`size` bytes). False when cancelled or refused (said).
bool ask_new_name(const char* title, const std::string& prompt, const std::string& old, char* to, int size) {
  std::snprintf(to, static_cast<size_t>(size), "%s", old.c_str());
  if (!EditBox(title, prompt.c_str(), to, size)) return false;
  std::string why = bad_new_name(to);
  if (why.empty()) return true;
  tell(why);
  return false;
}

// What both commands begin with: the one entry (`command` and `verb` as
// for one_entry) into `index`, its name into `old`, and the new name asked
// for in a box titled `title` under "`action` 'OLD' `to_where`" into `to`
// (PATH_BUF bytes). False when any of them is refused or cancelled.
bool new_name_for(Panel& panel, const char* command, const char* verb, const char* title, const char* action,
                  const char* to_where, int* index, std::string* old, char* to) {
  if (refused_in_drive_list(panel)) return false;
  *index = one_entry(panel, command, verb);
  if (*index < 0) return false;
  *old = entry_name(panel, *index);
  if (old->empty()) return false;
  return ask_new_name(title, std::string(action) + " '" + *old + "' " + to_where, *old, to, PATH_BUF);
}

std::string not_renamed(const std::string& old, const char* to, const std::string& why) {
  return "'" + old + "' not renamed to '" + to + "': " + why + ".";
}

// rename(2) of this computer's entry `old` to `to`; true when done.
bool rename_here(const std::string& old, const char* to) {
  char source[PATH_BUF], existing[PATH_BUF];
  struct stat s, e;
  if (resolve_path(old.c_str(), source, sizeof source) != 0 || lstat(source, &s) != 0) {
    tell(not_renamed(old, to, std::strerror(errno)));
    return false;
  }
  // The new name as the disk has it, when an entry answers to it.
  if (resolve_path(to, existing, sizeof existing) != 0) {
    tell(not_renamed(old, to, "the name is too long"));
    return false;
  }
  errno = 0;
  bool done;
  if (lstat(existing, &e) == 0 && (e.st_dev != s.st_dev || e.st_ino != s.st_ino)) {
    std::string question = "'" + std::string(to) + "' already exists. Do you want to overwrite it?";
    if (MessageBox(question.c_str(), mb_type(MB_SET_YESNO, 1)) != MB_YES) return false;
    done = std::rename(source, existing) == 0;
  } else {
    // Also a change of case only: the entry itself takes the new spelling.
    done = rename_entry(old.c_str(), to) == 0;
  }
  if (!done) tell(not_renamed(old, to, errno != 0 ? std::strerror(errno) : "the name is taken"));
  return done;
}

// M_REN of the server's entry `old` to `to`; true when done.
bool rename_there(const std::string& old, const char* to) {
  // Another entry of the new name is not renamed over, whatever the server
  // would do with it; the entry itself may answer to it (case only).
  for (const std::string& listed : server_names_like(to)) {
    if (same_name(listed.c_str(), to) && !same_name(listed.c_str(), old.c_str())) {
      tell(not_renamed(old, to, "the server has an entry of that name"));
      return false;
    }
  }
  write_word(M_REN);
  send_string(old.c_str());
  send_string(to);
  uint16_t answer = read_word();
  if (answer != 0) tell(not_renamed(old, to, "the server refused it"));
  return answer == 0;
}

}  // namespace

std::string bad_new_name(const char* name) {
  std::string text = name;
  if (text.find_first_not_of(" \t") == std::string::npos) return "A new name can not be empty.";
  if (text == "." || text == "..") return "'" + text + "' can not be a new name: it stands for a folder.";
  if (text.find('/') != std::string::npos) return "'" + text + "' can not be a new name: '/' separates folders.";
  return {};
}

void rename_in_panel(Panel& panel) {
  int index;
  std::string old;
  char to[PATH_BUF];
  if (!new_name_for(panel, "Rename", "rename", "Rename", "Rename", "to", &index, &old, to) || old == to) return;
  bool done = on_server(panel) ? rename_there(old, to) : rename_here(old, to);
  if (!done) {
    obnov_soucasne(panel);
    return;
  }
  obnov_soucasne(panel);
  cursor_onto(panel, to);
}

void copy_under_new_name(Panel& panel) {
  int index;
  std::string old;
  char to[PATH_BUF];
  if (!new_name_for(panel, "Copy under a new name", "copy", "Copy as", "Copy", "to the other panel as", &index, &old,
                    to))
    return;
  Panel& other = on_server(panel) ? left : right;
  int there = find_entry(other, to);
  // A folder would be merged into what is there, or an entry replaced by one.
  if (there >= 0 && (is_directory_entry(other, there) || is_directory_entry(panel, index))) {
    tell("'" + std::string(to) + "' is on the other side already, and a folder is not copied onto an entry of its name.");
    return;
  }
  copy_name = to;
  process_entries(panel, EntryVerb::COPY_AS);
  obnov_opacne(panel);
  cursor_onto(other, to);
}

}  // namespace mirvo
