// The command line of the main program: options first, then the names of
// files to send, which may look like options themselves.
#include "client/entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../support/process.h"
#include "../support/programs.h"
#include "../support/command_line.h"
#include "link/primitives.h"

namespace mirvo::testing {
namespace {

TEST(CommandLine, OptionsEndAtTheFirstFileName) {
  ScratchDir dir;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  write_file(dir / "mirvo.cfg", "[MIRVO]\n");
  for (const char* batch : {"x.bat", "z.bat"}) write_file(dir / batch, "");
  setenv("MIRVODIR", dir.path().c_str(), 1);
  struct {
    std::vector<std::string> args;
    int client;
    int first;
    const char* autoexec;
  } cases[] = {
      {{"-s", "a.txt"}, 0, 2, ""},
      {{"a.txt", "-s"}, 1, 1, ""},
      {{"-b", "x.bat", "a.txt", "-f", "y.cfg", "-b", "z.bat"}, 1, 3, "x.bat"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"mirvo"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    reset_settings();
    client = 1;
    optind = 0;  // a fresh parse
    int first = 0;
    capture_stdout(dir / "out", [&] { first = zpracovani_parametru(static_cast<int>(words.size()), argv.data()); });
    std::string line = words[1] + " " + words[2];
    EXPECT_EQ(client, c.client) << line;
    EXPECT_EQ(first, c.first) << line;
    EXPECT_STREQ(argv[c.first], c.args[c.first - 1].c_str()) << line << ": the names keep their order";
    EXPECT_STREQ(autoexec, c.autoexec) << line;
    EXPECT_EQ(std::string(cfg_fname), dir / "mirvo.cfg") << line;
  }
}

TEST(CommandLine, PathsTooLongToHoldAreABadCommandLine) {
  ScratchDir dir;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  write_file(dir / "mirvo.cfg", "[MIRVO]\n");
  setenv("MIRVODIR", dir.path().c_str(), 1);
  // Cut to 259 characters, the path would name a file of 58 e's in the folder.
  std::string sub = std::string(200, 'c');
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  std::string cut = sub + "/" + std::string(58, 'e');
  for (const char* option : {"-f", "-b"}) {
    std::string o = option, longer = sub + "/" + std::string(100, 'e');
    char* argv[] = {const_cast<char*>("mirvo"), o.data(), longer.data(), nullptr};
    EXPECT_EXIT(zpracovani_parametru(3, argv), ::testing::ExitedWithCode(1), "") << option;
    EXPECT_FALSE(path_exists(dir / cut)) << option;
  }
}

// -h/--help, --version and bad options, before the screen is touched.
TEST(CommandLine, HelpVersionAndBadOptions) { check_common_options("mirvo", "-f"); }

// A configuration file that cannot be created is not announced as being
// created: the program says why and goes on with the defaults. The folder
// named is a regular file, which even root cannot create a file in. The
// cable's folder is missing, so the program ends right after the file step.
TEST(CommandLine, ConfigurationThatCannotBeCreatedIsToldWithWhy) {
  ScratchDir dir;
  const std::pair<std::string, std::string> no_cable{"MIRVO_CABLE", dir / "missing/cable"};
  write_file(dir / "plain", "not a folder\n");
  const std::string wanted = dir / "plain/mirvo.cfg";
  Result run = run_program("mirvo", dir.path(), {"-f", wanted}, "", {no_cable});
  EXPECT_TRUE(contains(run.out, "Configuration file not found.\nIt could not be created: " + wanted +
                                    " (Not a directory)\nThe default settings are used.\n"))
      << run.out;
  EXPECT_FALSE(contains(run.out, "being created")) << run.out;
  EXPECT_EQ(read_file(dir / "plain"), "not a folder\n");

  // Where it can be created, it is, and said so.
  Result made = run_program("mirvo", dir.path(), {"-f", dir / "made.cfg"}, "", {no_cable});
  EXPECT_TRUE(contains(made.out, "Configuration file not found.\nIt's being created: " + (dir / "made.cfg")))
      << made.out;
  EXPECT_TRUE(contains(read_file(dir / "made.cfg"), "[MIRVO]\n")) << "the defaults are written";
}

}  // namespace
}  // namespace mirvo::testing
