// One configuration file per user: the four programs, run as a user would,
// find ~/.config/mirvo/mirvo.cfg ($XDG_CONFIG_HOME/mirvo/mirvo.cfg) when no
// other is found, and a missing file is created there, never in the folder
// the program was started in. HOME and XDG_CONFIG_HOME point at scratch
// folders in every case.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../support/bench.h"
#include "../support/programs.h"

namespace mirvo::testing {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

const char* const PORT_SETTINGS = "[MIRVO]\nPort = 378\nTWINBOX = No\nPortType = 1\nCableType = 1\nTimeout = 2\nShell = No\n";

// A user's world: the programs in "bin" (not on the way of the search),
// a folder "work" to start in, a cable, and the user's home.
struct World {
  ScratchDir scratch;
  std::string bin = scratch / "bin", work = scratch / "work", home = scratch / "home";

  World() {
    for (const std::string& d : {bin, work, home}) mkdir(d.c_str(), 0755);
    for (const char* program : {"mirvo", "mirvocfg", "mirvoout", "mirvoin"}) place_program(program, bin);
    write_cable(scratch / "cable", 1, CableEnd{}, CableEnd{});
  }

  // HOME at "home", XDG_CONFIG_HOME as given ("" unsets it), the cable.
  Env env(const std::string& xdg = "") const {
    return {{"HOME", home}, {"XDG_CONFIG_HOME", xdg}, {"MIRVODIR", ""}, {"MIRVO_CABLE", scratch / "cable"},
            {"MIRVO_CABLE_END", ""}};
  }

  // Runs `program` from "bin" in `cwd` with `keys` as its input, through
  // `launcher` (a command and its options) when given.
  Result run(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
             const Env& env, const std::string& keys = "", const std::vector<std::string>& launcher = {}) {
    std::vector<std::string> argv = launcher;
    argv.push_back(bin + "/" + program);
    argv.insert(argv.end(), args.begin(), args.end());
    write_file(scratch / "keys", keys);
    Process p = spawn(argv, cwd, env, scratch / "keys", scratch / "out");
    Result r;
    r.status = wait_for(p, 60);
    r.out = p.output();
    return r;
  }
};

struct Where {
  const char* name;
  bool xdg;  // XDG_CONFIG_HOME set, else ~/.config
};

// Every program reads the user's file when it is the only one; the server
// keeps running, so it is stopped once it has said which file it uses.
TEST(UserFile, AllFourProgramsFindTheUsersFile) {
  for (const Where& where : {Where{"XDG_CONFIG_HOME", true}, Where{"HOME", false}}) {
    SCOPED_TRACE(where.name);
    World w;
    const std::string xdg = where.xdg ? w.scratch / "xdg" : "";
    const std::string folder = where.xdg ? xdg + "/mirvo" : w.home + "/.config/mirvo";
    std::filesystem::create_directories(folder);
    write_file(folder + "/mirvo.cfg", PORT_SETTINGS);
    const std::string file = folder + "/mirvo.cfg";

    for (const char* tool : {"mirvoout", "mirvoin"}) {
      Result r = w.run(tool, {}, w.work, w.env(xdg));
      EXPECT_EQ(r.status, 0) << tool << r.out;
      EXPECT_TRUE(contains(r.out, "Configuration file used: " + file + "\n")) << tool << r.out;
    }
    // mirvocfg: the answers that keep the file ("y", port 1, cable 1, "n").
    Result cfg = w.run("mirvocfg", {}, w.work, w.env(xdg), "y11n");
    EXPECT_EQ(cfg.status, 0) << cfg.out;
    EXPECT_TRUE(contains(cfg.out, "Reading configuration file: " + file + "\n")) << cfg.out;

    write_file(w.scratch / "none", "");
    Process server = spawn({w.bin + "/mirvo", "-s"}, w.work, w.env(xdg), w.scratch / "none", w.scratch / "server");
    EXPECT_TRUE(wait_until([&] { return contains(server.output(), "Connecting"); }, 30)) << server.output();
    stop(server);
    EXPECT_TRUE(contains(server.output(), "Configuration file used: " + file + "\n")) << server.output();
    EXPECT_EQ(read_file(file), PORT_SETTINGS) << "only read";
    EXPECT_FALSE(path_exists(w.work + "/mirvo.cfg"));
  }
}

// Nothing anywhere: mirvo makes the user's file with the defaults, and its
// folders, private; the folder it started in, read-only here, stays as it
// was. Started from another folder, it uses that same file. The cable's
// folder is missing, so the program ends right after the file step.
TEST(UserFile, AMissingFileIsCreatedInTheUsersFolderNeverTheCurrentOne) {
  World w;
  ASSERT_EQ(chmod(w.work.c_str(), 0555), 0);
  Env env = w.env();
  env.push_back({"MIRVO_CABLE", w.scratch / "missing/cable"});
  const std::string file = w.home + "/.config/mirvo/mirvo.cfg";

  Result first = w.run("mirvo", {}, w.work, env, "", without_read_override());
  EXPECT_EQ(first.status, 255) << first.out;
  EXPECT_TRUE(contains(first.out, "Configuration file not found.\nIt's being created: " + file + "\n")) << first.out;
  EXPECT_TRUE(contains(read_file(file), "[MIRVO]\nPort = 378\n")) << "the defaults are written";
  for (const std::string& folder : {w.home + "/.config", w.home + "/.config/mirvo"}) {
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  EXPECT_TRUE(std::filesystem::is_empty(w.work)) << "nothing written where the program started";

  const std::string elsewhere = w.scratch / "elsewhere";
  mkdir(elsewhere.c_str(), 0755);
  Result second = w.run("mirvo", {}, elsewhere, env);
  EXPECT_TRUE(contains(second.out, "Configuration file used: " + file + "\n")) << second.out;
  EXPECT_FALSE(path_exists(elsewhere + "/mirvo.cfg"));
  chmod(w.work.c_str(), 0755);
}

// mirvocfg too writes the settings it was asked to into the user's file,
// which mirvoout then reads from any folder.
TEST(UserFile, MirvocfgCreatesTheUsersFile) {
  World w;
  const std::string xdg = w.scratch / "xdg";
  const std::string file = xdg + "/mirvo/mirvo.cfg";
  Result cfg = w.run("mirvocfg", {}, w.work, w.env(xdg), "y11y");
  EXPECT_EQ(cfg.status, 0) << cfg.out;
  EXPECT_TRUE(contains(cfg.out, "Configuration file not found.\nIt will be created at: " + file + "\n")) << cfg.out;
  EXPECT_TRUE(contains(cfg.out, "Done.")) << cfg.out;
  const std::vector<std::string> section = mirvo_section(file);
  EXPECT_TRUE(std::find(section.begin(), section.end(), "CableType = 1") != section.end()) << read_file(file);
  EXPECT_TRUE(std::filesystem::is_empty(w.work));

  Result out = w.run("mirvoout", {}, w.scratch.path(), w.env(xdg));
  EXPECT_EQ(out.status, 0) << out.out;
  EXPECT_TRUE(contains(out.out, "Configuration file used: " + file + "\n")) << out.out;
}

// A user's folder that cannot be made (its parent is read-only) is told,
// with the reason, and the defaults are used; the current folder gets
// nothing instead.
TEST(UserFile, AUsersFolderThatCannotBeMadeIsTold) {
  World w;
  const std::string locked = w.scratch / "locked";
  mkdir(locked.c_str(), 0555);
  Env env = w.env(locked + "/xdg");
  env.push_back({"MIRVO_CABLE", w.scratch / "missing/cable"});
  Result r = w.run("mirvo", {}, w.work, env, "", without_read_override());
  EXPECT_TRUE(contains(r.out, "Configuration file not found.\nIt could not be created: " + locked +
                                  "/xdg/mirvo/mirvo.cfg (Permission denied)\nThe default settings are used.\n"))
      << r.out;
  EXPECT_TRUE(std::filesystem::is_empty(locked));
  EXPECT_TRUE(std::filesystem::is_empty(w.work));
  chmod(locked.c_str(), 0755);
}

}  // namespace
}  // namespace mirvo::testing
