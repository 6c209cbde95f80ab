// commands.cpp — the shell's file commands on panel entries (view, edit,
// make directory, copy, copy under a new name, move, delete), the external
// commands and the command interpreter run with the terminal lent to them,
// and the overwrite question the transfer code asks while the shell runs.
#include "shell/commands.h"

#include <fcntl.h>
#include <dirent.h>
#include <ftw.h>
#include <panel.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/fetch.h"
#include "client/interpreter.h"
#include "client/name_check.h"
#include "client/same_folder.h"
#include "config/global.h"
#include "files/dirops.h"
#include "files/listing.h"
#include "files/match.h"
#include "files/outcome.h"
#include "files/paths.h"
#include "files/remote.h"
#include "files/scan.h"
#include "files/tree.h"
#include "link/front_end.h"
#include "link/primitives.h"
#include "protocol/progress.h"
#include "protocol/strings.h"
#include "protocol/words.h"
#include "shell/dialogs.h"
#include "shell/names.h"
#include "shell/progress_box.h"
#include "shell/screen.h"
#include "shell/settings.h"
#include "shell/viewer.h"

namespace mirvo {

namespace {

constexpr const char* FTP_CLIENT = "[ftp client]";
constexpr int NEW_DIR_SIZE = 100;

// Set while a server file is copied into its private folder for a view:
// nothing there can be overwritten, so nothing is asked.
bool viewing_copy = false;

void tell(const char* text) { MessageBox(text, mb_type(MB_SET_OK, 0)); }

bool blank(const char* text) {
  if (text == nullptr) return true;
  for (; *text != '\0'; ++text)
    if (*text != ' ' && *text != '\t') return false;
  return true;
}

bool in_drive_list(const Panel& panel) { return std::strcmp(panel.path, DRIVE_LIST_MARKER) == 0; }

}  // namespace

std::vector<std::string> server_names_like(const std::string& name) {
  static std::vector<char> reply(MAX_COUNTED_STRING);  // so no reply is refused
  write_word(M_DIR);
  send_string(exact_template(name).c_str());
  receive_string_or_exit(reply.data(), reply.size());
  std::vector<std::string> names;
  for (const char* line = reply.data(); strnlen(line, LISTING_LINE) == LISTING_LINE; line += LISTING_LINE)
    names.emplace_back(line, static_cast<size_t>(real_delka_jmena(line, 0)));
  return names;
}

namespace {

// Why the server's entry `index`, read from its listing line as `name`,
// may stand for another file, or an empty text when it stands for itself.
// A listing line pads names with blanks and cuts them at 99 characters:
// two rows that read the same cannot be told apart, and a row whose name
// lost its end (cut, or blanks) names a file that is not there, or another
// one. The server's own listing of exactly that name tells the latter.
std::string server_name_doubt(Panel& panel, int index, const std::string& name) {
  std::string twin = twin_row_reason(panel, index);
  if (!twin.empty()) return twin + " Nothing was done with it.";
  const std::vector<std::string> listed = server_names_like(name);
  int exact = 0;
  for (const std::string& read : listed)
    if (same_name(read.c_str(), name.c_str())) ++exact;
  if (listed.size() != 1 || exact != 1)
    return "The server has no entry named exactly '" + name +
           "': its listing cut the name or hid blanks at its end. Nothing was done with it.";
  return {};
}

}  // namespace

// The name of entry `index` when it can stand for that one entry: a listing
// pads names with blanks, so a name of blanks alone comes back empty from
// the server (and an empty template names everything; such names stay
// refused on this side too), and a name with "/" in it names something
// elsewhere; a server entry must also be the one its row reads.
// Else an empty text, after telling the user why.
std::string entry_name(Panel& panel, int index, bool told_later) {
  std::string name = vyjisti_jmeno(panel, index);
  auto refuse = [&](std::string why) {
    if (!told_later) {
      tell(why.c_str());
      return;
    }
    // The reason joins the operation's own report, which ends it with a stop.
    if (!why.empty() && why.back() == '.') why.pop_back();
    outcome_missed(name.c_str(), why);
  };
  if (name.find_first_not_of(' ') == std::string::npos || name.find('/') != std::string::npos) {
    refuse("This entry's name can not be handed over.");
    return {};
  }
  if (on_server(panel) && !in_drive_list(panel)) {
    std::string doubt = server_name_doubt(panel, index, name);
    if (!doubt.empty()) {
      refuse(doubt);
      return {};
    }
  }
  return name;
}

namespace {

// True while a copy, move or delete works through a selection: a refused
// name is then one of its failures, reported with the others in one box.
bool selection_running = false;

// The template for entry `index` of a copy, move or delete (empty when its
// name was refused).
std::string entry_template(Panel& panel, int index) {
  std::string name = entry_name(panel, index, selection_running);
  return name.empty() ? name : exact_template(name);
}

}  // namespace

// The drive list names whole drives: copying, moving or deleting one, or
// making a directory there, would reach far beyond what the user sees.
bool refused_in_drive_list(const Panel& panel) {
  if (!in_drive_list(panel)) return false;
  tell("The list of drives holds no files. Enter a drive first.");
  return true;
}

namespace {

// Hands the terminal over for `run` and takes it back, repainting all.
template <typename Run>
int with_terminal_lent(Run run) {
  def_prog_mode();
  curs_set(original_cursor);
  endwin();
  // Transfers of the interpreter report on the console; a fatal end still
  // gives the terminal back as the shell would.
  static FrontEnd lent = console_front_end;
  lent.leave_full_screen = front_end->leave_full_screen;
  const FrontEnd* shells = install_front_end(&lent);
  int status = run();
  install_front_end(shells);
  reset_prog_mode();
  curs_set(0);
  clearok(curscr, TRUE);
  touchwin(stdscr);
  if (pwinl != nullptr) touchwin(pwinl);
  if (pwinr != nullptr) touchwin(pwinr);
  update_panels();
  doupdate();
  return status;
}

// Shows the file `name` of the current directory: the Viewer command, or
// the internal viewer when none is set.
void show_file(const char* name) {
  if (path_to_viewer[0] == '\0') return viewer(name);
  // A viewer of the user's would wait on a FIFO, or read a device.
  if (std::string why = cannot_view(name); !why.empty()) return tell(why.c_str());
  execute_command(path_to_viewer, name);
}

bool regular_file_here(const char* name) {
  struct stat st;
  return lstat(name, &st) == 0 && S_ISREG(st.st_mode);
}

// Shows the server's file at `index` through a copy in a private folder
// inside TempDir, then removes the copy and the folder.
void view_remote(Panel& panel, int index, const std::string& name) {
  char folder[PATH_BUF];
  if (make_view_folder(temp_folder(), folder, sizeof folder) != 0) {
    tell("Can not make a folder for the copy in TempDir.");
    return;
  }
  ComeBack here;
  if (chdir(folder) != 0) {
    remove_view_folder(folder);
    tell("Can not make a folder for the copy in TempDir.");
    return;
  }
  viewing_copy = true;
  outcome_reset();  // what the copy did, for the box below
  kopirovat(panel, index);
  viewing_copy = false;
  if (regular_file_here(name.c_str()))
    show_file(name.c_str());
  else if (outcome_stopped())
    tell("Stopped: the file was not copied for viewing.");
  else if (!outcome_misses().empty())
    tell(("The file could not be copied for viewing: " + outcome_misses().front().reason + ".").c_str());
  else
    tell("The file could not be copied for viewing.");
  here.back();
  remove_view_folder(folder);
}

}  // namespace

int find_entry(Panel& panel, const char* name) {
  for (int i = 1; i < panel.count; ++i) {
    if (same_name(vyjisti_jmeno(panel, i), name)) return i;
  }
  return -1;
}

namespace {

int remove_one(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

}  // namespace

int ask_overwrite(const char* path) {
  if (viewing_copy) return 0;
  std::string question = "File '" + std::string(path) + "' already exists. Do you want to overwrite it?";
  switch (ask_over_work(question.c_str(), mb_type(MB_SET_YESNOCANCEL, 0))) {
    case MB_YES:
      return 1;
    case MB_NO:
      return 0;
    default:
      // Cancel, or no box could be shown: nothing is overwritten, and the
      // rest of the selection is not tried either.
      work_stop();
      return -1;
  }
}


int run_command_line(const char* command, const char* argument) {
  std::string script = command;
  std::string arg;
  bool with_argument = argument != nullptr && argument[0] != '\0';
  if (with_argument) {
    // The argument reaches the command processor as $1, which it hands on
    // as one word without reading what is in it.
    script += " \"$1\"";
    arg = argument[0] == '-' ? std::string("./") + argument : std::string(argument);
  }
  std::fflush(stdout);
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGQUIT, SIG_DFL);
    if (with_argument)
      execl("/bin/sh", "sh", "-c", script.c_str(), "sh", arg.c_str(), static_cast<char*>(nullptr));
    else
      execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = -1;
  if (pid > 0) {
    int raw = 0;
    pid_t done;
    while ((done = waitpid(pid, &raw, 0)) < 0 && errno == EINTR) {
    }
    if (done == pid) status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return status;
}

int make_view_folder(const char* temp_dir, char* folder, size_t size) {
  int length = std::snprintf(folder, size, "%s/mirvo-view-XXXXXX", temp_dir);
  if (length < 0 || static_cast<size_t>(length) >= size) return -1;
  return mkdtemp(folder) != nullptr ? 0 : -1;
}

void remove_view_folder(const char* folder) { nftw(folder, remove_one, 16, FTW_DEPTH | FTW_PHYS); }

// F4 without an editor: where one can be set.
const char* const NO_EDITOR =
    "No editor is set. Choose one with F9, Set options, Path to editor (the Editor setting), "
    "or set $VISUAL or $EDITOR.";

int execute_command(const char* command, const char* argument) {
  if (blank(command)) {
    tell("Command is not defined.");
    return -1;
  }
  if (std::strcmp(command, FTP_CLIENT) == 0) {
    return with_terminal_lent([] { return do_client(1, nullptr) == 0 ? INTERPRETER_LEFT : 0; });
  }
  return with_terminal_lent([&] { return run_command_line(command, argument); });
}

namespace {

// The result of a copy of entry `index` whose transfer gave `result`, with
// a reason recorded where the transfer left none: a copy that handled
// nothing at all fails.
int copied(Panel& panel, int index, int result) {
  if (result == 0 && outcome_handled() == 0) {
    // Nothing crossed and nothing said why: not a success to keep quiet about.
    outcome_missed(vyjisti_jmeno(panel, index), _send_subdir ? "nothing of that name was found"
                                                              : "nothing was sent (a folder while ProcessSubDir is off?)");
    return -1;
  }
  if (result < 0 && outcome_misses().empty()) outcome_missed(vyjisti_jmeno(panel, index), "the transfer failed");
  return result;
}

// The only entry of the folder `folder`, or an empty text.
std::string only_entry(const char* folder) {
  std::string found;
  DIR* dir = opendir(folder);
  if (dir == nullptr) return found;
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      found = e->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

// A GET of the server's entry `name` that lands here as `as`: it arrives
// whole in a private folder made here (so nothing here is overwritten on
// the way, whatever the entry holds), then takes its new name with one
// rename, which replaces what is there only after the overwrite question.
int fetch_as(const std::string& name, const std::string& as) {
  char target[PATH_BUF];
  struct stat st;
  if (resolve_path(as.c_str(), target, sizeof target) != 0) {
    outcome_missed(name.c_str(), "the new name is too long");
    return -1;
  }
  const bool replace = lstat(target, &st) == 0;
  if (replace) {
    if (S_ISDIR(st.st_mode)) {
      outcome_missed(name.c_str(), "a folder '" + as + "' is here already");
      return -1;
    }
    int answer = q_overwrite(as.c_str());
    if (answer <= 0) {
      outcome_declined(name.c_str(), answer < 0);
      return 1;
    }
  }
  char folder[] = ".mirvo-copy-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    outcome_missed(name.c_str(), std::string("no folder for the copy can be made here: ") + std::strerror(errno));
    return -1;
  }
  int result = -1;
  {
    ComeBack here;
    if (chdir(folder) == 0) result = fetch_files(exact_template(name).c_str());
  }
  const std::string arrived = only_entry(folder);
  if (!arrived.empty()) {
    const std::string from = std::string(folder) + "/" + arrived;
    errno = 0;
    // Something that took the name meanwhile is not replaced unasked.
    bool moved = (replace || lstat(target, &st) != 0) && std::rename(from.c_str(), target) == 0;
    if (!moved) {
      outcome_missed(name.c_str(), "it could not take the name '" + as + "'" +
                                       (errno != 0 ? std::string(": ") + std::strerror(errno) : ": it is taken"));
      if (result >= 0) result = -1;
    }
  }
  remove_view_folder(folder);
  return result;
}

}  // namespace

std::string copy_name;

int kopirovat(Panel& panel, int index) {
  std::string template_ = entry_template(panel, index);
  if (template_.empty()) return -1;
  return copied(panel, index, on_server(panel) ? fetch_files(template_.c_str()) : put_files(template_.c_str()));
}

int kopirovat_jako(Panel& panel, int index) {
  std::string name = entry_name(panel, index, selection_running);
  if (name.empty()) return -1;
  return copied(panel, index,
                on_server(panel) ? fetch_as(name, copy_name) : put_as(name.c_str(), copy_name.c_str()));
}

int mazat(Panel& panel, int index) {
  std::string template_ = entry_template(panel, index);
  if (template_.empty()) return -1;
  if (!on_server(panel)) {
    int result = delete_files(template_.c_str());
    if (result != 0 && outcome_misses().empty())
      outcome_missed(vyjisti_jmeno(panel, index), result == -2 ? "its folder can not be read" : "can not be deleted");
    return result;
  }
  write_word(M_DEL);
  send_string(template_.c_str());
  // The server answers its own delete's result as a word: 0, or a failure
  // (-1 or -2 as a signed word; any other word is taken as one too).
  uint16_t answer = read_word();
  if (answer == 0) return 0;
  outcome_missed(vyjisti_jmeno(panel, index), "the server could not delete all of it");
  int16_t signed_answer = static_cast<int16_t>(answer);
  return signed_answer < 0 ? signed_answer : -1;
}

int presouvat(Panel& panel, int index) {
  std::string template_ = entry_template(panel, index);
  if (template_.empty()) return -1;
  int copied = kopirovat(panel, index);
  // Only what now exists on the other side goes; the rest stays, and the
  // copy's failures have said why.
  int deleted = on_server(panel) ? delete_moved_there(template_.c_str()) : delete_moved_here(template_.c_str());
  return copied != 0 ? copied : deleted;
}

std::string failure_report(const char* name, const char* verb, int failed, int handled,
                           const std::vector<Missed>& misses) {
  if (misses.size() == 1 && handled <= 1 && misses[0].path == name)
    return "'" + misses[0].path + "' not " + verb + ": " + misses[0].reason + ".";
  std::string text = std::to_string(failed) + " of " + std::to_string(std::max(handled, failed)) + " not " + verb + ":";
  for (const Missed& m : misses) text += "\n" + m.path + ": " + m.reason;
  return text;
}

namespace {

// The entries the last operation handled, each once: a file a move copied
// and then could not delete is one entry, not two.
int entries_handled() {
  std::set<std::string> paths(outcome_declines().begin(), outcome_declines().end());
  for (const Arrived& a : outcome_arrivals()) paths.insert(a.path);
  for (const Missed& m : outcome_misses()) paths.insert(m.path);
  return static_cast<int>(paths.size());
}

// The entries an operation acts on: the selected ones, or else the one
// under the cursor (none when that is "..", after saying why).
std::vector<int> chosen_entries(Panel& panel) {
  std::vector<int> chosen;
  for (int j = 0; j < panel.count; ++j)
    if (panel.selected[j]) chosen.push_back(j);
  if (!chosen.empty() || panel.cursor < 0 || panel.cursor >= panel.count) return chosen;
  if (is_parent_entry(panel, panel.cursor))
    tell("The '..' stands for parent dir. You can't copy nor delete it.");
  else
    chosen.push_back(panel.cursor);
  return chosen;
}

// Starts the progress box's work over `chosen`: a copy or move counts the
// files and bytes the panels and a scan of this computer's folders know; a
// delete counts what goes as it goes.
std::vector<EntryPlan> begin_work(Panel& panel, EntryVerb verb, const std::vector<int>& chosen) {
  std::vector<EntryPlan> plans(chosen.size());
  if (verb == EntryVerb::DELETE) {
    work_begin_delete(static_cast<int>(chosen.size()), on_server(panel));
    return plans;
  }
  int64_t files = 0;
  uint64_t bytes = 0;
  int unknown = 0;
  for (size_t k = 0; k < chosen.size(); ++k) {
    plans[k] = plan_entry(panel, chosen[k]);
    files += plans[k].files;
    bytes += plans[k].bytes;
    if (!plans[k].known) ++unknown;
  }
  work_begin(static_cast<int>(chosen.size()), files, bytes, unknown);
  return plans;
}

// Whether a copy or move of `chosen` may land on itself: a move always
// may, a copy only where a chosen name shows on the other panel too (the
// only case in which it may overwrite). Then the two folders are compared;
// they are one folder when both programs see the same disk.
bool onto_itself(Panel& panel, EntryVerb verb, const std::vector<int>& chosen) {
  if (verb == EntryVerb::DELETE) return false;
  bool may_overwrite = verb == EntryVerb::MOVE;
  Panel& other = on_server(panel) ? left : right;
  for (size_t k = 0; k < chosen.size() && !may_overwrite; ++k) {
    const char* name = vyjisti_jmeno(panel, chosen[k]);
    // Under a new name a copy lands on itself only when that is its own.
    if (verb == EntryVerb::COPY_AS && !same_name(copy_name.c_str(), name)) continue;
    may_overwrite = find_entry(other, name) >= 0;
  }
  return may_overwrite && same_folder_as_server();
}

// Before a copy or move of a selection from a listing that may be cut:
// the folder may hold more than the selection shows, so the user agrees to
// the listed entries alone. True to go on.
bool cut_listing_agreed(Panel& panel, const char* verb, const std::vector<int>& chosen) {
  if (panel.cut == LISTING_WHOLE) return true;
  const int count = static_cast<int>(chosen.size());
  const bool all = count >= panel.count - 1;
  std::string question = "Only the " + std::to_string(count) + (all ? " listed" : " selected") +
                         (count == 1 ? " entry is " : " entries are ") + verb + "; the listing may be cut at " +
                         (panel.cut == LISTING_FULL ? "DirectoryLines" : "the server's ~510 entries") + ".";
  return MessageBox(question.c_str(), mb_type(MB_SET_OKCANCEL, 0)) == MB_OK;
}

// Does `verb` to entry `index` of `panel`.
int act_on_entry(EntryVerb verb, Panel& panel, int index) {
  switch (verb) {
    case EntryVerb::COPY: return kopirovat(panel, index);
    case EntryVerb::COPY_AS: return kopirovat_jako(panel, index);
    case EntryVerb::MOVE: return presouvat(panel, index);
    case EntryVerb::DELETE: return mazat(panel, index);
  }
  return -1;
}

// What the reports say was (not) done: "copied", "moved" or "deleted".
const char* done_word(EntryVerb verb) {
  return verb == EntryVerb::DELETE ? "deleted" : verb == EntryVerb::MOVE ? "moved" : "copied";
}

// Whether `verb` may go ahead on `chosen` of `panel` (a selection when
// `selection`): a copy or move needs a folder on the other side, the
// user's agreement to a listing that may be cut, and two folders that are
// not one. False, after saying why, when it may not.
bool may_begin(Panel& panel, EntryVerb verb, bool selection, const std::vector<int>& chosen) {
  if (verb == EntryVerb::DELETE) return true;
  if (in_drive_list(on_server(panel) ? left : right)) {
    // The server would take its previous folder, which no panel shows.
    tell("Choose a folder on the other side first");
    return false;
  }
  if (selection && !cut_listing_agreed(panel, done_word(verb), chosen)) return false;
  // A move would delete what it has just copied onto itself.
  if (onto_itself(panel, verb, chosen)) {
    tell("Source and destination are the same folder");
    return false;
  }
  return true;
}

// While entry `name` of a selection fails (`result` negative), asks Abort,
// Retry or Ignore; Retry runs `retry`, which gives the new result. False
// for Abort (or no answer), true once it no longer fails or is ignored.
bool settled_after_failure(const std::string& name, const char* verb, int result,
                           const std::function<int()>& retry) {
  while (result < 0) {
    std::string question = "An error occurred with '" + name + "'.\n" +
                           failure_report(name.c_str(), verb, static_cast<int>(outcome_misses().size()),
                                          entries_handled(), outcome_misses());
    int answer = ask_over_work(question.c_str(), mb_type(MB_SET_ABORTRETRYIGNORE, 0));
    if (answer == MB_RETRY)
      result = retry();
    else
      return answer == MB_IGNORE;
  }
  return true;
}

// The box after the work: what a stop cut short, what the one entry did
// not do, or, when more than one entry of a selection failed, all of them.
struct WorkDone {
  bool selection = false;
  int result = 0;  // of the last entry tried
  int done = 0;    // entries done
  int handled = 0, failed_entries = 0;
  std::vector<Missed> misses;  // the whole operation's failures
};
void tell_work_done(Panel& panel, const char* verb, WorkDone& work) {
  if (work_stopped()) {
    if (!work.selection && work.result == 0) work.done = 1;
    prekresli_stranku(panel);
    tell(work_stop_report(verb, work.done).c_str());
  } else if (!work.selection) {
    if (work.result != 0 && !outcome_misses().empty()) {
      prekresli_stranku(panel);
      tell(failure_report(vyjisti_jmeno(panel, panel.cursor), verb, static_cast<int>(outcome_misses().size()),
                          entries_handled(), outcome_misses())
               .c_str());
    }
  } else if (work.failed_entries > 1) {
    // Each failure was asked about on its own; the whole is summed up once.
    tell(failure_report("", verb, static_cast<int>(work.misses.size()), work.handled, work.misses).c_str());
  }
}

}  // namespace

void process_entries(Panel& panel, EntryVerb operation) {
  if (refused_in_drive_list(panel)) return;
  const char* verb = done_word(operation);
  WorkDone work;
  work.selection = std::any_of(panel.selected.begin(), panel.selected.begin() + panel.count, [](int s) { return s != 0; });
  const bool selection = work.selection;
  const std::vector<int> chosen = chosen_entries(panel);
  if (chosen.empty() || !may_begin(panel, operation, selection, chosen)) {
    vypis_podpis(panel);
    return;
  }
  const std::vector<EntryPlan> plans = begin_work(panel, operation, chosen);
  // The entries cross one by one, yet two names equal in lower case must
  // not both cross in one selection; an entry tried again gives back the
  // names it took.
  begin_name_group();
  size_t names_before = 0;
  auto run = [&](int j) {
    outcome_reset();
    forget_names_after(names_before);
    return outcome_result(act_on_entry(operation, panel, j));
  };
  int& result = work.result;
  selection_running = selection;
  for (size_t k = 0; k < chosen.size(); ++k) {
    int j = chosen[k];
    if (work_check_stop()) break;
    work_entry(plans[k]);
    if (operation == EntryVerb::DELETE) work_deleting(vyjisti_jmeno(panel, j));
    names_before = names_taken();
    result = run(j);
    work_entry_done();
    // Stopped by the user: no question about what the stop cut short; an
    // entry cut short stays selected, as do the ones never tried.
    if (work_stopped() && result != 0) break;
    if (!selection) break;
    auto retry = [&] {
      work_entry(plans[k]);
      result = run(j);
      work_entry_done();
      return result;
    };
    if (!settled_after_failure(vyjisti_jmeno(panel, j), verb, result, retry)) {
      selection_running = false;
      end_name_group();
      work_end();
      vypis_podpis(panel);  // the entries done so far are no longer selected
      return;
    }
    work.handled += std::max(entries_handled(), 1);
    if (result < 0) {
      ++work.failed_entries;
      work.misses.insert(work.misses.end(), outcome_misses().begin(), outcome_misses().end());
    }
    panel.selected[j] = 0;
    int row = j - panel.top;
    if (row >= 0 && row < page_rows()) prekresli_radek(panel, row);
    ++work.done;
    if (work_stopped()) break;
  }
  selection_running = false;
  end_name_group();
  work_end();
  tell_work_done(panel, verb, work);
  vypis_podpis(panel);
}

void view_file(Panel& panel) {
  int index = panel.cursor;
  if (index < 0 || index >= panel.count || is_directory_entry(panel, index)) return;
  std::string name = entry_name(panel, index);
  if (name.empty()) return;
  if (on_server(panel)) {
    view_remote(panel, index, name);
    return;
  }
  ComeBack here;
  if (!change_dir(panel.path, nullptr)) {
    tell("Can not change to that directory.");
    return;
  }
  show_file(name.c_str());
}

void edit_file(Panel& panel) {
  int index = panel.cursor;
  if (index < 0 || index >= panel.count || is_directory_entry(panel, index)) return;
  if (on_server(panel)) {
    tell("Remote files editing is not supported yet.");
    return;
  }
  std::string name = entry_name(panel, index);
  if (name.empty()) return;
  {
    ComeBack here;
    if (!change_dir(panel.path, nullptr)) {
      tell("Can not change to that directory.");
      return;
    }
    const char* editor = editor_command();
    if (blank(editor)) {
      tell(NO_EDITOR);
      return;
    }
    execute_command(editor, name.c_str());
  }
  // The editor may have changed, made or removed files.
  obnov_soucasne(panel);
}

void make_directory(Panel& panel) {
  if (refused_in_drive_list(panel)) return;
  char name[NEW_DIR_SIZE] = "";
  if (!EditBox("MkDir", "Enter name of new directory", name, sizeof name) || name[0] == '\0') return;
  bool made;
  std::string why;
  if (on_server(panel)) {
    write_word(M_MD);
    send_string(name);
    made = read_word() == M_OK;
    why = "the server refused it (the name may be taken)";
  } else {
    errno = 0;
    made = make_directory(name) == 0;
    why = errno != 0 ? std::strerror(errno) : "the name can not be used";
  }
  if (!made) tell(("Can not create that directory: '" + std::string(name) + "': " + why + ".").c_str());
  obnov_soucasne(panel);
  cursor_onto(panel, name);
}

void cursor_onto(Panel& panel, const char* name) {
  int found = find_entry(panel, name);
  if (found < 0) return;
  panel.cursor = found;
  // The cursor stays on the page, where the user sees it.
  if (panel.cursor >= panel.top + page_rows()) panel.top = panel.cursor - page_rows() + 1;
  if (panel.cursor < panel.top) panel.top = panel.cursor;
  prekresli_stranku(panel);
}


}  // namespace mirvo
