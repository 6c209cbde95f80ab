// A FIFO or a device in the place of the configuration file, named on the
// command line or found by the search: each of the four programs refuses
// it at once, naming it and what it is, and leaves it as it was. (A FIFO
// used to hold them at start, waiting for a writer, and /dev/zero fed them
// an endless line.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "../support/process.h"
#include "../support/programs.h"

namespace mirvo::testing {
namespace {

struct special_case {
  const char* program;
  bool named;  // on the command line (mirvo: -f), else found through $MIRVODIR
  bool fifo;   // a FIFO, else a link to /dev/zero
  int status;  // how the program ends; -1: it waits (a server) and is sent SIGTERM
};

void PrintTo(const special_case& c, std::ostream* os) {
  *os << c.program << (c.named ? " named " : " searched ") << (c.fifo ? "FIFO" : "/dev/zero");
}

const special_case special_cases[] = {
    {"mirvo", true, true, -1},     {"mirvo", false, true, -1},     {"mirvo", true, false, -1},
    {"mirvo", false, false, -1},   {"mirvocfg", true, true, 1},    {"mirvocfg", false, false, 1},
    {"mirvoout", true, false, 255}, {"mirvoout", false, true, 255}, {"mirvoin", true, true, 255},
    {"mirvoin", false, false, 255},
};

class SpecialConfigFile : public ::testing::TestWithParam<special_case> {};

TEST_P(SpecialConfigFile, IsRefusedAtOnceAndLeftAlone) {
  const special_case& c = GetParam();
  const std::string dir = scratch_folder();
  const std::string run = dir + "/run", cfg_dir = dir + "/cfg", cfg = cfg_dir + "/mirvo.cfg";
  ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(cfg_dir.c_str(), 0700), 0);
  if (c.fifo)
    ASSERT_EQ(mkfifo(cfg.c_str(), 0600), 0);
  else
    ASSERT_EQ(symlink("/dev/zero", cfg.c_str()), 0);
  ASSERT_TRUE(place_program(c.program, run));

  std::vector<std::string> args{run + "/" + c.program};
  const bool server = std::string(c.program) == "mirvo";
  if (server) args.push_back("-s");
  if (c.named && server) args.push_back("-f");
  if (c.named) args.push_back(cfg);
  std::vector<std::pair<std::string, std::string>> env{{"MIRVO_CABLE", dir + "/cable"}, {"MIRVO_CABLE_END", ""},
                                                       {"MIRVODIR", c.named ? "" : cfg_dir}};
  Process p = spawn(args, run, env, "", dir + "/out");
  const std::string refusal = "The configuration file " + cfg + " is " +
                              (c.fifo ? "a FIFO" : "a character device") + ", not a regular file; it is not read.\n";
  EXPECT_TRUE(wait_until([&] { return contains(p.output(), refusal); }, 30)) << p.output();
  if (c.status < 0) {
    // The server goes on with the defaults, waiting for a client; a
    // SIGTERM ends it.
    EXPECT_TRUE(wait_until([&] { return contains(p.output(), "Connecting..."); }, 30)) << p.output();
    kill(p.pid, SIGTERM);
    EXPECT_EQ(wait_for(p, 30), 255) << p.output();
  } else {
    EXPECT_EQ(wait_for(p, 30), c.status) << p.output();
  }
  stop(p);
  // Nothing took the FIFO's or the link's place, and nothing was put beside it.
  struct stat st;
  ASSERT_EQ(lstat(cfg.c_str(), &st), 0);
  EXPECT_TRUE(c.fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cfg_dir), {}), 1);
}

INSTANTIATE_TEST_SUITE_P(FourPrograms, SpecialConfigFile, ::testing::ValuesIn(special_cases));

}  // namespace
}  // namespace mirvo::testing
