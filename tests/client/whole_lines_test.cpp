// A real server and client: a command line or a name that does not fit its
// buffer, or holds a NUL byte, is refused whole and nothing is done; cut, it
// would name something else (a folder instead of one file in it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/bench.h"
#include "../support/terminal.h"

namespace mirvo::testing {
namespace {

// Folder names of 254 characters: "del <folder>/victim.txt" is 269
// characters, and its first 259 end right after the "/".
const std::string SERVER_FOLDER(254, 's');
const std::string CLIENT_FOLDER(254, 'c');

void make_folder_with_two_files(const std::string& folder) {
  mkdir(folder.c_str(), 0755);
  write_file(folder + "/victim.txt", "victim");
  write_file(folder + "/other.txt", "other");
}

// Runs a client without any terminal (so that no question can wait on the
// tests' own); returns its output.
std::string run_client(Bench& bench, const std::string& input, const std::vector<std::string>& extra = {}) {
  static int n = 0;
  std::string in = bench.path("whole" + std::to_string(n) + ".in");
  std::string out = bench.path("whole" + std::to_string(n++) + ".out");
  write_file(in, input);
  std::vector<std::string> args = {mirvo_program()};
  args.insert(args.end(), extra.begin(), extra.end());
  Process p = spawn_in_session(args, bench.client_dir(), bench.env(bench.client_cfg()), in, out, nullptr);
  wait_for(p, 30);
  return p.output();
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(WholeLines, LinesTooLongOrHoldingNulAreRefusedInBatchAndAtThePrompt) {
  for (bool batch : {true, false}) {
    SCOPED_TRACE(batch ? "batch" : "interactive");
    Bench bench;
    std::string srv = bench.server_dir(), cli = bench.client_dir();
    make_folder_with_two_files(srv + "/" + SERVER_FOLDER);
    make_folder_with_two_files(cli + "/" + CLIENT_FOLDER);
    write_file(srv + "/a", "a");
    write_file(srv + "/a.bak", "a.bak");
    write_file(srv + "/r.txt", "r");
    write_file(cli + "/b", "b");
    write_file(cli + "/b.bak", "b.bak");
    const std::string new_name(101, 'n');
    std::string commands = "del " + SERVER_FOLDER + "/victim.txt\n" +
                           "lrm " + CLIENT_FOLDER + "/victim.txt\n" +
                           "put " + CLIENT_FOLDER + "/victim.txt\n" +
                           "GET " + SERVER_FOLDER + "/victim.txt\n" +
                           std::string("del a\0.bak\n", 11) + std::string("lrm b\0.bak\n", 11) +
                           "ren r.txt\n" + new_name + "\n" +
                           "LMD next\n";
    Process& server = bench.start_server();
    std::string out;
    if (batch) {
      write_file(cli + "/batch.txt", commands);
      out = run_client(bench, "quit\n", {"-b", "batch.txt"});
    } else {
      out = run_client(bench, commands + "quit\n");
    }
    EXPECT_EQ(wait_for(server, 10), 0) << server.output();

    EXPECT_EQ(count(out, "ERROR: line longer than 259 characters, nothing done\n"), 4) << out;
    EXPECT_EQ(count(out, "ERROR: line holds a NUL character, nothing done\n"), 2) << out;
    if (batch) {
      // Each refusal follows the beginning of the line it refuses.
      for (const std::string& line : {"del " + SERVER_FOLDER, "lrm " + CLIENT_FOLDER, "put " + CLIENT_FOLDER,
                                       "GET " + SERVER_FOLDER})
        EXPECT_TRUE(contains(out, ">> " + line.substr(0, 60) +
                                      "...\nERROR: line longer than 259 characters, nothing done\n"))
            << line << out;
      EXPECT_TRUE(contains(out, ">> del a?.bak\nERROR: line holds a NUL character, nothing done\n"
                                ">> lrm b?.bak\nERROR: line holds a NUL character, nothing done\n"
                                ">> ren r.txt\nNew name: " + new_name.substr(0, 60) +
                                "...\nERROR: new name longer than 100 characters, nothing done\n>> LMD next\nOK\n"))
          << out;
    } else {
      EXPECT_TRUE(contains(out, "New name: ERROR: new name longer than 100 characters, nothing done\n")) << out;
    }
    for (const std::string& dir : {srv + "/" + SERVER_FOLDER, cli + "/" + CLIENT_FOLDER}) {
      EXPECT_EQ(read_file(dir + "/victim.txt"), "victim");
      EXPECT_EQ(read_file(dir + "/other.txt"), "other");
    }
    EXPECT_FALSE(path_exists(srv + "/" + CLIENT_FOLDER));
    EXPECT_FALSE(path_exists(srv + "/victim.txt"));
    EXPECT_FALSE(path_exists(cli + "/" + SERVER_FOLDER));
    EXPECT_FALSE(path_exists(cli + "/victim.txt"));
    for (const std::string& file : {srv + "/a", srv + "/a.bak", cli + "/b", cli + "/b.bak", srv + "/r.txt"})
      EXPECT_TRUE(path_exists(file)) << file;
    EXPECT_FALSE(path_exists(srv + "/" + new_name.substr(0, 100)));
    // The run went on with the next line.
    EXPECT_TRUE(path_exists(cli + "/next"));
  }
}

TEST(WholeLines, LinesThatJustFitAreCarriedOut) {
  Bench bench;
  std::string srv = bench.server_dir();
  // "del " and 255 characters: the longest line there is room for; a
  // carriage return before the line end does not count.
  const std::string name(255, 'f');
  write_file(srv + "/" + name, "f");
  write_file(srv + "/r.txt", "r");
  const std::string new_name(100, 'n');
  Process& server = bench.start_server();
  std::string out = run_client(bench, "del " + name + "\r\nren r.txt\n" + new_name + "\nquit\n");
  EXPECT_EQ(wait_for(server, 10), 0) << server.output();
  EXPECT_TRUE(contains(out, ">>OK\n>>New name: OK\n")) << out;
  EXPECT_FALSE(path_exists(srv + "/" + name));
  EXPECT_EQ(read_file(srv + "/" + new_name), "r");
}

TEST(WholeLines, DropFileNameTooLongIsRefusedWhole) {
  Bench bench;
  std::string cli = bench.client_dir();
  // 200 + 1 + 57 + 1 characters: cut to 259, the name would end right after
  // the inner folder's "/" and send all its files.
  const std::string outer(200, 'o'), inner(57, 'i');
  mkdir((cli + "/" + outer).c_str(), 0755);
  make_folder_with_two_files(cli + "/" + outer + "/" + inner);
  Process& server = bench.start_server();
  std::string name = outer + "/" + inner + "/victim.txt";
  std::string out = run_client(bench, "", {name});
  EXPECT_TRUE(contains(out, "Can't send " + name + ": name longer than 259 characters\n")) << out;
  EXPECT_EQ(wait_for(server, 10), 0) << server.output();
  EXPECT_FALSE(path_exists(bench.server_dir() + "/victim.txt"));
  EXPECT_FALSE(path_exists(bench.server_dir() + "/other.txt"));
}

}  // namespace
}  // namespace mirvo::testing
