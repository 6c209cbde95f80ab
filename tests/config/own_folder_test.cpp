// The programs find mirvo.cfg beside their running executable however they
// were started: through PATH (the command word then names no folder), or
// through a link that lives in another folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/programs.h"

namespace mirvo::testing {
namespace {

struct Start {
  const char* how;
  bool through_path;  // else through a link in another folder
};

struct Program {
  const char* name;
  std::vector<std::string> args;
  bool stays;  // runs until stopped (the server waits for a client)
};

TEST(OwnFolder, ConfigBesideTheRunningExecutableIsFound) {
  const Start starts[] = {{"PATH", true}, {"link", false}};
  const Program programs[] = {{"mirvo", {"-s"}, true}, {"mirvoout", {}, false}, {"mirvoin", {}, false}};
  for (const Start& start : starts) {
    for (const Program& program : programs) {
      SCOPED_TRACE(std::string(program.name) + " through " + start.how);
      ScratchDir scratch;
      std::string bin = scratch / "bin", elsewhere = scratch / "elsewhere", work = scratch / "work";
      for (const std::string& d : {bin, elsewhere, work}) mkdir(d.c_str(), 0755);
      ASSERT_TRUE(place_program(program.name, bin));
      std::string cfg = real_path(bin) + "/mirvo.cfg";
      write_file(cfg, "[MIRVO]\nPort = 378\nTWINBOX = No\nPortType = 1\nCableType = 1\nTimeout = 2\nShell = No\n");
      CableEnd end, peer;
      write_cable(scratch / "cable", 1, end, peer);

      std::vector<std::string> args;
      if (start.through_path) {
        // env runs the program as a shell would: found on PATH, its command
        // word the bare name.
        args = {"/usr/bin/env", "PATH=" + bin, program.name};
      } else {
        std::string link = elsewhere + "/" + program.name;
        ASSERT_EQ(symlink((bin + "/" + program.name).c_str(), link.c_str()), 0);
        args = {link};
      }
      args.insert(args.end(), program.args.begin(), program.args.end());
      Process p = spawn(args, work, {{"MIRVO_CABLE", scratch / "cable"}, {"MIRVO_CABLE_END", ""}, {"MIRVODIR", ""}},
                        "", scratch / "out");
      std::string used = "Configuration file used: " + cfg + "\n";
      EXPECT_TRUE(wait_until([&] { return contains(p.output(), used); }, 10)) << p.output();
      if (program.stays)
        stop(p);
      else
        EXPECT_EQ(wait_for(p, 10), 0) << p.output();
      EXPECT_FALSE(path_exists(work + "/mirvo.cfg"));
      EXPECT_FALSE(path_exists(elsewhere + "/mirvo.cfg"));
    }
  }
}

}  // namespace
}  // namespace mirvo::testing
