// interpreter.cpp — the client's command interpreter and settings display.
#include "client/interpreter.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/console.h"
#include "client/entry.h"
#include "client/fetch.h"
#include "client/input.h"
#include "client/name_check.h"
#include "client/sync.h"
#include "client/viewer.h"
#include "config/global.h"
#include "files/dirops.h"
#include "files/entry_mark.h"
#include "files/listing.h"
#include "files/match.h"
#include "files/outcome.h"
#include "files/paths.h"
#include "files/tree.h"
#include "link/buffers.h"
#include "link/primitives.h"
#include "link/setup.h"
#include "protocol/strings.h"
#include "protocol/words.h"

namespace mirvo {

int batch_failures = 0;

namespace {

constexpr int GO_ON = -1;  // a command's result when the interpreter goes on

struct Session {
  FILE* in;
  int from_shell;
  bool batch;  // commands from a batch file: a failure is counted
};

struct Command {
  const char* word;
  int (*run)(Session& session, const char* arg, int param);
  int param;
};

// The settings switched by ON/OFF commands, and their display lines.
struct Switch {
  int* value;
  int line;
  bool remote;  // the server must learn of it through a parameter record
};
const Switch switches[] = {
    {&hash_mark, 1, false},      {&_case_sensitive, 2, true}, {&_default_overwrite, 3, true},
    {&_send_subdir, 4, true},    {&_keep_timestamp, 5, true}, {&_checksum, 8, true},
};

const char* yes_no(int value) { return value ? "YES" : "NO"; }

int say(const char* message) {
  std::printf("%s\n", message);  // one write on the unbuffered console; puts takes two
  return GO_ON;
}

// A command that failed, its message already said or in `message`.
int fail(Session& session, const char* message = nullptr) {
  if (session.batch) ++batch_failures;
  return message != nullptr ? say(message) : GO_ON;
}

// A caught signal came while a line was typed: the line is dropped, and a
// Ctrl-C is then forgotten, so that it does not stop the next transfer.
int drop_line() {
  std::putchar('\n');
  user_break();
  return GO_ON;
}

constexpr size_t ECHO_SHOWN = 60;  // characters shown of a refused line

// A batch line as a prompt would show it typed, after `prompt`: names as the
// console shows them, a zero byte as "?", and "..." when `cut` or when more
// than ECHO_SHOWN characters would be shown of a refused line. So each
// command's output in a batch starts with the line that asked for it.
void echo(const char* prompt, std::string line, bool refused, bool cut = false) {
  if (refused && line.size() > ECHO_SHOWN) {
    line.resize(ECHO_SHOWN);
    cut = true;
  }
  for (char& c : line)
    if (c == '\0') c = '?';
  std::printf("%s%s%s\n", prompt, for_console(line.c_str()).c_str(), cut ? "..." : "");
}

// A batch command line's echo: as typed after the prompt, without the
// spaces before its word.
void echo_command(const std::string& line, bool refused, bool cut = false) {
  echo(">> ", line.substr(std::min(line.find_first_not_of(' '), line.size())), refused, cut);
}

// The message for a line read_line refused (`result`); `what` names the
// line, which holds at most `longest` characters. Nothing of it is done.
int refuse_line(int result, const char* what, size_t longest) {
  if (result == LINE_HAS_NUL)
    std::printf("ERROR: %s holds a NUL character, nothing done\n", what);
  else
    std::printf("ERROR: %s longer than %zu characters, nothing done\n", what, longest);
  return GO_ON;
}

int quit(Session& session, const char*, int word) {
  if (session.from_shell) return say("Type EXIT instead");
  write_word(static_cast<uint16_t>(word));
  return 0;
}

int exit_to_shell(Session& session, const char*, int) {
  return session.from_shell ? 1 : fail(session, "MirvoShell not available");
}

int pwd(Session&, const char*, int) {
  char dir[PATH_BUF];
  write_word(M_PWD);
  receive_string_or_exit(dir, sizeof dir);
  return say(for_console(dir).c_str());
}

int lpwd(Session&, const char*, int) {
  char dir[PATH_BUF];
  return say(for_console(get_cwd(dir, sizeof dir)).c_str());
}

int cd(Session& session, const char* arg, int) {
  if (arg == nullptr) return fail(session, "ERROR: no directory given");
  char dir[PATH_BUF];
  write_word(M_CD);
  send_string(arg);
  uint16_t answer = read_word();
  receive_string_or_exit(dir, sizeof dir);
  if (answer == M_OK) std::fputs("Directory on server is now ", stdout);
  return answer == M_OK ? say(for_console(dir).c_str()) : fail(session, for_console(dir).c_str());
}

int lcd(Session& session, const char* arg, int) {
  if (arg == nullptr) return fail(session, "ERROR: no directory given");
  char dir[PATH_BUF];
  if (!change_dir(arg, dir)) return fail(session, for_console(dir).c_str());
  std::fputs("Local directory is now ", stdout);
  return say(for_console(dir).c_str());
}

int md(Session& session, const char* arg, int remote) {
  if (arg == nullptr) return fail(session, "ERROR: no directory given");
  int ok;
  if (remote) {
    write_word(M_MD);
    send_string(arg);
    ok = read_word() == M_OK;
  } else {
    ok = make_directory(arg) == 0;
  }
  return ok ? say("OK") : fail(session, "CAN'T CREATE DIRECTORY");
}

int dir(Session&, const char* arg, int remote) {
  if (remote) {
    write_word(M_DIR);
    send_string(arg ? arg : "");
    receive_string_or_exit(dir_buffer, dir_buffer_size);
  } else {
    // This computer's own listing: its lines may say what an entry is
    // where a line that crosses could only give a size.
    std::vector<const char*> marks;
    list_dir_named(arg ? arg : "", dir_buffer, dir_buffer_size, nullptr, &marks);
    for (size_t k = 0; k < marks.size(); ++k) {
      char* line = dir_buffer + k * LISTING_LINE;
      if (marks[k] != nullptr) std::memcpy(line + SIZE_OFFSET, shown_size_field(line, marks[k]).data(), SIZE_FIELD);
    }
  }
  view(dir_buffer, 1);
  // A cut listing looks whole; the line after the totals says it may not be.
  std::string note = listing_cut_note(listing_cut(static_cast<int>(std::strlen(dir_buffer) / LISTING_LINE), remote));
  if (!note.empty()) say(note.c_str());
  return GO_ON;
}

int drv(Session&, const char*, int remote) {
  if (remote) {
    write_word(M_DRV);
    receive_string_or_exit(dir_buffer, dir_buffer_size);
  } else {
    list_drives(dir_buffer, dir_buffer_size);
  }
  view(dir_buffer, 1);
  return GO_ON;
}

// A failure (each file's own line has said which) is summed up once more,
// so that a long transfer does not end silently on a lost file; the user's
// own Skip or Quit is no failure.
int put(Session& session, const char* arg, int) {
  if (arg == nullptr) return fail(session, "ERROR: no file name");
  outcome_reset();
  int result = outcome_result(put_files(arg));
  if (result == NO_MATCH) return fail(session);  // said so already
  return result < 0 ? fail(session, "NOT EVERY FILE WAS SENT") : GO_ON;
}

// What did not arrive is named, each entry on its line, before the summary.
int get(Session& session, const char* arg, int) {
  if (arg == nullptr) return fail(session, "ERROR: no file name");
  outcome_reset();
  int result = fetch_files(arg);
  if (result == NO_MATCH) return fail(session);  // said so already
  return result < 0 ? fail(session, "NOT EVERY FILE WAS RECEIVED") : GO_ON;
}

int sync(Session& session, const char* arg, int) {
  return sync_files(arg) == 0 ? GO_ON : fail(session);
}

int del(Session& session, const char* arg, int remote) {
  if (arg == nullptr) return fail(session, "ERROR: no file name");
  int result;
  std::string refused;
  if (remote) {
    write_word(M_DEL);
    send_string(arg);
    result = read_word();
  } else {
    result = delete_files(arg, &refused);
  }
  if (!refused.empty()) return fail(session, for_console(refused.c_str()).c_str());
  return result == 0 ? say("OK") : fail(session, "CAN'T DELETE FILE");
}

// The new name comes from the next line of the same input, so a batch file
// gives it on the line after the command.
int ren(Session& session, const char* arg, int remote) {
  if (arg == nullptr) return fail(session, "ERROR: no file name");
  if (is_pattern(arg)) return fail(session, "ERROR: wildcards not allowed");
  std::fputs("New name: ", stdout);
  char to[101];
  std::string refused;
  int read = read_line(session.in, to, sizeof to, &refused);
  if (read == LINE_INTERRUPTED) return drop_line();
  if (session.batch) echo("", read < 0 ? refused : read == 0 ? "" : to, read < 0, read == LINE_TOO_LONG);
  if (read < 0) {
    fail(session);
    return refuse_line(read, "new name", sizeof to - 1);
  }
  if (read == 0 || to[0] == '\0') return fail(session, "ERROR: no file name");
  int result;
  if (remote) {
    write_word(M_REN);
    send_string(arg);
    send_string(to);
    result = read_word();
  } else {
    result = rename_entry(arg, to);
  }
  return result == 0 ? say("OK") : fail(session, "CAN'T RENAME FILE");
}

int switch_setting(Session&, const char* arg, int index) {
  const Switch& s = switches[index];
  if (arg == nullptr)
    *s.value = !*s.value;
  else
    *s.value = strcasecmp(arg, "ON") == 0 || strcasecmp(arg, "YES") == 0;
  if (s.remote) send_parameters();
  print_status(s.line);
  return GO_ON;
}

int pglen(Session&, const char* arg, int) {
  if (arg != nullptr) page_length = static_cast<int16_t>(std::strtol(arg, nullptr, 10));
  print_status(6);
  return GO_ON;
}

int sort(Session&, const char* arg, int) {
  if (arg != nullptr) {
    _sort_jak = arg[0];
    send_parameters();
  }
  print_status(7);
  return GO_ON;
}

int show_settings(Session&, const char*, int) {
  print_status(0);
  return GO_ON;
}

int save(Session& session, const char*, int) {
  if (cfg_fname[0] == '\0') {
    std::printf("Can't write the configuration file: %s\n", NO_CONFIG_FOLDER);
    return fail(session);
  }
  if (config_file(cfg_fname, 1) < 0) {
    const int why = errno;
    std::printf("Can't write the configuration file %s (%s)\n", for_console(cfg_fname).c_str(), std::strerror(why));
    return fail(session);
  }
  std::printf("Settings saved in %s\n", for_console(cfg_fname).c_str());
  return GO_ON;
}

struct HelpLine {
  const char* command;
  const char* argument;
  const char* description;
};
// A null command separates the groups.
const HelpLine help_lines[] = {
    {"QUIT", "", "quit both Client and Server (AKA bye)"},
    {"LQUIT", "", "quit only Client, Server wait for another session"},
    {"EXIT", "", "go back to MirvoShell"},
    {nullptr, nullptr, nullptr},
    {"PUT", "template", "send local files (from Client) to Server"},
    {"GET", "template", "receive files from Server to Client"},
    {"SYNC", "[-n] put|GET", "put or get only missing and changed files [template]"},
    {"SYNC", "-w put", "put what changed, then each file as it is saved [template]"},
    {"DIR", "[template]", "display file list on Server (AKA ls)"},
    {"LDIR", "[template]", "display local file list (AKA lls)"},
    {"DEL", "template", "delete files on Server (AKA rm)"},
    {"LDEL", "template", "delete local files (AKA lrm)"},
    {"REN", "filename", "rename file on Server"},
    {"LREN", "filename", "rename local file"},
    {nullptr, nullptr, nullptr},
    {"PWD", "", "print current working directory on Server"},
    {"LPWD", "", "print current working directory on Client"},
    {"CD", "dir", "change directory on Server"},
    {"LCD", "dir", "change local directory (on Client)"},
    {"MD", "dir", "make directory on Server (AKA mkdir)"},
    {"LMD", "dir", "make directory on Client (AKA lmkdir)"},
    {"DRV", "", "display drives on Server"},
    {"LDRV", "", "display local drives"},
    {nullptr, nullptr, nullptr},
    {"HASH", "[ON/OFF]", "display hash marks (= dot per block)"},
    {"CASE", "[ON/OFF]", "upper/lower-case sensitive matching"},
    {"OVER", "[ON/OFF]", "overwriting of existing files without asking"},
    {"SUBD", "[ON/OFF]", "sending whole subdirectory trees"},
    {"KEEP", "[ON/OFF]", "keeping timestamp of copied files"},
    {"CRC", "[ON/OFF]", "do CRC (check sum) of every block"},
    {"PGLEN", "[number]", "length of view page"},
    {"SORT", "[NnEeSsDdU]", "sorting of dir listing by Name, Ext, Size, Date, Unsorted"},
    {nullptr, nullptr, nullptr},
    {"STAT", "", "display actual settings"},
    {"SAVE", "", "save actual settings into configuration file"},
};

int help(Session&, const char*, int) {
  std::string text = "\n MIRVO commands:\n\n";
  char line[128];
  for (const HelpLine& h : help_lines) {
    if (h.command == nullptr) {
      text += '\n';
      continue;
    }
    std::snprintf(line, sizeof line, "%-8s%-13s%s\n", h.command, h.argument, h.description);
    text += line;
  }
  view(text.c_str(), 0);
  return GO_ON;
}

// In the order the words are tested.
const Command commands[] = {
    {"quit", quit, M_QUIT},
    {"LQUIT", quit, M_LQUIT},
    {"bye", quit, M_QUIT},
    {"EXIT", exit_to_shell, 0},
    {"pwd", pwd, 0},
    {"LPWD", lpwd, 0},
    {"cd", cd, 0},
    {"LCD", lcd, 0},
    {"md", md, 1},
    {"mkdir", md, 1},
    {"LMD", md, 0},
    {"LMKDIR", md, 0},
    {"dir", dir, 1},
    {"ls", dir, 1},
    {"LDIR", dir, 0},
    {"LLS", dir, 0},
    {"drv", drv, 1},
    {"LDRV", drv, 0},
    {"put", put, 0},
    {"GET", get, 0},
    {"sync", sync, 0},
    {"del", del, 1},
    {"rm", del, 1},
    {"LDEL", del, 0},
    {"lrm", del, 0},
    {"ren", ren, 1},
    {"LREN", ren, 0},
    {"HASH", switch_setting, 0},
    {"CASE", switch_setting, 1},
    {"OVER", switch_setting, 2},
    {"SUBD", switch_setting, 3},
    {"KEEP", switch_setting, 4},
    {"CRC", switch_setting, 5},
    {"PGLEN", pglen, 0},
    {"SORT", sort, 0},
    {"STAT", show_settings, 0},
    {"SAVE", save, 0},
    {"HELP", help, 0},
};

// Splits `line` in place into the command word and its argument (null when
// nothing follows the separator). Returns null for a line without a word.
char* split_command(char* line, const char** arg) {
  char* p = line;
  while (*p == ' ') ++p;
  if (*p == '\0') return nullptr;
  char* word = p;
  while (*p != '\0' && *p != ' ') ++p;
  *arg = nullptr;
  if (*p != '\0') {
    *p++ = '\0';
    if (*p != '\0') *arg = p;
  }
  return word;
}

}  // namespace

void print_status(int which) {
  auto shown = [which](int line) { return which == 0 || which == line; };
  if (which == 0) std::printf("%s\n\n", version_line);
  if (shown(1))
    std::printf("Hash mark: %s (block size is %ld kB)\n", yes_no(hash_mark),
                static_cast<long>(buffer_len / 1024));
  if (shown(2))
    std::printf("Upper/lower-case sensitive matching of filenames: %s\n", yes_no(_case_sensitive));
  if (shown(3)) std::printf("Overwrite existing files without asking: %s\n", yes_no(_default_overwrite));
  if (shown(4)) std::printf("Sending whole subdirectory trees: %s\n", yes_no(_send_subdir));
  if (shown(5)) std::printf("Keep timestamp of copied files: %s\n", yes_no(_keep_timestamp));
  if (shown(8)) std::printf("CRC (check sum) of every copied block: %s\n", yes_no(_checksum));
  if (shown(6)) std::printf("Page length is %d lines\n", page_length);
  if (shown(7)) {
    unsigned char order = static_cast<unsigned char>(_sort_jak);
    const char* key = nullptr;
    switch (std::tolower(order)) {
      case 'n': key = "name"; break;
      case 'e': key = "extension"; break;
      case 's': key = "size"; break;
      case 'd': key = "date & time"; break;
    }
    if (key == nullptr)
      std::printf("Dir listing is unsorted\n");
    else
      std::printf("%sorting by file %s\n", std::islower(order) ? "Descended s" : "S", key);
  }
  std::printf("\n");
}

std::vector<std::string> command_words() {
  std::vector<std::string> words;
  for (const Command& c : commands) words.push_back(c.word);
  return words;
}

int do_client(int flag, FILE* input) {
  FILE* in = input ? input : stdin;
  bool batch = in != stdin;
  if (batch) {
    std::printf("\nMIRVO file transfer client in batch mode:\n\n");
  } else {
    std::printf("\n                            File transfer client\n\n");
    print_status(0);
    std::printf("Client machine: %s\n", local_machine);
    std::printf("Server machine: %s\n\n", for_console(remote_machine).c_str());
  }
  if (flag) std::printf("Type EXIT to return back to MirvoShell\n\n");

  Session session{in, flag, batch};
  char line[PATH_BUF];
  for (;;) {
    if (LEAVE_flag.load()) {
      // Hung up or told to end: here, between commands, the link is idle, so
      // the server is left ready for the next client.
      write_word(M_LQUIT);
      return 0;
    }
    if (!batch) std::fputs(">>", stdout);
    std::string refused;
    int read = read_line(in, line, sizeof line, &refused);
    if (read == LINE_INTERRUPTED) {
      drop_line();
      continue;
    }
    if (read == 0) {
      if (batch || flag) return 1;
      // Nobody is left to type: leave the server ready for the next client.
      std::putchar('\n');
      write_word(M_LQUIT);
      return 0;
    }
    if (read < 0) {
      // A cut line could name something else, such as a whole folder.
      if (batch) echo_command(refused, true, read == LINE_TOO_LONG);
      refuse_line(read, "line", sizeof line - 1);
      fail(session);
      continue;
    }
    const char* arg;
    std::string typed = line;
    char* word = split_command(line, &arg);
    if (word == nullptr) continue;
    if (batch) echo_command(typed, false);
    const Command* command = nullptr;
    for (const Command& c : commands)
      if (strcasecmp(word, c.word) == 0) {
        command = &c;
        break;
      }
    if (command == nullptr) {
      std::string unknown = "UNKNOWN COMMAND '" + for_console(word) + "' (HELP lists the commands)";
      fail(session, unknown.c_str());
      continue;
    }
    int result = command->run(session, arg, command->param);
    if (result != GO_ON) return result;
  }
}

}  // namespace mirvo
