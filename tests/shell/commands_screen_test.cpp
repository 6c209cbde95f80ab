// The shell's file commands as a person uses them: the real client in a
// terminal against a real server over a virtual cable, keys typed, the
// screen read back, and both disks checked afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <chrono>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <vector>

#include "../client/listing_util.h"
#include "../support/pace.h"
#include "../support/shell_session.h"
#include "../support/turns.h"

namespace mirvo::testing {
namespace {

constexpr int LEFT = 0, RIGHT = 1;
constexpr int FIRST_ROW = 4, LAST_ROW = 20;  // the panel windows on an 80 x 25 terminal

std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

bool is_dir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// MirvoShell against a server on an 80 x 25 terminal, with selected
// entries marked "*". `shell_settings` are further lines of the client's
// "[MIRVOSHELL]" section, `settings` extra "[MIRVO]" lines.
class Shell {
 public:
  explicit Shell(const std::string& shell_settings = "", const std::string& settings = "",
                 const std::vector<std::string>& launcher = {}, const std::vector<std::string>& environment = {})
      : session_({.settings = settings,
                  .shell_settings = "UseMarks = Yes\n" + shell_settings,
                  .launcher = launcher,
                  .environment = environment}) {}

  Screen& screen() { return session_.screen(); }
  ShellSession& session() { return session_; }
  std::string local(const std::string& name) const { return session_.client_dir() + "/" + name; }
  std::string remote(const std::string& name) const { return session_.server_dir() + "/" + name; }

  // Starts both sides and waits until both panels are loaded.
  bool start() { return session_.start(); }

  // start, then makes the panel of `side` active with its cursor on `name`.
  bool start_at(int side, const std::string& name) {
    if (!start()) return false;
    if (side == RIGHT) keys({"Tab"});
    return wait_until([&] { return cursor_row(side) >= 0; }, 10) && cursor_to(side, name);
  }

  // The screen row showing the entry `name` in the panel of `side`, or -1.
  int row_of(int side, const std::string& name) {
    auto cells = screen().cells();
    int column = name_column(side);
    for (int row = FIRST_ROW; row <= LAST_ROW && row < static_cast<int>(cells.size()); ++row) {
      int characters = 0;  // one cell each
      for (char c : name) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      std::string text = Screen::span(cells[row], column, characters + 1);
      if (text == name + " ") return row;
    }
    return -1;
  }

  // True when the panel of `side` shows an entry `name`.
  bool shows(int side, const std::string& name) { return row_of(side, name) >= 0; }
  bool wait_shows(int side, const std::string& name, bool shown = true) {
    return wait_until([&] { return shows(side, name) == shown; }, 20);
  }

  // The row of the cursor bar in the panel of `side`, or -1.
  int cursor_row(int side) {
    auto cells = screen().cells();
    for (int row = FIRST_ROW; row <= LAST_ROW && row < static_cast<int>(cells.size()); ++row)
      if (Screen::reversed(cells[row], name_column(side), 10)) return row;
    return -1;
  }

  // The mark beside the entry `name` ("*" for a selected file with marks on).
  std::string mark_of(int side, const std::string& name) {
    int row = row_of(side, name);
    if (row < 0) return "";
    return Screen::span(screen().cells()[row], name_column(side) - 1, 1);
  }

  // Moves the cursor of the active panel `side` onto `name`.
  bool cursor_to(int side, const std::string& name) {
    for (int step = 0; step < 40; ++step) {
      int want = row_of(side, name), at = cursor_row(side);
      if (want < 0 || at < 0) return false;
      if (want == at) return true;
      screen().keys({want > at ? "Down" : "Up"});
      wait_until([&] { return cursor_row(side) != at; }, 5);
    }
    return false;
  }

  // Selects the entries `names` of the active panel `side` with Insert.
  bool select(int side, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      if (!cursor_to(side, name)) return false;
      screen().keys({"IC"});
      if (!wait_until([&] { return mark_of(side, name) == "*"; }, 10)) return false;
    }
    return true;
  }

  void keys(const std::vector<std::string>& names) { screen().keys(names); }
  std::string row(int row) { return session_.row(row); }
  bool wait_for(const std::string& text, double seconds = 20) { return screen().wait_for_text(text, seconds); }
  bool wait_gone(const std::string& text, double seconds = 20) {
    return wait_until([&] { return !contains(screen().text(), text); }, seconds);
  }

 private:
  static int name_column(int side) { return side == LEFT ? 2 : 42; }

  ShellSession session_;
};

// Copy, move and delete in both directions, on the selection or on the
// cursor's entry alone.
struct Direction {
  int side;          // the panel the command starts from
  bool selection;    // two entries selected, else the cursor's entry only
};
void PrintTo(const Direction& d, std::ostream* out) {
  *out << (d.side == LEFT ? "from client" : "from server") << (d.selection ? ", selection" : ", cursor");
}

class ShellCommand : public ::testing::TestWithParam<Direction> {
 protected:
  // Files a, b, c on the side the command starts from; the others' folder
  // is empty. Makes that panel active and picks the entries.
  std::vector<std::string> prepare(Shell& shell) {
    const Direction& d = GetParam();
    for (const char* name : {"a", "b", "c"})
      write_file(from(shell, name), std::string("content of ") + name);
    EXPECT_TRUE(shell.start());
    if (d.side == RIGHT) shell.keys({"Tab"});
    EXPECT_TRUE(wait_until([&] { return shell.cursor_row(d.side) == FIRST_ROW; }, 10));
    std::vector<std::string> picked = {"a", "c"};
    if (d.selection) {
      EXPECT_TRUE(shell.select(d.side, picked));
    } else {
      picked = {"b"};
      EXPECT_TRUE(shell.cursor_to(d.side, "b"));
    }
    return picked;
  }
  std::string from(Shell& shell, const std::string& name) {
    return GetParam().side == LEFT ? shell.local(name) : shell.remote(name);
  }
  std::string to(Shell& shell, const std::string& name) {
    return GetParam().side == LEFT ? shell.remote(name) : shell.local(name);
  }
  static bool picked(const std::vector<std::string>& names, const std::string& name) {
    for (const auto& n : names)
      if (n == name) return true;
    return false;
  }
};

TEST_P(ShellCommand, F5CopiesWhatWasPickedAndNothingElse) {
  Shell shell;
  auto names = prepare(shell);
  shell.keys({"F5"});
  int other = 1 - GetParam().side;
  for (const auto& n : names) EXPECT_TRUE(shell.wait_shows(other, n)) << n;
  for (const char* name : {"a", "b", "c"}) {
    EXPECT_TRUE(path_exists(from(shell, name))) << name;
    if (picked(names, name)) {
      EXPECT_EQ(read_file(to(shell, name)), std::string("content of ") + name);
    } else {
      EXPECT_FALSE(path_exists(to(shell, name))) << name;
    }
  }
  // The selection is spent.
  for (const auto& n : names) EXPECT_EQ(shell.mark_of(GetParam().side, n), " ") << n;
}

TEST_P(ShellCommand, F6MovesWhatWasPicked) {
  Shell shell;
  auto names = prepare(shell);
  shell.keys({"F6"});
  for (const auto& n : names) EXPECT_TRUE(shell.wait_shows(GetParam().side, n, false)) << n;
  for (const char* name : {"a", "b", "c"}) {
    EXPECT_EQ(path_exists(from(shell, name)), !picked(names, name)) << name;
    if (picked(names, name)) {
      EXPECT_EQ(read_file(to(shell, name)), std::string("content of ") + name);
    }
  }
}

TEST_P(ShellCommand, F8AnsweredNoKeepsAllAndEnterDeletesWhatWasPicked) {
  Shell shell;
  auto names = prepare(shell);
  shell.keys({"F8"});
  ASSERT_TRUE(shell.wait_for("Delete file(s)?"));
  shell.keys({"n"});
  ASSERT_TRUE(shell.wait_gone("Delete file(s)?"));
  for (const char* name : {"a", "b", "c"}) EXPECT_TRUE(path_exists(from(shell, name))) << name;

  // The answer No reloads nothing; the selection still stands.
  shell.keys({"F8"});
  ASSERT_TRUE(shell.wait_for("Delete file(s)?"));
  shell.keys({"Enter"});
  for (const auto& n : names) EXPECT_TRUE(shell.wait_shows(GetParam().side, n, false)) << n;
  for (const char* name : {"a", "b", "c"}) EXPECT_EQ(path_exists(from(shell, name)), !picked(names, name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Both, ShellCommand,
                         ::testing::Values(Direction{LEFT, false}, Direction{LEFT, true}, Direction{RIGHT, false},
                                           Direction{RIGHT, true}));

class ShellMkDir : public ::testing::TestWithParam<int> {};

TEST_P(ShellMkDir, F7MakesTheDirectoryAndPutsTheCursorOnIt) {
  int side = GetParam();
  Shell shell;
  for (const char* name : {"a", "b"}) write_file((side == LEFT ? shell.local(name) : shell.remote(name)), "x");
  ASSERT_TRUE(shell.start());
  if (side == RIGHT) shell.keys({"Tab"});
  ASSERT_TRUE(wait_until([&] { return shell.cursor_row(side) == FIRST_ROW; }, 10));
  shell.keys({"F7"});
  ASSERT_TRUE(shell.wait_for("Enter name of new directory"));
  shell.screen().type("newdir");
  shell.keys({"Enter"});
  ASSERT_TRUE(shell.wait_shows(side, "newdir"));
  EXPECT_TRUE(is_dir(side == LEFT ? shell.local("newdir") : shell.remote("newdir")));
  EXPECT_TRUE(wait_until([&] { return shell.cursor_row(side) == shell.row_of(side, "newdir"); }, 10));
  EXPECT_FALSE(is_dir(side == LEFT ? shell.remote("newdir") : shell.local("newdir")));

  // Cancelled, nothing is made.
  shell.keys({"F7"});
  ASSERT_TRUE(shell.wait_for("Enter name of new directory"));
  shell.screen().type("other");
  shell.keys({"Escape"});
  ASSERT_TRUE(shell.wait_gone("Enter name of new directory"));
  EXPECT_FALSE(path_exists(side == LEFT ? shell.local("other") : shell.remote("other")));
}

INSTANTIATE_TEST_SUITE_P(Both, ShellMkDir, ::testing::Values(LEFT, RIGHT));

TEST(ShellCommands, ParentEntryIsRefusedWithAMessage) {
  Shell shell;
  write_file(shell.local("a"), "x");
  ASSERT_TRUE(shell.start());
  shell.keys({"F5"});
  // Wrapped in the box to 56 columns.
  EXPECT_TRUE(shell.wait_for("The '..' stands for parent dir. You can't copy nor"));
  EXPECT_TRUE(shell.wait_for("delete it."));
  shell.keys({"Enter"});
  EXPECT_TRUE(shell.wait_gone("stands for parent dir"));
  EXPECT_FALSE(path_exists(shell.remote("a")));
}

// Entries that name more than the one entry the user sees are refused:
// a drive in the drive list, and a name of blanks alone, which the listing
// cannot tell from no name at all.
TEST(ShellCommands, DrivesAndBlankNamesAreRefused) {
  Shell shell;
  for (const char* name : {"   ", "a", "b"}) write_file(shell.local(name), "x");
  ASSERT_TRUE(shell.start());
  shell.keys({"Down"});
  ASSERT_TRUE(wait_until([&] { return shell.cursor_row(LEFT) == FIRST_ROW + 1; }, 10));
  shell.keys({"F8"});
  ASSERT_TRUE(shell.wait_for("Delete file(s)?"));
  shell.keys({"Enter"});
  ASSERT_TRUE(shell.wait_for("This entry's name can not be handed over."));
  shell.keys({"Enter"});
  ASSERT_TRUE(shell.wait_gone("handed over"));
  for (const char* name : {"   ", "a", "b"}) EXPECT_TRUE(path_exists(shell.local(name))) << name;

  shell.keys({"/"});
  ASSERT_TRUE(shell.wait_shows(LEFT, "/"));
  ASSERT_TRUE(shell.cursor_to(LEFT, "/"));
  shell.keys({"F5"});
  EXPECT_TRUE(shell.wait_for("The list of drives holds no files."));
  shell.keys({"Enter"});
  EXPECT_TRUE(shell.wait_gone("list of drives"));
  EXPECT_TRUE(std::filesystem::is_empty(shell.remote("")));
}

// A panel entry stands for that one entry, whatever characters its name
// holds, on this side and on the server's.
class ShellLiteralNames : public ::testing::TestWithParam<int> {};

TEST_P(ShellLiteralNames, F8OnStarLeavesTheRestAndF5OfBracketsCopiesOneFile) {
  int side = GetParam();
  Shell shell;
  for (const char* name : {"*", "a", "b", "[x]", "x"}) {
    write_file(shell.local(name), std::string("client ") + name);
    write_file(shell.remote(name), std::string("server ") + name);
  }
  ASSERT_TRUE(shell.start());
  if (side == RIGHT) shell.keys({"Tab"});
  auto mine = [&](const std::string& n) { return side == LEFT ? shell.local(n) : shell.remote(n); };
  auto theirs = [&](const std::string& n) { return side == LEFT ? shell.remote(n) : shell.local(n); };

  ASSERT_TRUE(shell.cursor_to(side, "*"));
  shell.keys({"F8"});
  ASSERT_TRUE(shell.wait_for("Delete file(s)?"));
  shell.keys({"Enter"});
  ASSERT_TRUE(shell.wait_shows(side, "*", false));
  EXPECT_FALSE(path_exists(mine("*")));
  for (const char* name : {"a", "b", "[x]", "x"}) EXPECT_TRUE(path_exists(mine(name))) << name;

  // The other side's "x" would be overwritten (and asked about) if "[x]"
  // were read as a set.
  std::remove(theirs("[x]").c_str());
  ASSERT_TRUE(shell.cursor_to(side, "[x]"));
  shell.keys({"F5"});
  EXPECT_TRUE(wait_until([&] { return read_file(theirs("[x]")) == read_file(mine("[x]")); }, 20));
  EXPECT_TRUE(shell.wait_shows(1 - side, "[x]"));
  EXPECT_EQ(read_file(theirs("x")), std::string(side == LEFT ? "server x" : "client x"));
  EXPECT_FALSE(contains(shell.screen().text(), "already exists"));
}

INSTANTIATE_TEST_SUITE_P(Both, ShellLiteralNames, ::testing::Values(LEFT, RIGHT));

// A selected entry that fails: the server has a directory where the file
// should go, and Overwritting lets the copy try to replace it.
class ShellFailure : public ::testing::TestWithParam<char> {};

TEST_P(ShellFailure, AbortRetryIgnoreDoWhatTheySay) {
  char answer = GetParam();
  Shell shell("", "Overwritting = Yes\n");
  for (const char* name : {"f1", "f2", "f3"}) write_file(shell.local(name), std::string("data ") + name);
  ASSERT_EQ(mkdir(shell.remote("f2").c_str(), 0755), 0);
  ASSERT_TRUE(shell.start());
  ASSERT_TRUE(shell.select(LEFT, {"f1", "f2", "f3"}));
  shell.keys({"F5"});
  ASSERT_TRUE(shell.wait_for("An error occurred"));
  EXPECT_TRUE(shell.wait_for("[ Abort ]"));
  if (answer == 'r') {
    // Retry repeats the copy, which now finds room.
    ASSERT_EQ(rmdir(shell.remote("f2").c_str()), 0);
  }
  shell.keys({std::string(1, answer)});
  ASSERT_TRUE(shell.wait_gone("An error occurred"));
  if (answer == 'a') {
    // The rest keeps its selection; nothing after the failure is copied.
    EXPECT_TRUE(wait_until([&] { return shell.mark_of(LEFT, "f1") == " "; }, 10));
    EXPECT_EQ(shell.mark_of(LEFT, "f2"), "*");
    EXPECT_EQ(shell.mark_of(LEFT, "f3"), "*");
    EXPECT_TRUE(shell.wait_shows(RIGHT, "f1"));
    EXPECT_FALSE(path_exists(shell.remote("f3")));
  } else {
    EXPECT_TRUE(shell.wait_shows(RIGHT, "f3"));
    EXPECT_EQ(read_file(shell.remote("f3")), "data f3");
    for (const char* name : {"f1", "f2", "f3"}) EXPECT_EQ(shell.mark_of(LEFT, name), " ") << name;
    if (answer == 'r') {
      EXPECT_EQ(read_file(shell.remote("f2")), "data f2");
    } else {
      EXPECT_TRUE(is_dir(shell.remote("f2")));
    }
  }
  EXPECT_EQ(read_file(shell.remote("f1")), "data f1");
}

INSTANTIATE_TEST_SUITE_P(Answers, ShellFailure, ::testing::Values('a', 'r', 'i'));

// Abort in a move: what was not moved (the failed entry and the rest)
// stays selected once both panels are read again, as after a copy.
TEST(ShellFailure, AbortedMoveKeepsWhatWasNotMovedSelected) {
  Shell shell("", "Overwritting = Yes\n");
  for (const char* name : {"f1", "f2", "f3"}) write_file(shell.local(name), std::string("data ") + name);
  ASSERT_EQ(mkdir(shell.remote("f2").c_str(), 0755), 0);
  ASSERT_TRUE(shell.start());
  ASSERT_TRUE(shell.select(LEFT, {"f1", "f2", "f3"}));
  shell.keys({"F6"});
  ASSERT_TRUE(shell.wait_for("An error occurred with 'f2'.")) << shell.screen().text();
  shell.keys({"a"});
  ASSERT_TRUE(shell.wait_gone("An error occurred"));
  ASSERT_TRUE(shell.wait_shows(LEFT, "f1", false)) << shell.screen().text();
  EXPECT_TRUE(wait_until([&] { return shell.mark_of(LEFT, "f2") == "*" && shell.mark_of(LEFT, "f3") == "*"; }, 10))
      << shell.screen().text();
  EXPECT_TRUE(shell.wait_for("in    2 selected files")) << shell.screen().text();
  EXPECT_EQ(read_file(shell.remote("f1")), "data f1");
  EXPECT_EQ(read_file(shell.local("f2")), "data f2");
  EXPECT_EQ(read_file(shell.local("f3")), "data f3");
}

// The panel that receives a copy or move keeps its cursor on its file and
// its own selection, however many rows arrive above them. Both ways.
struct Receiving {
  int from;  // the panel the command starts from
  const char* key;
};
void PrintTo(const Receiving& c, std::ostream* out) {
  *out << c.key << (c.from == LEFT ? " from client" : " from server");
}

class ShellReceiving : public ::testing::TestWithParam<Receiving> {};

TEST_P(ShellReceiving, KeepsItsCursorFileAndItsSelection) {
  const int from = GetParam().from, to = 1 - from;
  Shell shell;
  for (const char* name : {"a", "b"}) write_file((from == LEFT ? shell.local(name) : shell.remote(name)), name);
  for (const char* name : {"m", "z"}) write_file((to == LEFT ? shell.local(name) : shell.remote(name)), name);
  ASSERT_TRUE(shell.start());
  if (to == RIGHT) shell.keys({"Tab"});
  ASSERT_TRUE(wait_until([&] { return shell.cursor_row(to) >= 0; }, 10));
  ASSERT_TRUE(shell.select(to, {"m"}));
  ASSERT_TRUE(shell.cursor_to(to, "z"));
  shell.keys({"Tab"});
  ASSERT_TRUE(wait_until([&] { return shell.cursor_row(from) >= 0; }, 10));
  ASSERT_TRUE(shell.select(from, {"a", "b"}));
  shell.keys({GetParam().key});
  ASSERT_TRUE(shell.wait_shows(to, "a") && shell.wait_shows(to, "b")) << shell.screen().text();
  EXPECT_TRUE(wait_until([&] { return shell.mark_of(to, "m") == "*"; }, 10)) << shell.screen().text();
  EXPECT_EQ(shell.mark_of(to, "a"), " ");
  EXPECT_EQ(shell.mark_of(to, "z"), " ");
  shell.keys({"Tab"});
  EXPECT_TRUE(wait_until([&] { return shell.cursor_row(to) >= 0 && shell.cursor_row(to) == shell.row_of(to, "z"); }, 10))
      << shell.screen().text();
}

INSTANTIATE_TEST_SUITE_P(Both, ShellReceiving,
                         ::testing::Values(Receiving{LEFT, "F5"}, Receiving{RIGHT, "F5"}, Receiving{LEFT, "F6"},
                                           Receiving{RIGHT, "F6"}));

// After a delete the cursor stays on its file, or on the next one when
// its own went.
class ShellDeleteCursor : public ::testing::TestWithParam<int> {};

TEST_P(ShellDeleteCursor, StaysOnItsFileOrGoesToTheNext) {
  const int side = GetParam();
  Shell shell;
  for (const char* name : {"a", "b", "c", "d"}) write_file(side == LEFT ? shell.local(name) : shell.remote(name), name);
  ASSERT_TRUE(shell.start());
  if (side == RIGHT) shell.keys({"Tab"});
  ASSERT_TRUE(wait_until([&] { return shell.cursor_row(side) >= 0; }, 10));
  ASSERT_TRUE(shell.select(side, {"a", "b"}));
  ASSERT_TRUE(shell.cursor_to(side, "c"));
  shell.keys({"F8"});
  ASSERT_TRUE(shell.wait_for("Delete file(s)?"));
  shell.keys({"Enter"});
  ASSERT_TRUE(shell.wait_shows(side, "a", false) && shell.wait_shows(side, "b", false)) << shell.screen().text();
  EXPECT_TRUE(wait_until([&] { return shell.cursor_row(side) >= 0 && shell.cursor_row(side) == shell.row_of(side, "c"); }, 10))
      << shell.screen().text();
  shell.keys({"F8"});
  ASSERT_TRUE(shell.wait_for("Delete file(s)?"));
  shell.keys({"Enter"});
  ASSERT_TRUE(shell.wait_shows(side, "c", false)) << shell.screen().text();
  EXPECT_TRUE(wait_until([&] { return shell.cursor_row(side) >= 0 && shell.cursor_row(side) == shell.row_of(side, "d"); }, 10))
      << shell.screen().text();
}

INSTANTIATE_TEST_SUITE_P(Both, ShellDeleteCursor, ::testing::Values(LEFT, RIGHT));

TEST(ShellCommands, F6DeclinedOverwriteKeepsTheSource) {
  Shell shell;
  write_file(shell.local("a"), "new");
  write_file(shell.remote("a"), "old");
  ASSERT_TRUE(shell.start_at(LEFT, "a"));
  shell.keys({"F6"});
  ASSERT_TRUE(shell.wait_for("File 'a' already exists. Do you want to overwrite it?"));
  shell.keys({"n"});
  ASSERT_TRUE(shell.wait_gone("already exists"));
  EXPECT_TRUE(wait_until([&] { return shell.cursor_row(LEFT) >= 0 && shell.shows(LEFT, "a"); }, 10));
  EXPECT_EQ(read_file(shell.local("a")), "new");
  EXPECT_EQ(read_file(shell.remote("a")), "old");
}

TEST(ShellCommands, OverwriteQuestionYesReplacesNoSkipsOneCancelStopsTheTree) {
  Shell shell("", "ProcessSubDir = Yes\n");
  for (const char* name : {"a", "b"}) {
    write_file(shell.local(name), std::string("new ") + name);
    write_file(shell.remote(name), std::string("old ") + name);
  }
  mkdir(shell.local("d").c_str(), 0755);
  mkdir(shell.remote("d").c_str(), 0755);
  for (const char* name : {"d/1", "d/2"}) {
    write_file(shell.local(name), "new");
    write_file(shell.remote(name), "old");
  }
  ASSERT_TRUE(shell.start());

  // No for a, then Yes for b: each selected entry is asked about.
  ASSERT_TRUE(shell.select(LEFT, {"a", "b"}));
  shell.keys({"F5"});
  ASSERT_TRUE(shell.wait_for("File 'a' already exists."));
  shell.keys({"n"});
  ASSERT_TRUE(shell.wait_for("File 'b' already exists."));
  shell.keys({"y"});
  ASSERT_TRUE(shell.wait_gone("already exists"));
  EXPECT_TRUE(wait_until([&] { return read_file(shell.remote("b")) == "new b"; }, 10));
  EXPECT_EQ(read_file(shell.remote("a")), "old a");

  // Cancel in a tree: its other file is not asked about, nor sent.
  ASSERT_TRUE(shell.cursor_to(LEFT, "d"));
  shell.keys({"F5"});
  ASSERT_TRUE(shell.wait_for("already exists."));
  shell.keys({"c"});
  // The copy has ended once it says so; no question came before that.
  ASSERT_TRUE(shell.wait_for("Stopped: 0 of 1 entry copied.")) << shell.screen().text();
  EXPECT_FALSE(contains(shell.screen().text(), "already exists"));
  EXPECT_EQ(read_file(shell.remote("d/1")), "old");
  EXPECT_EQ(read_file(shell.remote("d/2")), "old");
}

// A viewer or editor command that records the one argument it was given
// and what the file held.
std::string recording_command(const std::string& dir, const std::string& extra = "") {
  write_file(dir + "/record.sh", "#!/bin/sh\nprintf '%s|' \"$#\" \"$1\" > \"" + dir + "/args\"\ncat \"$1\" > \"" +
                                     dir + "/seen\"\npwd > \"" + dir + "/where\"\n" + extra);
  return "sh " + dir + "/record.sh";
}

TEST(ShellView, F3OnAClientFileRunsTheViewerOnIt) {
  std::string tools = scratch_folder();
  // Without the size and date columns a name shows 37 characters.
  Shell shell("ShowSize = No\nShowDate = No\nViewer = " + recording_command(tools) + "\n");
  const std::string name = "it's \"a b\"; $(touch hacked).txt";
  write_file(shell.local(name), "local text");
  ASSERT_TRUE(shell.start_at(LEFT, name));
  shell.keys({"F3"});
  ASSERT_TRUE(wait_until([&] { return !read_file(tools + "/where").empty(); }, 20));
  EXPECT_EQ(read_file(tools + "/args"), "1|" + name + "|");
  EXPECT_EQ(read_file(tools + "/seen"), "local text");
  EXPECT_FALSE(path_exists(shell.local("hacked")));
  // The screen comes back whole.
  EXPECT_TRUE(shell.wait_for("F10=LQuit"));
  EXPECT_TRUE(shell.wait_shows(LEFT, name));
}

TEST(ShellView, F3OnAServerFileViewsAPrivateCopyAndRemovesIt) {
  std::string tools = scratch_folder(), temp = scratch_folder();
  write_file(temp + "/r.txt", "the user's own file");
  Shell shell("Viewer = " + recording_command(tools) + "\nTempDir = " + temp + "\n");
  write_file(shell.remote("r.txt"), "server text");
  ASSERT_TRUE(shell.start_at(RIGHT, "r.txt"));
  shell.keys({"F3"});
  ASSERT_TRUE(wait_until([&] { return !read_file(tools + "/where").empty(); }, 20));
  EXPECT_EQ(read_file(tools + "/seen"), "server text");
  EXPECT_EQ(read_file(tools + "/args"), "1|r.txt|");
  std::string where = read_file(tools + "/where");
  EXPECT_EQ(where.rfind(real_path(temp) + "/mirvo-view-", 0), 0u) << where;
  // No question about the user's file, which stays; the copy's folder goes.
  EXPECT_TRUE(shell.wait_for("F10=LQuit"));
  EXPECT_FALSE(contains(shell.screen().text(), "already exists"));
  EXPECT_TRUE(wait_until([&] { return !path_exists(where.substr(0, where.size() - 1)); }, 10));
  EXPECT_EQ(read_file(temp + "/r.txt"), "the user's own file");
  EXPECT_FALSE(path_exists(shell.local("r.txt")));
}

// Where a server file's copy for viewing goes: TempDir when set, else
// $TMPDIR, else /tmp.
struct TempCase {
  const char* label;
  bool temp_dir, tmpdir;
};

class ShellViewTemp : public ::testing::TestWithParam<TempCase> {};

TEST_P(ShellViewTemp, F3OnAServerFileCopiesIntoTheRightFolder) {
  const TempCase& c = GetParam();
  std::string tools = scratch_folder(), setting = scratch_folder(), variable = scratch_folder();
  Shell shell("Viewer = " + recording_command(tools) + "\n" + (c.temp_dir ? "TempDir = " + setting + "\n" : ""), "",
              {}, c.tmpdir ? std::vector<std::string>{"TMPDIR=" + variable} : std::vector<std::string>{});
  write_file(shell.remote("r.txt"), "server text");
  ASSERT_TRUE(shell.start_at(RIGHT, "r.txt"));
  shell.keys({"F3"});
  ASSERT_TRUE(wait_until([&] { return !read_file(tools + "/where").empty(); }, 20)) << shell.screen().text();
  EXPECT_EQ(read_file(tools + "/seen"), "server text");
  std::string where = read_file(tools + "/where");
  std::string folder = c.temp_dir ? real_path(setting) : c.tmpdir ? real_path(variable) : real_path("/tmp");
  EXPECT_EQ(where.rfind(folder + "/mirvo-view-", 0), 0u) << where;
  EXPECT_TRUE(shell.wait_for("F10=LQuit"));
  EXPECT_FALSE(contains(shell.screen().text(), "Path to TMP"));
  EXPECT_TRUE(wait_until([&] { return !path_exists(where.substr(0, where.size() - 1)); }, 10));
  EXPECT_FALSE(path_exists(shell.local("r.txt")));
}

INSTANTIATE_TEST_SUITE_P(Folders, ShellViewTemp,
                         ::testing::Values(TempCase{"TempDirWins", true, true}, TempCase{"ThenTMPDIR", false, true},
                                           TempCase{"ThenSlashTmp", false, false}),
                         [](const auto& p) { return std::string(p.param.label); });

// Without a Viewer command the internal viewer shows the file; a server
// file's private copy lives only while it is shown.
class ShellInternalView : public ::testing::TestWithParam<int> {};

TEST_P(ShellInternalView, F3ShowsTheFileAndEscapeComesBack) {
  int side = GetParam();
  std::string temp = scratch_folder();
  Shell shell("TempDir = " + temp + "\n");
  write_file(side == LEFT ? shell.local("t.txt") : shell.remote("t.txt"), "first line\nsecond line\n");
  ASSERT_TRUE(shell.start_at(side, "t.txt"));
  shell.keys({"F3"});
  ASSERT_TRUE(shell.wait_for("'t.txt' Line: 1"));
  EXPECT_TRUE(shell.wait_for("second line"));
  auto in_temp = [&] {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp)) n += entry.exists();
    return n;
  };
  EXPECT_EQ(in_temp(), side == LEFT ? 0 : 1);
  shell.keys({"Escape"});
  ASSERT_TRUE(shell.wait_for("F10=LQuit"));
  EXPECT_TRUE(shell.wait_shows(side, "t.txt"));
  EXPECT_TRUE(wait_until([&] { return in_temp() == 0; }, 10));
  EXPECT_FALSE(side == RIGHT && path_exists(shell.local("t.txt")));
}

INSTANTIATE_TEST_SUITE_P(Both, ShellInternalView, ::testing::Values(LEFT, RIGHT));

TEST(ShellEdit, WithoutAnEditorCommandSaysSo) {
  Shell shell;
  write_file(shell.local("a.txt"), "text");
  ASSERT_TRUE(shell.start_at(LEFT, "a.txt"));
  shell.keys({"F4"});
  EXPECT_TRUE(shell.wait_for("No editor is set.")) << shell.screen().text();
  for (const char* how : {"F9", "Set options", "Path", "Editor setting", "$VISUAL", "$EDITOR"})
    EXPECT_TRUE(contains(shell.screen().text(), how)) << how << shell.screen().text();
}

// Which editor F4 runs: the Editor setting when set, else $VISUAL, else
// $EDITOR. Each candidate is a script that writes its own name.
struct EditorCase {
  const char* label;
  bool setting, visual, editor;
  const char* expected;
};

class ShellEditor : public ::testing::TestWithParam<EditorCase> {};

TEST_P(ShellEditor, F4RunsTheFirstEditorThatIsSet) {
  const EditorCase& c = GetParam();
  std::string tools = scratch_folder();
  auto editor = [&](const std::string& who) {
    write_file(tools + "/" + who + ".sh", "#!/bin/sh\nprintf '" + who + "' > \"" + tools + "/ran\"\n");
    return "sh " + tools + "/" + who + ".sh";
  };
  std::vector<std::string> environment;
  if (c.visual) environment.push_back("VISUAL=" + editor("visual"));
  if (c.editor) environment.push_back("EDITOR=" + editor("editor"));
  Shell shell(c.setting ? "Editor = " + editor("setting") + "\n" : "", "", {}, environment);
  write_file(shell.local("a.txt"), "text\n");
  ASSERT_TRUE(shell.start_at(LEFT, "a.txt"));
  shell.keys({"F4"});
  ASSERT_TRUE(wait_until([&] { return !read_file(tools + "/ran").empty(); }, 20)) << shell.screen().text();
  EXPECT_EQ(read_file(tools + "/ran"), c.expected);
  EXPECT_TRUE(shell.wait_for("F10=LQuit"));
  EXPECT_FALSE(contains(shell.screen().text(), "No editor is set"));
}

INSTANTIATE_TEST_SUITE_P(Choices, ShellEditor,
                         ::testing::Values(EditorCase{"SettingWins", true, true, true, "setting"},
                                           EditorCase{"ThenVISUAL", false, true, true, "visual"},
                                           EditorCase{"ThenEDITOR", false, false, true, "editor"}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST(ShellEdit, AnEditorCommandChangesTheClientFile) {
  std::string tools = scratch_folder();
  Shell shell("Editor = " + recording_command(tools, "printf 'edited\\n' >> \"$1\"\n") + "\n");
  write_file(shell.local("a.txt"), "text\n");
  ASSERT_TRUE(shell.start_at(LEFT, "a.txt"));
  shell.keys({"F4"});
  ASSERT_TRUE(wait_until([&] { return read_file(shell.local("a.txt")) == "text\nedited\n"; }, 20));
  EXPECT_EQ(read_file(tools + "/args"), "1|a.txt|");
  EXPECT_TRUE(shell.wait_for("F10=LQuit"));
}

TEST(ShellEdit, AServerFileIsNotEdited) {
  std::string tools = scratch_folder();
  Shell shell("Editor = " + recording_command(tools) + "\n");
  write_file(shell.remote("r.txt"), "text");
  ASSERT_TRUE(shell.start_at(RIGHT, "r.txt"));
  shell.keys({"F4"});
  EXPECT_TRUE(shell.wait_for("Remote files editing is not supported yet."));
  EXPECT_FALSE(path_exists(tools + "/args"));
}

TEST(ShellInterpreter, F2ThenExitRereadsBothPanels) {
  Shell shell;
  mkdir(shell.remote("sub").c_str(), 0755);
  write_file(shell.remote("sub/inside"), "x");
  ASSERT_TRUE(shell.start());
  shell.keys({"F2"});
  ASSERT_TRUE(shell.wait_for("Type EXIT to return back to MirvoShell"));
  shell.screen().type("LMD made_here\n");
  ASSERT_TRUE(wait_until([&] { return is_dir(shell.local("made_here")); }, 20));
  shell.screen().type("cd sub\n");
  ASSERT_TRUE(shell.wait_for("Directory on server is now"));
  shell.screen().type("EXIT\n");
  ASSERT_TRUE(shell.wait_for("F10=LQuit"));
  EXPECT_TRUE(shell.wait_shows(LEFT, "made_here"));
  EXPECT_TRUE(shell.wait_shows(RIGHT, "inside"));
  EXPECT_TRUE(is_dir(shell.local("made_here")));
}

// Both panels on one folder (the server's "cd" to the client's folder
// through F2): a move, or a copy that would overwrite, is refused before
// anything crosses or is deleted, from either panel.
struct OntoItself {
  const char* what;
  int side;
  const char* settings;
  std::vector<std::string> keys;  // with the cursor on p.txt
};
void PrintTo(const OntoItself& c, std::ostream* out) { *out << c.what; }

class ShellOntoItself : public ::testing::TestWithParam<OntoItself> {};

TEST_P(ShellOntoItself, IsRefusedAndEveryFileStays) {
  const OntoItself& c = GetParam();
  Shell shell("", c.settings);
  write_file(shell.local("p.txt"), "p");
  write_file(shell.local("q.txt"), "q");
  ASSERT_TRUE(shell.start());
  shell.keys({"F2"});
  ASSERT_TRUE(shell.wait_for("Type EXIT to return back to MirvoShell"));
  shell.screen().type("cd " + shell.local("") + "\n");
  ASSERT_TRUE(shell.wait_for("Directory on server is now"));
  shell.screen().type("EXIT\n");
  ASSERT_TRUE(shell.wait_shows(RIGHT, "q.txt"));
  if (c.side == RIGHT) shell.keys({"Tab"});
  ASSERT_TRUE(wait_until([&] { return shell.cursor_row(c.side) >= 0; }, 10));
  ASSERT_TRUE(shell.cursor_to(c.side, "p.txt"));
  shell.keys(c.keys);
  ASSERT_TRUE(shell.wait_for("Source and destination are the same folder")) << shell.screen().text();
  EXPECT_FALSE(contains(shell.screen().text(), "already exists")) << shell.screen().text();
  shell.keys({"Enter"});
  ASSERT_TRUE(shell.wait_gone("Source and destination"));
  EXPECT_EQ(read_file(shell.local("p.txt")), "p");
  EXPECT_EQ(read_file(shell.local("q.txt")), "q");
  // Nothing of the test's own is left behind.
  EXPECT_EQ(scan_order(shell.local("")).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellOntoItself,
    ::testing::Values(OntoItself{"F6 from the client", LEFT, "", {"F6"}},
                      OntoItself{"F6 from the server", RIGHT, "", {"F6"}},
                      OntoItself{"F5 that would overwrite", LEFT, "", {"F5"}},
                      OntoItself{"+ F6 with Always overwrite", LEFT, "Overwritting = Yes\n", {"+", "Enter", "F6"}}));

TEST(ShellProgress, ABoxWithTheNameAndAGrowingBarWhileSeveralMegabytesCross) {
  // In the heavy tests' queue: beside another pair moving megabytes both
  // crawl. The turn is taken before any of the test's own time limits run.
  mirvo::testing::Turn turn;
  Shell shell;
  const std::string data = random_bytes(2 * 1024 * 1024, 7);
  write_file(shell.local("big.bin"), data);
  ASSERT_TRUE(shell.start_at(LEFT, "big.bin"));
  // The server runs in short slices until the box has been seen part full,
  // so that the middle of the copy lasts however fast the machine is.
  auto slow =
      std::make_unique<Throttle>(shell.session().server().pid, [&] { return bytes_in(shell.session().server_dir()); });
  shell.keys({"F5"});
  // 8 rows of 60 columns at row (25 - 8 - 1) / 2, column (80 - 60) / 2.
  const std::string block = "\xe2\x96\x88";
  bool boxed = false, partial = false;
  std::string last_bar;
  auto arrived = [&] {
    struct stat st;
    return stat(shell.remote("big.bin").c_str(), &st) == 0 && static_cast<size_t>(st.st_size) == data.size();
  };
  wait_until(
      [&] {
        auto cells = shell.screen().cells();
        if (cells.size() > 15 && Screen::span(cells[9], 11, 8) == "big.bin ") {
          boxed = Screen::span(cells[8], 10, 1) == "\xe2\x94\x8c" && Screen::span(cells[15], 69, 1) == "\xe2\x94\x98";
          std::string bar = Screen::span(cells[10], 11, 58);
          last_bar = bar;
          int full = 0;
          for (size_t at = bar.find(block); at != std::string::npos; at = bar.find(block, at + 1)) ++full;
          partial = partial || (full > 0 && full < 58);
        }
        return (boxed && partial) || arrived();
      },
      600);  // generous: beside busy processes a copy crawls
  slow.reset();
  EXPECT_TRUE(boxed) << shell.screen().text();
  EXPECT_TRUE(partial) << last_bar;
  ASSERT_TRUE(wait_until(arrived, 600));
  // The box goes with the transfer.
  EXPECT_TRUE(wait_until([&] { return Screen::span(shell.screen().cells()[9], 11, 8) != "big.bin "; }, 20));
  EXPECT_TRUE(read_file(shell.remote("big.bin")) == data);
}

// Moves and copies of trees holding what cannot cross, both ways: an empty
// folder, a tree with empty folders and a FIFO, a tree with a file nobody
// may read. Afterwards every entry is at the destination or still at the
// source (a move keeps at the source only what did not arrive), and a box
// names what stayed.
struct TreeMove {
  int side;
  bool move;
};
void PrintTo(const TreeMove& t, std::ostream* out) {
  *out << (t.move ? "F6 " : "F5 ") << (t.side == LEFT ? "from client" : "from server");
}

class ShellTrees : public ::testing::TestWithParam<TreeMove> {};

TEST_P(ShellTrees, WhatCannotCrossStaysAndIsNamed) {
  const TreeMove& param = GetParam();
  struct Case {
    const char* what;
    std::vector<std::string> folders, files;
    std::string fifo, locked;  // the entry that cannot cross, if any
    const char* put_reason;    // as the box gives it when the client sends
  } cases[] = {
      {"empty folder", {"t"}, {}, "", "", ""},
      {"empty folders and a FIFO", {"t", "t/e1", "t/e2", "t/e2/e3", "t/sub"}, {"t/a.txt", "t/sub/b.txt"},
       "t/sub/pipe", "", "a FIFO"},
      {"an unreadable file", {"t", "t/z"}, {"t/a.txt", "t/z/c.txt"}, "", "t/locked", "can not be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shell shell("", "ProcessSubDir = Yes\n", without_read_override());
    auto from = [&](const std::string& n) { return param.side == LEFT ? shell.local(n) : shell.remote(n); };
    auto to = [&](const std::string& n) { return param.side == LEFT ? shell.remote(n) : shell.local(n); };
    for (const std::string& d : c.folders) ASSERT_EQ(mkdir(from(d).c_str(), 0755), 0);
    for (const std::string& f : c.files) write_file(from(f), "content of " + f);
    std::string stays = c.fifo.empty() ? c.locked : c.fifo;
    if (!c.fifo.empty()) {
      ASSERT_EQ(mkfifo(from(c.fifo).c_str(), 0644), 0);
    }
    if (!c.locked.empty()) {
      write_file(from(c.locked), "secret");
      ASSERT_EQ(chmod(from(c.locked).c_str(), 0), 0);
    }
    ASSERT_TRUE(shell.start_at(param.side, "t"));
    shell.keys({param.move ? "F6" : "F5"});
    if (!stays.empty()) {
      ASSERT_TRUE(shell.wait_for(stays + ":")) << shell.screen().text();
      std::string box = shell.screen().text();
      EXPECT_TRUE(contains(box, param.move ? "not moved" : "not copied")) << box;
      EXPECT_TRUE(contains(box, param.side == LEFT ? c.put_reason : "did not arrive")) << box;
      shell.keys({"Enter"});
      ASSERT_TRUE(shell.wait_gone(stays + ":"));
    }
    ASSERT_TRUE(shell.wait_shows(1 - param.side, "t"));
    if (param.move && stays.empty()) {
      ASSERT_TRUE(shell.wait_shows(param.side, "t", false));
    }
    // A folder that holds what stayed stays with it.
    auto holds_stay = [&](const std::string& d) { return !stays.empty() && stays.rfind(d + "/", 0) == 0; };
    for (const std::string& d : c.folders) {
      EXPECT_TRUE(is_dir(to(d))) << d;
      EXPECT_EQ(is_dir(from(d)), !param.move || holds_stay(d)) << d;
    }
    for (const std::string& f : c.files) {
      EXPECT_EQ(read_file(to(f)), "content of " + f) << f;
      EXPECT_EQ(path_exists(from(f)), !param.move) << f;
    }
    if (!stays.empty()) {
      struct stat st;
      EXPECT_EQ(lstat(from(stays).c_str(), &st), 0) << stays;
      EXPECT_FALSE(path_exists(to(stays))) << stays;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothWays, ShellTrees,
                         ::testing::Values(TreeMove{LEFT, false}, TreeMove{LEFT, true}, TreeMove{RIGHT, false},
                                           TreeMove{RIGHT, true}));

// F6 of a link to a folder, or of a folder holding one, moves what the
// link shows and removes only the link: what it leads to, a further link
// there included, stays whole.
class ShellMoveLinks : public ::testing::TestWithParam<int> {};

TEST_P(ShellMoveLinks, MoveWhatTheLinkShowsAndRemoveOnlyTheLink) {
  const int side = GetParam();
  struct Case {
    const char* moved;
    std::vector<std::pair<std::string, std::string>> arriving;  // on the other side, and what it holds
  } cases[] = {
      {"dirlink", {{"dirlink/k1", "K/k1"}, {"dirlink/sub/k2", "K/sub/k2"}, {"dirlink/inner/m1", "M/m1"}}},
      {"tree",
       {{"tree/t.txt", "tree/t.txt"},
        {"tree/outlink/k1", "K/k1"},
        {"tree/outlink/sub/k2", "K/sub/k2"},
        {"tree/outlink/inner/m1", "M/m1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moved);
    Shell shell("", "ProcessSubDir = Yes\n");
    auto from = [&](const std::string& n) { return side == LEFT ? shell.local(n) : shell.remote(n); };
    auto to = [&](const std::string& n) { return side == LEFT ? shell.remote(n) : shell.local(n); };
    for (const char* d : {"K", "K/sub", "M", "tree"}) ASSERT_EQ(mkdir(from(d).c_str(), 0755), 0);
    const std::vector<std::string> kept = {"K/k1", "K/sub/k2", "M/m1"};
    for (const std::string& f : kept) write_file(from(f), f);
    write_file(from("tree/t.txt"), "tree/t.txt");
    ASSERT_EQ(symlink("K", from("dirlink").c_str()), 0);
    ASSERT_EQ(symlink("../K", from("tree/outlink").c_str()), 0);
    ASSERT_EQ(symlink("../M", from("K/inner").c_str()), 0);
    ASSERT_TRUE(shell.start_at(side, c.moved));
    shell.keys({"F6"});
    struct stat st;
    EXPECT_TRUE(wait_until([&] { return lstat(from(c.moved).c_str(), &st) != 0; }, 20)) << c.moved;
    // Reloaded, so no box about what was not moved is waiting.
    EXPECT_TRUE(wait_until([&] { return shell.shows(side, "K") && !shell.shows(side, c.moved); }, 20))
        << shell.screen().text();
    for (const auto& [f, content] : c.arriving) EXPECT_EQ(read_file(to(f)), content) << f;
    for (const std::string& f : kept) EXPECT_EQ(read_file(from(f)), f) << f;
    EXPECT_EQ(lstat(from("K/inner").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
}

INSTANTIATE_TEST_SUITE_P(BothWays, ShellMoveLinks, ::testing::Values(LEFT, RIGHT));

// F8 on the home folder (each side's HOME is the folder "home" in its own
// folder) is refused, and everything in it stays.
class ShellDeleteHome : public ::testing::TestWithParam<int> {};

TEST_P(ShellDeleteHome, IsRefusedAndNothingGoes) {
  const int side = GetParam();
  Shell shell("", "ProcessSubDir = Yes\n", {"/bin/sh", "-c", "HOME=\"$PWD/home\" exec \"$@\"", "sh"});
  auto at = [&](const std::string& n) { return side == LEFT ? shell.local(n) : shell.remote(n); };
  ASSERT_EQ(mkdir(at("home").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(at("home/docs").c_str(), 0755), 0);
  write_file(at("home/keep.txt"), "keep");
  write_file(at("home/docs/d.txt"), "d");
  ASSERT_TRUE(shell.start_at(side, "home"));
  shell.keys({"F8"});
  ASSERT_TRUE(shell.wait_for("Delete file(s)?"));
  shell.keys({"Enter"});
  ASSERT_TRUE(shell.wait_for("'home' not deleted")) << shell.screen().text();
  EXPECT_TRUE(shell.wait_for(side == LEFT ? "Refused: that would delete" : "the server could not delete all of"))
      << shell.screen().text();
  EXPECT_EQ(read_file(at("home/keep.txt")), "keep");
  EXPECT_EQ(read_file(at("home/docs/d.txt")), "d");
}

INSTANTIATE_TEST_SUITE_P(BothSides, ShellDeleteHome, ::testing::Values(LEFT, RIGHT));

// "No" at the overwrite question skips that file alone: the rest of its
// folder still crosses, both ways, by copy and by move; a move keeps the
// declined file at its source. The declined file is the first the walk
// meets, so that all the others come after it.
class ShellDeclinedInTree : public ::testing::TestWithParam<TreeMove> {};

TEST_P(ShellDeclinedInTree, NoSkipsThatFileAndTheRestOfTheFolderCrosses) {
  const TreeMove& param = GetParam();
  Shell shell("", "ProcessSubDir = Yes\n");
  auto from = [&](const std::string& n) { return param.side == LEFT ? shell.local(n) : shell.remote(n); };
  auto to = [&](const std::string& n) { return param.side == LEFT ? shell.remote(n) : shell.local(n); };
  ASSERT_EQ(mkdir(from("d").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(to("d").c_str(), 0755), 0);
  const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
  for (const std::string& n : names) write_file(from("d/" + n), "new " + n);
  const std::string b = scan_order(from("d")).front();
  write_file(to("d/" + b), "old " + b);
  ASSERT_TRUE(shell.start_at(param.side, "d"));
  shell.keys({param.move ? "F6" : "F5"});
  ASSERT_TRUE(shell.wait_for("File 'd/" + b + "' already exists.")) << shell.screen().text();
  shell.keys({"n"});
  ASSERT_TRUE(shell.wait_gone("already exists"));
  for (const std::string& n : names) {
    if (n == b) continue;
    EXPECT_TRUE(wait_until([&] { return read_file(to("d/" + n)) == "new " + n; }, 20)) << n;
    if (param.move) {
      EXPECT_TRUE(wait_until([&] { return !path_exists(from("d/" + n)); }, 20)) << n;
    } else {
      EXPECT_EQ(read_file(from("d/" + n)), "new " + n) << n;
    }
  }
  EXPECT_EQ(read_file(to("d/" + b)), "old " + b);
  EXPECT_EQ(read_file(from("d/" + b)), "new " + b);
  EXPECT_FALSE(contains(shell.screen().text(), "did not arrive")) << shell.screen().text();
}

INSTANTIATE_TEST_SUITE_P(BothWays, ShellDeclinedInTree,
                         ::testing::Values(TreeMove{LEFT, false}, TreeMove{LEFT, true}, TreeMove{RIGHT, false},
                                           TreeMove{RIGHT, true}));

// A failure of F5, F6, F7 or F8 on the entry under the cursor is named with
// its reason in a box; so is every failed entry of a selection, and several
// are summed up in one box at the end.
TEST(ShellFailures, EveryFailedEntryIsNamedWithItsReason) {
  struct Case {
    const char* what;
    int side;
    std::function<void(Shell&)> prepare;
    std::vector<std::string> keys;      // from the entry "x" under the cursor
    std::vector<std::string> expected;  // parts of the box
  } cases[] = {
      {"a file too large for the wire", LEFT,
       [](Shell& s) {
         write_file(s.local("x"), "");
         ASSERT_EQ(truncate(s.local("x").c_str(), off_t{1} << 32), 0);  // sparse
       },
       {"F5"}, {"'x' not copied:", "4 GiB or larger"}},
      {"a file the client cannot create", RIGHT,
       [](Shell& s) {
         write_file(s.remote("x"), "server x");
         ASSERT_EQ(mkdir(s.local("x").c_str(), 0755), 0);
         write_file(s.local("x/inside"), "");
       },
       {"F5"}, {"'x' not copied:", "can not be created on the client"}},
      {"a move whose copy failed", RIGHT,
       [](Shell& s) {
         write_file(s.remote("x"), "server x");
         ASSERT_EQ(mkdir(s.local("x").c_str(), 0755), 0);
         write_file(s.local("x/inside"), "");
       },
       {"F6"}, {"'x' not moved:", "can not be created on the client"}},
      {"a failed remote delete", RIGHT,
       [](Shell& s) {
         ASSERT_EQ(mkdir(s.remote("x").c_str(), 0755), 0);
         write_file(s.remote("x/kept"), "");
         ASSERT_EQ(chmod(s.remote("x").c_str(), 0555), 0);  // nothing in it may go
       },
       {"F8", "Enter"}, {"'x' not deleted:", "the server could not delete all of it"}},
      {"a failed local delete", LEFT,
       [](Shell& s) {
         ASSERT_EQ(mkdir(s.local("x").c_str(), 0755), 0);
         write_file(s.local("x/kept"), "");
         ASSERT_EQ(chmod(s.local("x").c_str(), 0555), 0);
       },
       {"F8", "Enter"}, {"1 of 1 not deleted:", "x/kept: can not be deleted: Permission denied"}},
      {"a folder name already taken", LEFT, [](Shell& s) { write_file(s.local("x"), ""); },
       {"F7", "=x", "Enter"}, {"Can not create that directory: 'x': File exists."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shell shell("", "Overwritting = Yes\n", without_read_override());
    c.prepare(shell);
    ASSERT_TRUE(shell.start_at(c.side, "x"));
    shell.screen().press(c.keys);
    for (const std::string& part : c.expected) EXPECT_TRUE(shell.wait_for(part)) << part << "\n" << shell.screen().text();
    chmod(shell.remote("x").c_str(), 0755);
    chmod(shell.local("x").c_str(), 0755);
  }
}

// F6 of one file that arrives but cannot be deleted here names that one
// file, not two entries: its copy and its delete are one entry.
TEST(ShellFailures, AMovedFileKeptAtTheSourceIsOneEntry) {
  Shell shell("", "", without_read_override());
  ASSERT_EQ(mkdir(shell.local("ro").c_str(), 0755), 0);
  write_file(shell.local("ro/x"), "x");
  ASSERT_EQ(chmod(shell.local("ro").c_str(), 0555), 0);  // nothing in it may go
  ASSERT_TRUE(shell.start_at(LEFT, "ro"));
  shell.keys({"Enter"});
  ASSERT_TRUE(shell.wait_shows(LEFT, "x"));
  ASSERT_TRUE(shell.cursor_to(LEFT, "x"));
  shell.keys({"F6"});
  EXPECT_TRUE(shell.wait_for("'x' not moved: arrived, but can not be deleted here")) << shell.screen().text();
  EXPECT_FALSE(contains(shell.screen().text(), "of 2 not moved")) << shell.screen().text();
  EXPECT_EQ(read_file(shell.remote("x")), "x");
  EXPECT_EQ(read_file(shell.local("ro/x")), "x");
  chmod(shell.local("ro").c_str(), 0755);
}

TEST(ShellFailures, SeveralFailuresOfASelectionAreSummedUpInOneBox) {
  Shell shell;
  for (const char* name : {"big1", "big2"}) {
    write_file(shell.local(name), "");
    ASSERT_EQ(truncate(shell.local(name).c_str(), off_t{1} << 32), 0);
  }
  write_file(shell.local("small"), "small");
  ASSERT_TRUE(shell.start());
  ASSERT_TRUE(shell.select(LEFT, {"big1", "big2", "small"}));
  shell.keys({"F5"});
  for (const char* name : {"big1", "big2"}) {
    // Each failure is asked about with its reason.
    ASSERT_TRUE(shell.wait_for(std::string("An error occurred with '") + name + "'."));
    EXPECT_TRUE(shell.wait_for("4 GiB or larger")) << shell.screen().text();
    shell.keys({"i"});
    ASSERT_TRUE(shell.wait_gone(std::string("An error occurred with '") + name + "'."));
  }
  ASSERT_TRUE(shell.wait_for("2 of 3 not copied:")) << shell.screen().text();
  std::string box = shell.screen().text();
  EXPECT_TRUE(contains(box, "big1: 4 GiB or larger")) << box;
  EXPECT_TRUE(contains(box, "big2: 4 GiB or larger")) << box;
  EXPECT_EQ(read_file(shell.remote("small")), "small");
}

// While case does not count, two server files whose names differ only in
// case cross under one name; a move deletes neither of them there.
TEST(ShellMoveCase, ANameThatStandsForTwoServerFilesDeletesNeither) {
  Shell shell("", "ProcessSubDir = Yes\nCaseSensitive = No\nOverwritting = Yes\n");
  ASSERT_EQ(mkdir(shell.remote("t").c_str(), 0755), 0);
  write_file(shell.remote("t/Dup.txt"), "upper");
  write_file(shell.remote("t/dup.txt"), "lower");
  write_file(shell.remote("t/other.txt"), "other");
  ASSERT_TRUE(shell.start_at(RIGHT, "t"));
  shell.keys({"F6"});
  ASSERT_TRUE(shell.wait_for("t/dup.txt:")) << shell.screen().text();
  EXPECT_TRUE(shell.wait_for("more than one entry")) << shell.screen().text();
  shell.keys({"Enter"});
  ASSERT_TRUE(shell.wait_gone("t/dup.txt:"));
  EXPECT_TRUE(wait_until([&] { return !path_exists(shell.remote("t/other.txt")); }, 20));
  EXPECT_EQ(read_file(shell.local("t/other.txt")), "other");
  EXPECT_EQ(read_file(shell.remote("t/Dup.txt")), "upper");
  EXPECT_EQ(read_file(shell.remote("t/dup.txt")), "lower");
}

// While case does not count, a selection of client entries whose names
// differ only in case (files, and folders holding the same file) crosses
// the first of each pair; the second is refused as a failure and, by a
// move, kept. No content is lost and the server holds one of each pair.
class ShellCasePairs : public ::testing::TestWithParam<bool> {};

TEST_P(ShellCasePairs, TheSecondOfEachPairIsRefusedAndKept) {
  bool move = GetParam();
  Shell shell("", "ProcessSubDir = Yes\nCaseSensitive = No\nOverwritting = Yes\n");
  write_file(shell.local("Dup.TXT"), "upper");
  write_file(shell.local("dup.txt"), "lower");
  ASSERT_EQ(mkdir(shell.local("T1").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(shell.local("t1").c_str(), 0755), 0);
  write_file(shell.local("T1/f"), "upper f");
  write_file(shell.local("t1/f"), "lower f");
  ASSERT_TRUE(shell.start());
  // The panel shows both of a pair as one lower-case name: "+" selects all.
  shell.keys({"+", "Enter"});
  ASSERT_TRUE(wait_until([&] { return shell.mark_of(LEFT, "dup.txt") == "*"; }, 10)) << shell.screen().text();
  shell.keys({move ? "F6" : "F5"});
  // Folders come first in the panel; each second of a pair is asked about.
  for (const char* name : {"t1", "dup.txt"}) {
    std::string box = std::string("An error occurred with '") + name + "'.";
    ASSERT_TRUE(shell.wait_for(box)) << shell.screen().text();
    EXPECT_TRUE(shell.wait_for("a file of the same name in")) << shell.screen().text();
    shell.keys({"i"});
    ASSERT_TRUE(shell.wait_gone(box));
  }
  // Summed up: the two that stayed, with their reason.
  ASSERT_TRUE(shell.wait_for(move ? "not moved:" : "not copied:")) << shell.screen().text();
  std::string box = shell.screen().text();
  EXPECT_TRUE(contains(box, " 2 of ") && contains(box, "t1/f: a file") && contains(box, "dup.txt: a file")) << box;
  shell.keys({"Enter"});
  ASSERT_TRUE(shell.wait_gone(move ? "not moved" : "not copied"));
  struct Pair {
    std::string upper, lower, upper_content, lower_content;
  } pairs[] = {{"Dup.TXT", "dup.txt", "upper", "lower"}, {"T1/f", "t1/f", "upper f", "lower f"}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.lower);
    // Exactly one of the pair is on the server; the other is still here.
    std::string there = read_file(shell.remote(p.lower));
    if (there.empty()) there = read_file(shell.remote(p.upper));
    ASSERT_TRUE(there == p.upper_content || there == p.lower_content) << there;
    bool upper_went = there == p.upper_content;
    EXPECT_EQ(read_file(shell.local(upper_went ? p.lower : p.upper)), upper_went ? p.lower_content : p.upper_content);
    EXPECT_EQ(path_exists(shell.local(upper_went ? p.upper : p.lower)), !move);
  }
  EXPECT_EQ(scan_order(shell.remote("")).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(CopyAndMove, ShellCasePairs, ::testing::Bool());

// A listing line pads names with blanks and cuts them at 99 characters, so
// rows of the server's panel may read the same as another file's name. Such
// a row is refused with the reason, and nothing is sent, moved or deleted.
struct DoubtfulRow {
  std::vector<std::string> files;  // on the server; a name ending in "/" is a folder holding "inside"
  int row;                         // the entry's place below ".."
  const char* key;
  const char* reason;
};
void PrintTo(const DoubtfulRow& c, std::ostream* out) {
  *out << c.key << " on row " << c.row << " of " << c.files.size();
}

class ShellDoubtfulServerRow : public ::testing::TestWithParam<DoubtfulRow> {};

const std::string N99(99, 'n');

TEST_P(ShellDoubtfulServerRow, IsRefusedWithItsReasonAndNothingMoves) {
  const DoubtfulRow& c = GetParam();
  Shell shell;
  auto file_of = [&](const std::string& name) {
    return name.back() == '/' ? shell.remote(name + "inside") : shell.remote(name);
  };
  for (const std::string& name : c.files) {
    if (name.back() == '/') mkdir(shell.remote(name).c_str(), 0755);
    write_file(file_of(name), "server " + name);
  }
  ASSERT_TRUE(shell.start_at(RIGHT, ".."));
  std::string path_row = shell.row(2);
  for (int i = 0; i < c.row; ++i) {
    int at = shell.cursor_row(RIGHT);
    shell.keys({"Down"});
    ASSERT_TRUE(wait_until([&] { return shell.cursor_row(RIGHT) == at + 1; }, 10));
  }
  shell.keys({c.key});
  if (std::string(c.key) == "F8") {
    ASSERT_TRUE(shell.wait_for("Delete file(s)?"));
    shell.keys({"Enter"});
  }
  ASSERT_TRUE(shell.wait_for(c.reason)) << shell.screen().text();
  shell.keys({"Enter"});
  EXPECT_TRUE(shell.wait_gone(c.reason));
  for (const std::string& name : c.files) EXPECT_EQ(read_file(file_of(name)), "server " + name) << name;
  EXPECT_TRUE(std::filesystem::is_empty(shell.local(""))) << "something arrived";
  EXPECT_EQ(shell.row(2), path_row) << "the panel left its folder";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellDoubtfulServerRow,
    ::testing::Values(DoubtfulRow{{"dup", "dup "}, 2, "F8", "Two entries on the server read"},
                      DoubtfulRow{{"dup", "dup "}, 1, "F5", "Two entries on the server read"},
                      DoubtfulRow{{"trail  "}, 1, "F5", "The server has no entry named exactly"},
                      DoubtfulRow{{"trail  "}, 1, "F6", "The server has no entry named exactly"},
                      DoubtfulRow{{N99, N99 + "xyz"}, 2, "F5", "Two entries on the server read"},
                      DoubtfulRow{{N99 + "xyz"}, 1, "F8", "The server has no entry named exactly"},
                      DoubtfulRow{{"dup/", "dup /"}, 2, "Enter", "Two entries on the server read"}));

// In a selection a refused server row is one failure like any other: its
// box names the entry with the reason, no box of its own comes first, and
// Ignore goes on with the rest.
TEST(ShellDoubtfulServerRow, InASelectionTheReasonStandsInTheFailureBox) {
  Shell shell;
  write_file(shell.remote("ok"), "server ok");
  write_file(shell.remote("trail  "), "server trail");
  ASSERT_TRUE(shell.start_at(RIGHT, "ok"));
  ASSERT_TRUE(shell.select(RIGHT, {"ok", "trail"}));
  shell.keys({"F5"});
  ASSERT_TRUE(shell.wait_for("An error occurred with 'trail'.")) << shell.screen().text();
  std::string box = shell.screen().text();
  EXPECT_TRUE(contains(box, "not copied: The server has no entry")) << box;
  EXPECT_FALSE(contains(box, "0 of")) << box;
  shell.keys({"i"});
  EXPECT_TRUE(shell.wait_gone("An error occurred"));
  EXPECT_TRUE(wait_until([&] { return read_file(shell.local("ok")) == "server ok"; }, 20));
  EXPECT_FALSE(path_exists(shell.local("trail")));
  EXPECT_FALSE(path_exists(shell.local("trail  ")));
}

// This computer's panel keeps each entry's whole name: the row acts on its
// own file even where the listing line reads like another's.
TEST(ShellExactNames, ClientRowsActOnTheirOwnEntry) {
  Shell shell;
  for (const char* name : {"dup", "dup ", "trail  "}) write_file(shell.local(name), std::string("client ") + name);
  write_file(shell.local(N99), "client short");
  write_file(shell.local(N99 + "xyz"), "client long");
  write_file(shell.remote(N99), "server short");
  ASSERT_TRUE(shell.start_at(LEFT, "dup"));

  // The two "dup" rows come in the folder's scan order (their lines tie).
  std::string first;
  for (const std::string& name : scan_order(shell.local(""))) {
    if (name == "dup" || name == "dup ") {
      first = name;
      break;
    }
  }
  shell.keys({"F8"});
  ASSERT_TRUE(shell.wait_for("Delete file(s)?"));
  shell.keys({"Enter"});
  ASSERT_TRUE(wait_until([&] { return !path_exists(shell.local(first)); }, 20)) << "'" << first << "'";
  EXPECT_TRUE(path_exists(shell.local(first == "dup" ? "dup " : "dup")));

  // Its row shows each blank that ends the name as a middle dot.
  ASSERT_TRUE(shell.cursor_to(LEFT, "trail\xc2\xb7\xc2\xb7"));
  shell.keys({"F5"});
  EXPECT_TRUE(wait_until([&] { return read_file(shell.remote("trail  ")) == "client trail  "; }, 20));
  EXPECT_FALSE(path_exists(shell.remote("trail")));

  // The long name's row shows its own end; F5 there never sends the
  // 99-character file over the server's copy of it.
  // They sort just above "trail  ".
  auto on_long_row = [&] { return contains(shell.row(shell.cursor_row(LEFT)).substr(0, 40), "~xyz"); };
  for (int up = 0; up < 2 && !wait_until(on_long_row, 1); ++up) {
    int at = shell.cursor_row(LEFT);
    shell.keys({"Up"});
    ASSERT_TRUE(wait_until([&] { return shell.cursor_row(LEFT) == at - 1; }, 10));
  }
  ASSERT_TRUE(wait_until(on_long_row, 10)) << shell.screen().text();
  shell.keys({"F5"});
  EXPECT_TRUE(wait_until([&] { return path_exists(shell.remote(N99 + "xyz")); }, 20)) << shell.screen().text();
  EXPECT_EQ(read_file(shell.remote(N99)), "server short");
  EXPECT_FALSE(contains(shell.screen().text(), "already exists"));
}

// Shift+F6 renames one entry on its own side, Shift+F5 copies one to the
// other side under a new name; each edit box holds the entry's name.
class ShellNewName : public ::testing::TestWithParam<int> {
 protected:
  std::string mine(Shell& shell, const std::string& n) { return GetParam() == LEFT ? shell.local(n) : shell.remote(n); }
  std::string theirs(Shell& shell, const std::string& n) {
    return GetParam() == LEFT ? shell.remote(n) : shell.local(n);
  }
  // Opens the box with `key` on the cursor's entry `name` and enters
  // `typed`: after the name it holds when `append`, else in its place.
  void enter_name(Shell& shell, const std::string& key, const std::string& prompt, const std::string& typed,
                  bool append = false) {
    shell.keys({key});
    ASSERT_TRUE(shell.wait_for(prompt)) << shell.screen().text();
    shell.keys({append ? "End" : "C-y"});
    if (!typed.empty()) shell.screen().type(typed);
    shell.keys({"Enter"});
  }
};

TEST_P(ShellNewName, ShiftF6RenamesOnItsOwnSideAndNeverOverAnotherEntryUnasked) {
  const int side = GetParam();
  Shell shell;
  write_file(mine(shell, "old.txt"), "old");
  write_file(mine(shell, "keep.txt"), "keep");
  write_file(theirs(shell, "old.txt"), "theirs");
  ASSERT_TRUE(shell.start_at(side, "old.txt"));
  enter_name(shell, "S-F6", "Rename 'old.txt' to", ".bak", true);
  ASSERT_TRUE(shell.wait_shows(side, "old.txt.bak")) << shell.screen().text();
  EXPECT_TRUE(shell.wait_shows(side, "old.txt", false));
  EXPECT_EQ(read_file(mine(shell, "old.txt.bak")), "old");
  EXPECT_FALSE(path_exists(mine(shell, "old.txt")));
  EXPECT_EQ(read_file(theirs(shell, "old.txt")), "theirs");
  EXPECT_TRUE(wait_until([&] { return shell.cursor_row(side) == shell.row_of(side, "old.txt.bak"); }, 10));

  // Onto an existing entry: this side asks first; the server's is refused.
  if (side == LEFT) {
    for (const char* answer : {"n", "y"}) {
      enter_name(shell, "S-F6", "Rename 'old.txt.bak' to", "keep.txt");
      ASSERT_TRUE(shell.wait_for("'keep.txt' already exists. Do you want to overwrite it?")) << shell.screen().text();
      shell.keys({answer});
      ASSERT_TRUE(shell.wait_gone("already exists"));
      if (answer[0] == 'n') {
        EXPECT_EQ(read_file(mine(shell, "keep.txt")), "keep");
        EXPECT_EQ(read_file(mine(shell, "old.txt.bak")), "old");
      }
    }
    EXPECT_TRUE(wait_until([&] { return read_file(mine(shell, "keep.txt")) == "old"; }, 10));
    EXPECT_FALSE(path_exists(mine(shell, "old.txt.bak")));
  } else {
    enter_name(shell, "S-F6", "Rename 'old.txt.bak' to", "keep.txt");
    ASSERT_TRUE(shell.wait_for("'old.txt.bak' not renamed to 'keep.txt': the server has")) << shell.screen().text();
    shell.keys({"Enter"});
    ASSERT_TRUE(shell.wait_gone("not renamed"));
    EXPECT_EQ(read_file(mine(shell, "keep.txt")), "keep");
    EXPECT_EQ(read_file(mine(shell, "old.txt.bak")), "old");
  }
}

TEST_P(ShellNewName, NamesThatCanNotBeAndMoreThanOneEntryAreRefused) {
  const int side = GetParam();
  Shell shell;
  for (const char* name : {"a", "b"}) write_file(mine(shell, name), name);
  ASSERT_TRUE(shell.start_at(side, "a"));
  struct Case {
    const char* typed;
    const char* message;
  } cases[] = {
      {"", "A new name can not be empty."},
      {"   ", "A new name can not be empty."},
      {".", "'.' can not be a new name: it stands for a folder."},
      {"..", "'..' can not be a new name: it stands for a folder."},
      {"x/y", "'x/y' can not be a new name: '/' separates folders."},
  };
  for (const char* key : {"S-F6", "S-F5"}) {
    for (const Case& c : cases) {
      enter_name(shell, key, key == std::string("S-F6") ? "Rename 'a' to" : "Copy 'a' to the other panel as", c.typed);
      ASSERT_TRUE(shell.wait_for(c.message)) << c.typed << "\n" << shell.screen().text();
      shell.keys({"Enter"});
      ASSERT_TRUE(shell.wait_gone(c.message));
    }
    // Escape leaves the name as it was.
    shell.keys({key});
    ASSERT_TRUE(shell.wait_for("'a' to"));
    shell.screen().type("zz");
    shell.keys({"Escape"});
    ASSERT_TRUE(shell.wait_gone("'a' to"));
  }
  EXPECT_EQ(read_file(mine(shell, "a")), "a");
  EXPECT_EQ(read_file(mine(shell, "b")), "b");
  EXPECT_FALSE(path_exists(mine(shell, "zza")));
  EXPECT_TRUE(std::filesystem::is_empty(theirs(shell, "")));

  // One entry only; ".." is none.
  ASSERT_TRUE(shell.select(side, {"a", "b"}));
  for (const char* key : {"S-F6", "S-F5"}) {
    shell.keys({key});
    const char* told = key == std::string("S-F6") ? "Rename takes one entry: 2 are selected."
                                                   : "Copy under a new name takes one entry: 2 are selected.";
    ASSERT_TRUE(shell.wait_for(told)) << shell.screen().text();
    shell.keys({"Enter"});
    ASSERT_TRUE(shell.wait_gone(told));
  }
  shell.keys({"-", "Enter"});  // the template box offers "*"
  ASSERT_TRUE(wait_until([&] { return shell.mark_of(side, "a") == " "; }, 10));
  ASSERT_TRUE(shell.cursor_to(side, ".."));
  shell.keys({"S-F6"});
  ASSERT_TRUE(shell.wait_for("The '..' stands for parent dir. You can't rename it.")) << shell.screen().text();
  shell.keys({"Enter"});
  ASSERT_TRUE(shell.wait_gone("stands for parent dir"));

  // The menu has both; its Rename opens the same box.
  ASSERT_TRUE(shell.cursor_to(side, "b"));
  shell.keys({"F9"});
  ASSERT_TRUE(shell.wait_for("Rename (Shift+F6)"));
  EXPECT_TRUE(shell.wait_for("Copy as (Shift+F5)"));
  shell.keys({"Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(shell.wait_for("Rename 'b' to")) << shell.screen().text();
  shell.keys({"End"});
  shell.screen().type("2");
  shell.keys({"Enter"});
  EXPECT_TRUE(wait_until([&] { return path_exists(mine(shell, "b2")); }, 20)) << shell.screen().text();
  for (const char* name : {"a", "b", "b2"}) EXPECT_EQ(path_exists(mine(shell, name)), name[0] != 'b' || name[1] == '2');
}

TEST_P(ShellNewName, ShiftF5CopiesUnderTheNewNameAndLeavesTheOldNameThereAlone) {
  const int side = GetParam();
  Shell shell;
  write_file(mine(shell, "a.txt"), "mine a");
  std::filesystem::create_directory(mine(shell, "d"));
  write_file(mine(shell, "d/f"), "in d");
  write_file(theirs(shell, "a.txt"), "theirs a");
  write_file(theirs(shell, "b.txt"), "theirs b");
  ASSERT_TRUE(shell.start_at(side, "a.txt"));
  enter_name(shell, "S-F5", "Copy 'a.txt' to the other panel as", "c.txt");
  ASSERT_TRUE(shell.wait_shows(1 - side, "c.txt")) << shell.screen().text();
  EXPECT_EQ(read_file(theirs(shell, "c.txt")), "mine a");
  EXPECT_EQ(read_file(theirs(shell, "a.txt")), "theirs a");
  EXPECT_EQ(read_file(mine(shell, "a.txt")), "mine a");
  EXPECT_FALSE(path_exists(mine(shell, "c.txt")));
  EXPECT_FALSE(contains(shell.screen().text(), "already exists"));

  // Onto an existing file: the overwrite question decides.
  for (const char* answer : {"n", "y"}) {
    enter_name(shell, "S-F5", "Copy 'a.txt' to the other panel as", "b.txt");
    ASSERT_TRUE(shell.wait_for("File 'b.txt' already exists.")) << shell.screen().text();
    shell.keys({answer});
    ASSERT_TRUE(shell.wait_gone("already exists"));
    if (answer[0] == 'n') EXPECT_EQ(read_file(theirs(shell, "b.txt")), "theirs b");
  }
  EXPECT_TRUE(wait_until([&] { return read_file(theirs(shell, "b.txt")) == "mine a"; }, 20));
  EXPECT_EQ(read_file(theirs(shell, "a.txt")), "theirs a");

  // A folder crosses whole under its new name, but never onto an entry.
  ASSERT_TRUE(shell.cursor_to(side, "d"));
  enter_name(shell, "S-F5", "Copy 'd' to the other panel as", "e");
  EXPECT_TRUE(wait_until([&] { return read_file(theirs(shell, "e/f")) == "in d"; }, 20)) << shell.screen().text();
  EXPECT_FALSE(path_exists(theirs(shell, "d")));
  ASSERT_TRUE(shell.wait_shows(1 - side, "e"));
  enter_name(shell, "S-F5", "Copy 'd' to the other panel as", "a.txt");
  ASSERT_TRUE(shell.wait_for("'a.txt' is on the other side already")) << shell.screen().text();
  shell.keys({"Enter"});
  ASSERT_TRUE(shell.wait_gone("on the other side already"));
  EXPECT_EQ(read_file(theirs(shell, "a.txt")), "theirs a");
  // Nothing of the way stays behind on the receiving side.
  std::vector<std::string> there;
  for (const auto& e : std::filesystem::directory_iterator(theirs(shell, ""))) there.push_back(e.path().filename());
  std::sort(there.begin(), there.end());
  EXPECT_EQ(there, (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "e"}));
}

INSTANTIATE_TEST_SUITE_P(Both, ShellNewName, ::testing::Values(LEFT, RIGHT));

// While CaseSensitive is off a name that differs only in case is the
// entry's own: the rename gives it that spelling. Another entry that
// answers to the new name stays untouched.
TEST_P(ShellNewName, ACaseOnlyRenameRespellsTheEntryItself) {
  const int side = GetParam();
  Shell shell("", "CaseSensitive = No\n");
  write_file(mine(shell, "Mixed.txt"), "mixed");
  write_file(mine(shell, "other.txt"), "other");
  ASSERT_TRUE(shell.start_at(side, "mixed.txt"));
  enter_name(shell, "S-F6", "Rename 'mixed.txt' to", "MIXED.TXT");
  EXPECT_TRUE(wait_until([&] { return path_exists(mine(shell, "MIXED.TXT")); }, 20)) << shell.screen().text();
  std::vector<std::string> here;
  for (const auto& e : std::filesystem::directory_iterator(mine(shell, ""))) here.push_back(e.path().filename());
  std::sort(here.begin(), here.end());
  EXPECT_EQ(here, (std::vector<std::string>{"MIXED.TXT", "other.txt"}));
  EXPECT_EQ(read_file(mine(shell, "MIXED.TXT")), "mixed");
  EXPECT_FALSE(contains(shell.screen().text(), "not renamed"));

  ASSERT_TRUE(shell.cursor_to(side, "mixed.txt"));
  enter_name(shell, "S-F6", "Rename 'mixed.txt' to", "OTHER.TXT");
  ASSERT_TRUE(shell.wait_for(side == LEFT ? "'OTHER.TXT' already exists." : "not renamed to 'OTHER.TXT': the server has"))
      << shell.screen().text();
  shell.keys({side == LEFT ? "n" : "Enter"});
  ASSERT_TRUE(shell.wait_gone(side == LEFT ? "already exists" : "not renamed"));
  EXPECT_EQ(read_file(mine(shell, "other.txt")), "other");
  EXPECT_EQ(read_file(mine(shell, "MIXED.TXT")), "mixed");
}

}  // namespace
}  // namespace mirvo::testing
