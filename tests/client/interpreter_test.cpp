// The interpreter on its own, in batch mode on this machine's disk: command
// words and arguments, the local commands, the ON/OFF arguments, and the
// ends of a run. (Commands that reach the server run in session_test.)
#include "client/interpreter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../support/process.h"
#include "config/global.h"
#include "link/buffers.h"
#include "link/setup.h"

namespace mirvo::testing {
namespace {

class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    allocate_buffers();
  }
  // Runs `commands` as a batch file; returns the output. `result` gets
  // do_client's value.
  std::string run(const std::string& commands, int from_shell = 0, int* result = nullptr) {
    write_file(dir_ / "batch", commands);
    FILE* batch = std::fopen((dir_ / "batch").c_str(), "rb");
    int r = 0;
    std::string out = capture_stdout(dir_ / "out", [&] { r = do_client(from_shell, batch); });
    std::fclose(batch);
    if (result) *result = r;
    return out;
  }
  ScratchDir dir_;
};

TEST_F(InterpreterTest, OnOffArguments) {
  struct {
    const char* command;
    int before;
    int after;
  } cases[] = {
      {"HASH", 1, 0},      {"HASH", 0, 1},      {"hash OFF", 1, 0}, {"HASH no", 1, 0},
      {"HASH 1", 1, 0},    {"HASH yes", 0, 1},  {"HASH On", 0, 1},  {"HASH  ON", 1, 0},
      {"HASH ON ", 1, 0},  {"Hash YES", 0, 1},
  };
  for (const auto& c : cases) {
    hash_mark = c.before;
    std::string out = run(std::string(c.command) + "\n");
    EXPECT_EQ(hash_mark, c.after) << c.command;
    EXPECT_NE(out.find(c.after ? "Hash mark: YES (block size is 50 kB)\n\n" : "Hash mark: NO"),
              std::string::npos)
        << c.command << out;
  }
}

TEST_F(InterpreterTest, LocalCommandsReachRealEntries) {
  mkdir("Work", 0755);
  write_file("Work/Old.TXT", "old");
  _case_sensitive = 0;
  std::string out = run("LCD work\nLMD Made\nLMKDIR made\nLREN old.txt\nNew.txt\nlpwd\nLCD nowhere\n"
                        "LLS *.TXT\nLDIR\nLDRV\n");
  std::string work = real_path(dir_ / "Work");
  EXPECT_NE(out.find(">> LCD work\nLocal directory is now " + work + "\n>> LMD Made\nOK\n"
                     ">> LMKDIR made\nCAN'T CREATE DIRECTORY\n>> LREN old.txt\nNew name: New.txt\nOK\n"
                     ">> lpwd\n" + work + "\n>> LCD nowhere\nBAD DIRECTORY\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(read_file(dir_ / "Work/New.txt"), "old");
  EXPECT_TRUE(path_exists(dir_ / "Work/Made"));
  // The listings show the names as CaseSensitive off has them: in lower case.
  EXPECT_NE(out.find("\nnew.txt      "), std::string::npos) << out;
  EXPECT_EQ(out.find("New.txt      "), std::string::npos) << out;
  EXPECT_NE(out.find("/                   "), std::string::npos) << out;
}

// LDIR lists this computer: its lines say what is neither a file nor a
// folder, in the size column, the rest of each line as ever.
TEST_F(InterpreterTest, LocalListingMarksLinksPipesAndBrokenLinks) {
  mkdir("sub", 0755);
  write_file("empty", "");
  ASSERT_EQ(mkfifo("pipe", 0644), 0);
  ASSERT_EQ(symlink("nowhere", "gone"), 0);
  ASSERT_EQ(symlink("sub", "to_sub"), 0);
  std::string out = run("LDIR\n");
  struct {
    const char* name;
    const char* size;
  } cases[] = {{"empty", "         0"}, {"pipe", "    <FIFO>"}, {"gone", "  <BROKEN>"},
               {"to_sub", "    <LINK>"}, {"sub", "     <DIR>"}};
  for (const auto& c : cases) {
    char start[128];
    std::snprintf(start, sizeof start, "\n%-100s%s ", c.name, c.size);
    EXPECT_NE(out.find(start), std::string::npos) << c.name << out;
  }
}

TEST_F(InterpreterTest, EndsOfARun) {
  int result = -1;
  std::string out = run("HASH\n   \nEXIT\nfrob x\nPGLEN 0", 0, &result);
  EXPECT_EQ(result, 1);  // end of the batch file, last line carried out
  EXPECT_EQ(page_length, 0);
  EXPECT_NE(out.find("batch mode:\n\n>> HASH\nHash mark: "), std::string::npos) << out;
  // A line of spaces is no command and shows nothing.
  EXPECT_NE(out.find(" kB)\n\n>> EXIT\nMirvoShell not available\n"
                     ">> frob x\nUNKNOWN COMMAND 'frob' (HELP lists the commands)\n>> PGLEN 0\nPage length is 0 lines\n\n"),
            std::string::npos)
      << out;

  out = run("quit\nbye\nLQUIT\nEXIT\nHASH\n", 1, &result);
  EXPECT_EQ(result, 1);
  EXPECT_NE(out.find("Type EXIT to return back to MirvoShell\n\n"
                     ">> quit\nType EXIT instead\n>> bye\nType EXIT instead\n>> LQUIT\nType EXIT instead\n>> EXIT\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Hash mark"), std::string::npos) << "EXIT returns at once: " << out;
}

}  // namespace
}  // namespace mirvo::testing
