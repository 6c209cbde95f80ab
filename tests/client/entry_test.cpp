// The command line of the main program: options first, then the names of
// files to send, which may look like options themselves.
#include "client/entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../support/process.h"
#include "link/primitives.h"

namespace mirvo::testing {
namespace {

TEST(CommandLine, OptionsEndAtTheFirstFileName) {
  ScratchDir dir;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  write_file(dir / "mirvo.cfg", "[MIRVO]\n");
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

}  // namespace
}  // namespace mirvo::testing
