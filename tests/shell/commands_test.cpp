// The file commands' parts that need no screen: the template that names one
// entry exactly, the hand-over of a name to an external command, the
// private folder of a server file's view, and the progress bar's length.
#include "shell/commands.h"
#include "shell/progress_box.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "config/global.h"
#include "files/listing_line.h"
#include "files/match.h"
#include "files/outcome.h"
#include "files/remote.h"
#include "files/tree.h"
#include "../support/peer.h"
#include "../support/process.h"

namespace mirvo::testing {
namespace {

namespace fs = std::filesystem;

// Collects the names one level deep, folders included. A set makes the comparison independent of
// the order in which the directory is read.
std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

struct TemplateCase {
  const char* name;
  const char* expected;
};
// GoogleTest finds this overload through the argument's namespace and prints the name when a case
// fails, instead of the struct's raw bytes.
void PrintTo(const TemplateCase& c, std::ostream* out) { *out << c.name; }

class ExactTemplate : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(ExactTemplate, EscapesWhatATemplateReadsAsWildcards) {
  const TemplateCase& c = GetParam();
  std::string t = exact_template(c.name);
  EXPECT_EQ(t, c.expected);
  // The template fits the name itself and nothing else tried here.
  std::string own = c.name;
  // The "./" put before some templates is a path, not part of the name, so it is skipped before
  // matching: "./c:\*" is tried as "c:\*" against the name "c:*".
  EXPECT_TRUE(match(t.rfind("./", 0) == 0 ? t.c_str() + 2 : t.c_str(), own.c_str()));
  // These are names that an unescaped template could take by mistake: "*" would fit "ab", "?"
  // would fit "a" and "[x]" would fit "x". A case whose own name is in the list would rightly fit
  // it, hence the guard.
  for (const char* other : {"a", "b", "x", "ab", "a.txt", "", "\\", "[x]x"}) {
    if (own != other) {
      EXPECT_FALSE(match(t.c_str(), other)) << c.name << " fits " << other;
    }
  }
}

// A closing bracket stays as it is, since the escaped "[" no longer opens a set: "[x]" becomes
// "\[x]". The "./" depends on a backslash in the result: "c:*" turns into "c:\*" and gets it,
// while "c:x" has nothing to escape and stays bare.
INSTANTIATE_TEST_SUITE_P(
    Names, ExactTemplate,
    ::testing::Values(TemplateCase{"plain.txt", "plain.txt"}, TemplateCase{"*", "\\*"},
                      TemplateCase{"?", "\\?"}, TemplateCase{"[x]", "\\[x]"}, TemplateCase{"a?b*", "a\\?b\\*"},
                      TemplateCase{"back\\slash", "back\\\\slash"}, TemplateCase{"[!a]", "\\[!a]"},
                      // Read as a drive path, the backslash would become a "/".
                      TemplateCase{"c:*", "./c:\\*"}, TemplateCase{"c:\\x", "./c:\\\\x"},
                      TemplateCase{"c:x", "c:x"}));

// A folder holding the given files, as the current directory.
class InFolder : public ::testing::Test {
 protected:
  // The templates in these tests are bare names, so they are resolved against the current
  // directory. If the change fails, the ASSERT keeps the test body from running and deleting
  // somewhere else.
  void SetUp() override {
    dir_ = scratch_folder();
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  // Names are used literally, so "*" creates a file with that very name. The path is built from
  // dir_ and does not depend on the current directory.
  void make(const std::vector<std::string>& files) {
    for (const std::string& f : files) write_file(dir_ + "/" + f, "data of " + f);
  }
  std::string dir_;
};

TEST_F(InFolder, DeletingTheEntryNamedStarLeavesTheOthers) {
  make({"*", "a", "b"});
  EXPECT_EQ(delete_files(exact_template("*").c_str()), 0);
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"a", "b"}));
}

TEST_F(InFolder, DeletingABracketNameLeavesTheFileItWouldMatch) {
  // Every odd name lies beside the file its unescaped reading would fit: "[x]" beside "x", "q?"
  // beside "qq", and "w\" beside "w", where a lost backslash would leave the bare letter.
  make({"[x]", "x", "q?", "qq", "w\\", "w"});
  for (const char* name : {"[x]", "q?", "w\\"}) EXPECT_EQ(delete_files(exact_template(name).c_str()), 0);
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"x", "qq", "w"}));
}

TEST_F(InFolder, ANameLikeADrivePathStaysInThisFolder) {
  ASSERT_EQ(mkdir((dir_ + "/c:").c_str(), 0777), 0);
  write_file(dir_ + "/c:/keep", "kept");
  make({"c:*"});
  EXPECT_EQ(delete_files(exact_template("c:*").c_str()), 0);
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"c:"}));
  EXPECT_EQ(read_file(dir_ + "/c:/keep"), "kept");
}

// Deleting the server's entry gives the usual results whatever word the
// server answers: 0 for 0, and for a failure a negative result (its word
// read signed where it is one) and the entry recorded as missed.
TEST(ServerDelete, TheServersAnswerBecomesTheUsualResult) {
  // The answer is a 16-bit word: 0xFFFF read signed is -1 and 0xFFFE is -2, passed on as they are.
  // 7 is positive and so no failure value, and becomes -1.
  struct {
    uint16_t answer;
    int result;
  } cases[] = {{0, 0}, {0xFFFF, -1}, {0xFFFE, -2}, {7, -1}};
  for (const auto& c : cases) {
    ScratchDir dir;
    // The script has to follow the client's order exactly: M_DIR and a name, one listing line
    // back, M_DEL and the same name, then the answer under test. A step out of order fails a
    // PEER_CHECK or leaves one side waiting.
    Process server = fork_peer(dir / "cable", 'b', 0, dir / "server.out", [&] {
      PEER_CHECK(read_word() == M_DIR);  // the server's own listing of exactly the name
      char text[PATH_BUF];
      PEER_CHECK(receive_string(text, sizeof text) == 0 && std::string(text) == "victim");
      // Zeroed and one byte longer than a listing line, so a line that fills it still ends in a
      // zero.
      char line[LISTING_LINE + 1] = {};
      format_listing_line(line, "victim", EntryDetails{ENTRY_FILE, 5, 0}, 0);
      send_string(line);
      PEER_CHECK(read_word() == M_DEL);
      PEER_CHECK(receive_string(text, sizeof text) == 0 && std::string(text) == "victim");
      write_word(c.answer);
      return 0;
    });
    Process client = fork_peer(dir / "cable", 'a', 1, dir / "client.out", [&] {
      Panel panel;
      panel.side = 1;
      panel.entries.assign(3 * LISTING_LINE + 1, '\0');
      panel.selected.assign(3, 0);
      format_parent_line(panel.entries.data(), 0);
      format_listing_line(panel.entries.data() + LISTING_LINE, "victim", EntryDetails{ENTRY_FILE, 5, 0}, 0);
      panel.count = 2;
      // Clears the record of misses, so that the size checked below counts this deletion alone.
      outcome_reset();
      int result = mazat(panel, 1);
      std::printf("result %d, %zu missed\n", result, outcome_misses().size());
      PEER_CHECK(result == c.result);
      PEER_CHECK(outcome_misses().size() == (c.answer == 0 ? 0u : 1u));
      return 0;
    });
    // A failure on the client's side may have begun at the server, so the message carries the
    // output of both.
    EXPECT_EQ(wait_for(client, 30), 0) << c.answer << "\n" << client.output() << server.output();
    EXPECT_EQ(wait_for(server, 30), 0) << c.answer << "\n" << server.output();
  }
}

// A viewer that records how many arguments it got and each of them.
class CommandLine : public InFolder {
 protected:
  void SetUp() override {
    // The base has to run first: it sets dir_, which the script's path and text are built from.
    InFolder::SetUp();
    script_ = dir_ + "/record.sh";
    // The arguments are written without a newline, so the files hold their exact bytes. Exit
    // status 3 cannot be mistaken for success or for a shell that found no command.
    write_file(script_, "#!/bin/sh\nprintf '%s\\n' \"$#\" > \"" + dir_ +
                            "/count\"\nn=0\nfor a; do n=$((n+1)); printf '%s' \"$a\" > \"" + dir_ +
                            "/arg$n\"; done\nexit 3\n");
  }
  std::string script_;
};

TEST_F(CommandLine, TheNameArrivesWholeAsOneArgumentAndNothingElseRuns) {
  // Each "touch" sits behind a different piece of shell syntax. Any that took effect would leave
  // its file in the current directory, which is dir_, where the last check looks.
  const std::string name = "it's \"a b\"; touch hacked1 $(touch hacked2) `touch hacked3` | touch hacked4 & x.txt";
  make({name});
  // The command line may carry options of its own.
  int status = run_command_line(("sh " + script_ + " --opt").c_str(), name.c_str());
  EXPECT_EQ(status, 3);
  EXPECT_EQ(read_file(dir_ + "/count"), "2\n");
  EXPECT_EQ(read_file(dir_ + "/arg1"), "--opt");
  EXPECT_EQ(read_file(dir_ + "/arg2"), name);
  for (const char* other : {"hacked1", "hacked2", "hacked3", "hacked4"}) EXPECT_FALSE(path_exists(dir_ + "/" + other));
}

TEST_F(CommandLine, ANameLikeAnOptionGoesAsAPath) {
  // The "./" in front keeps a leading "-" from being read as an option, and the count of 1 shows
  // that the space did not split the name.
  EXPECT_EQ(run_command_line(("sh " + script_).c_str(), "-rf x"), 3);
  EXPECT_EQ(read_file(dir_ + "/count"), "1\n");
  EXPECT_EQ(read_file(dir_ + "/arg1"), "./-rf x");
}

TEST_F(CommandLine, WithoutAnArgumentTheCommandRunsAlone) {
  // An empty name and a null one both mean no argument at all: the count is 0, not 1 with an empty
  // string.
  EXPECT_EQ(run_command_line(("sh " + script_).c_str(), ""), 3);
  EXPECT_EQ(read_file(dir_ + "/count"), "0\n");
  EXPECT_EQ(run_command_line(("sh " + script_).c_str(), nullptr), 3);
  EXPECT_EQ(read_file(dir_ + "/count"), "0\n");
}

TEST_F(CommandLine, StatusTellsHowTheCommandEnded) {
  EXPECT_EQ(run_command_line("true", ""), 0);
  // "$$" is the shell's own process number, so the shell itself dies by the signal. That is
  // reported as 128 plus the signal's number, 128 + 15 = 143 for SIGTERM.
  EXPECT_EQ(run_command_line("kill -TERM $$", ""), 128 + SIGTERM);
  EXPECT_EQ(run_command_line("/no/such/program", "x"), 127);
}

TEST(ViewFolder, IsFreshPrivateAndInsideTempDirAndGoesAwayAlone) {
  std::string temp = scratch_folder();
  write_file(temp + "/notes.txt", "the user's own file");
  char first[PATH_BUF], second[PATH_BUF];
  ASSERT_EQ(make_view_folder(temp.c_str(), first, sizeof first), 0);
  ASSERT_EQ(make_view_folder(temp.c_str(), second, sizeof second), 0);
  EXPECT_NE(std::string(first), std::string(second));
  EXPECT_EQ(fs::path(first).parent_path(), fs::path(temp));
  struct stat st;
  ASSERT_EQ(stat(first, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A copy of the same name as the user's file, something a viewer left
  // behind, and a link out of the folder.
  write_file(std::string(first) + "/notes.txt", "the server's copy");
  ASSERT_EQ(mkdir((std::string(first) + "/.cache").c_str(), 0700), 0);
  write_file(std::string(first) + "/.cache/swap", "x");
  std::string outside = scratch_folder();
  write_file(outside + "/precious", "keep");
  ASSERT_EQ(symlink(outside.c_str(), (std::string(first) + "/link").c_str()), 0);

  // The removal has to descend into ".cache" but take away the link itself without following it,
  // or "precious" would go too. The second folder and the user's file of the same name show that
  // nothing beside the folder is touched.
  remove_view_folder(first);
  EXPECT_FALSE(path_exists(first));
  EXPECT_TRUE(path_exists(second));
  EXPECT_EQ(read_file(temp + "/notes.txt"), "the user's own file");
  EXPECT_EQ(read_file(outside + "/precious"), "keep");
}

TEST(ViewFolder, NoneWhereTempDirIsMissingOrTooLong) {
  char folder[PATH_BUF];
  std::string missing = scratch_folder() + "/missing";
  EXPECT_EQ(make_view_folder(missing.c_str(), folder, sizeof folder), -1);
  EXPECT_FALSE(path_exists(missing));
  // The path alone fits the buffer but leaves 10 bytes for the separator, the new folder's name
  // and the final zero.
  std::string longest(PATH_BUF - 10, 'd');
  EXPECT_EQ(make_view_folder(longest.c_str(), folder, sizeof folder), -1);
}

struct BarCase {
  uint32_t pos, total;
  int width, cells;
};
void PrintTo(const BarCase& c, std::ostream* out) { *out << c.pos << " of " << c.total << " in " << c.width; }

class ProgressBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(ProgressBar, TruncatesWithoutOverflow) {
  const BarCase& c = GetParam();
  EXPECT_EQ(progress_cells(c.pos, c.total, c.width), c.cells);
}

// Fractions are dropped: 1 * 58 / 3 gives 19. The product needs more than 32 bits: 0x80000000 * 58
// is 29 * 2^32, which would wrap to 0 instead of giving 29 cells. A total of 0 gives an empty bar
// rather than a division by zero, and 200 of 100, which works out at 116, is held to the width of
// 58.
INSTANTIATE_TEST_SUITE_P(Sizes, ProgressBar,
                         ::testing::Values(BarCase{0, 100, 58, 0}, BarCase{50, 100, 58, 29},
                                           BarCase{100, 100, 58, 58}, BarCase{1, 3, 58, 19},
                                           BarCase{0xFFFFFFFFu, 0xFFFFFFFFu, 58, 58},
                                           BarCase{0x80000000u, 0xFFFFFFFFu, 58, 29},
                                           BarCase{51200, 0xFFFFFFFFu, 58, 0}, BarCase{5, 0, 58, 0},
                                           BarCase{200, 100, 58, 58}));

}  // namespace
}  // namespace mirvo::testing
