// watch_test.cpp — "sync -w put" between a real server and a real client
// that waits in its watch: a table of changes made here, each checked by
// what the server's disk holds. What must NOT cross is checked once a file
// named to come after it in the same or a later round has arrived.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../support/bench.h"
#include "../support/prompt_client.h"

namespace mirvo::testing {
namespace {

constexpr double DEADLINE = 30;  // seconds; beside busy processes a round crawls

const char* const SETTINGS = "ProcessSubDir = Yes\nKeepTimeStamp = Yes\nCaseSensitive = Yes\n";

bool server_holds(Bench& bench, const std::string& path, const std::string& content) {
  return wait_until([&] { return path_exists(bench.server_dir() + "/" + path) &&
                                 read_file(bench.server_dir() + "/" + path) == content; },
                    DEADLINE);
}

// A watching client of a fresh bench.
struct Watching {
  explicit Watching(Bench& b, const std::string& command = "sync -w put") : bench(b), client(b) {
    client.type(command + "\n");
    EXPECT_TRUE(client.shows("Watching " + real_path(bench.client_dir()), DEADLINE)) << client.process.output();
  }
  std::string here(const std::string& path) const { return bench.client_dir() + "/" + path; }
  // Writes a file that sorts after every name the cases use and waits for
  // it on the server: whatever was to go before it has gone.
  void settle() {
    std::string name = "zz-mark-" + std::to_string(marks++);
    write_file(here(name), name);
    EXPECT_TRUE(server_holds(bench, name, name)) << client.process.output();
  }
  Bench& bench;
  PromptClient client;
  int marks = 0;
};

// One change here, what the server then holds, and what it must not hold.
struct Change {
  const char* what;
  std::function<void(Watching&)> act;
  std::vector<std::pair<std::string, std::string>> there;  // path, content
  std::vector<std::string> never;                          // paths never sent
};

void rename_into(Watching& w, const std::string& from, const std::string& to) {
  ASSERT_EQ(std::rename(w.here(from).c_str(), w.here(to).c_str()), 0);
}

const std::vector<Change>& changes() {
  static const std::vector<Change> list = {
      {"a new file", [](Watching& w) { write_file(w.here("new.txt"), "fresh"); }, {{"new.txt", "fresh"}}, {}},
      // Same size, same minute: a listing could not tell it changed.
      {"a file rewritten", [](Watching& w) { write_file(w.here("before.txt"), "AFTER"); },
       {{"before.txt", "AFTER"}}, {}},
      {"an editor's save: a temporary name, then a rename",
       [](Watching& w) {
         write_file(w.here("edit.c~"), "backup");
         write_file(w.here(".edit.c.swp"), "swap");
         write_file(w.here("edit.c.tmp"), "saved");
         rename_into(w, "edit.c.tmp", "edit.c");
       },
       {{"edit.c", "saved"}}, {"edit.c~", ".edit.c.swp", "edit.c.tmp"}},
      {"scratch files beside it",
       [](Watching& w) {
         write_file(w.here(".#lock.c"), "lock");
         write_file(w.here(".mirvo-1-0.tmp"), "ours");
         write_file(w.here(".view.c.swo"), "second swap");
       },
       {}, {".#lock.c", ".mirvo-1-0.tmp", ".view.c.swo"}},
      {"a new folder with what is in it",
       [](Watching& w) {
         mkdir(w.here("made").c_str(), 0755);
         mkdir(w.here("made/deep").c_str(), 0755);
         mkdir(w.here("made/empty").c_str(), 0755);
         write_file(w.here("made/deep/in.txt"), "inside");
       },
       {{"made/deep/in.txt", "inside"}}, {}},
      {"a folder moved in whole",
       [](Watching& w) {
         std::string outside = w.bench.path("outside");
         mkdir(outside.c_str(), 0755);
         write_file(outside + "/one.txt", "one");
         ASSERT_EQ(std::rename(outside.c_str(), w.here("moved").c_str()), 0);
       },
       {{"moved/one.txt", "one"}}, {}},
      {"a delete here leaves the server's copy", [](Watching& w) { std::remove(w.here("new.txt").c_str()); },
       {{"new.txt", "fresh"}}, {}},
      {"a rename here sends the new name and leaves the old",
       [](Watching& w) { rename_into(w, "edit.c", "renamed.c"); }, {{"renamed.c", "saved"}, {"edit.c", "saved"}},
       {}},
  };
  return list;
}

TEST(Watch, SendsEachChangeAndNothingElse) {
  Bench bench(SETTINGS);
  write_file(bench.client_dir() + "/before.txt", "start");
  bench.start_server();
  Watching w(bench);
  // The sync put before the watch.
  EXPECT_TRUE(server_holds(bench, "before.txt", "start")) << w.client.process.output();
  EXPECT_TRUE(w.client.shows("1 of 1 files sent, 0 unchanged\n")) << w.client.process.output();
  for (const Change& c : changes()) {
    SCOPED_TRACE(c.what);
    c.act(w);
    for (const auto& [path, content] : c.there)
      EXPECT_TRUE(server_holds(bench, path, content)) << path << "\n" << w.client.process.output();
    w.settle();
    for (const std::string& path : c.never) EXPECT_FALSE(path_exists(bench.server_dir() + "/" + path)) << path;
  }
  struct stat st;
  EXPECT_TRUE(stat((bench.server_dir() + "/made/empty").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// A file still being written when its quiet moment ends goes once it is
// closed, whole, and only then.
TEST(Watch, AGrowingFileGoesWhenItStopsChanging) {
  Bench bench(SETTINGS);
  bench.start_server();
  Watching w(bench);
  FILE* growing = std::fopen(w.here("growing.bin").c_str(), "wb");
  ASSERT_NE(growing, nullptr);
  std::string written;
  auto piece = [&] {
    written += std::string(1000, static_cast<char>('a' + written.size() / 1000 % 26));
    std::fwrite(written.data() + written.size() - 1000, 1, 1000, growing);
    std::fflush(growing);
  };
  piece();
  write_file(w.here("zz-later"), "later");
  // Written to all the while the later file goes: it never stands still.
  EXPECT_TRUE(wait_until([&] {
    piece();
    return read_file(bench.server_dir() + "/zz-later") == "later";
  }, DEADLINE)) << w.client.process.output();
  EXPECT_FALSE(path_exists(bench.server_dir() + "/growing.bin")) << w.client.process.output();
  piece();
  std::fclose(growing);
  EXPECT_TRUE(server_holds(bench, "growing.bin", written)) << w.client.process.output();
  w.settle();
  std::string out = w.client.process.output();
  size_t first = out.find("Sending growing.bin");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("Sending growing.bin", first + 1), std::string::npos) << "sent more than once\n" << out;
}

// The template's names only at the top; below it, while ProcessSubDir is
// off, nothing.
TEST(Watch, OnlyWhatTheTemplateNames) {
  Bench bench("ProcessSubDir = No\nCaseSensitive = Yes\n");
  bench.start_server();
  Watching w(bench, "sync -w put *.prg");
  EXPECT_TRUE(w.client.shows("Watching " + real_path(bench.client_dir()) + "/*.prg (Ctrl-C stops)"));
  mkdir(w.here("sub").c_str(), 0755);
  write_file(w.here("sub/inner.prg"), "inner");
  write_file(w.here("notes.txt"), "notes");
  write_file(w.here("game.prg"), "game");
  write_file(w.here("zz-last.prg"), "last");
  EXPECT_TRUE(server_holds(bench, "zz-last.prg", "last")) << w.client.process.output();
  EXPECT_EQ(read_file(bench.server_dir() + "/game.prg"), "game");
  EXPECT_FALSE(path_exists(bench.server_dir() + "/notes.txt"));
  EXPECT_FALSE(path_exists(bench.server_dir() + "/sub"));
}

// Ctrl-C ends the watch, not the session: the prompt takes commands again.
TEST(Watch, CtrlCGoesBackToThePrompt) {
  Bench bench(SETTINGS);
  Process& server = bench.start_server();
  Watching w(bench);
  write_file(w.here("one.txt"), "1");
  EXPECT_TRUE(server_holds(bench, "one.txt", "1"));
  kill(w.client.process.pid, SIGINT);
  EXPECT_TRUE(w.client.shows("Stopped watching: 1 files sent\n>>")) << w.client.process.output();
  w.client.type("pwd\n");
  EXPECT_TRUE(w.client.shows(real_path(bench.server_dir()) + "\n")) << w.client.process.output();
  w.client.type("quit\n");
  EXPECT_EQ(wait_for(w.client.process, DEADLINE), 0) << w.client.process.output();
  EXPECT_TRUE(wait_until([&] { return contains(server.output(), "QUIT command received"); }, DEADLINE));
}

// In a batch the watch is one command: after Ctrl-C the next line runs.
TEST(Watch, InABatchTheNextLineRunsAfterCtrlC) {
  Bench bench(SETTINGS);
  write_file(bench.client_dir() + "/batch.txt", "sync -w put\nLPWD\nquit\n");
  bench.start_server();
  Process& client = bench.start_client("", {"-b", "batch.txt"});
  ASSERT_TRUE(wait_until([&] { return contains(client.output(), "Watching "); }, DEADLINE)) << client.output();
  write_file(bench.client_dir() + "/b.txt", "b");
  EXPECT_TRUE(server_holds(bench, "b.txt", "b")) << client.output();
  kill(client.pid, SIGINT);
  EXPECT_EQ(wait_for(client, DEADLINE), 0) << client.output();
  EXPECT_TRUE(contains(client.output(), "Stopped watching: 1 files sent\n>> LPWD\n" + real_path(bench.client_dir())))
      << client.output();
}

// A file the server can not take is told, and the watch goes on.
TEST(Watch, AFailedFileIsToldAndTheWatchGoesOn) {
  Bench bench(SETTINGS);
  mkdir((bench.server_dir() + "/clash").c_str(), 0755);  // a folder where the file would land
  bench.start_server();
  Watching w(bench);
  write_file(w.here("clash"), "file");
  w.settle();
  write_file(w.here("after.txt"), "after");
  EXPECT_TRUE(server_holds(bench, "after.txt", "after")) << w.client.process.output();
  kill(w.client.process.pid, SIGINT);
  EXPECT_TRUE(w.client.shows("Stopped watching: 2 files sent, 1 failed\n")) << w.client.process.output();
  EXPECT_TRUE(contains(w.client.process.output(), "Can't create clash on server\n")) << w.client.process.output();
}

// With the server gone, the next file sent meets a dead link: the program
// ends as on any link fault.
TEST(Watch, ABrokenLinkEndsTheProgram) {
  Bench bench(SETTINGS);
  Process& server = bench.start_server();
  Watching w(bench);
  stop(server);
  write_file(w.here("lost.txt"), "lost");
  EXPECT_TRUE(w.client.shows("Timeout. Please increase Timeout value", DEADLINE)) << w.client.process.output();
  ASSERT_TRUE(w.client.shows("Press Return to exit.")) << w.client.process.output();
  w.client.type("\n");
  EXPECT_EQ(wait_for(w.client.process, DEADLINE), 255) << w.client.process.output();
}

// A server that writes into the watched folder, or into a folder below it
// while subfolders are watched, would send every file back as a change
// without end: refused before anything is sent.
TEST(Watch, RefusedWhereTheServerWritesIntoTheWatchedTree) {
  for (const char* below : {"", "/out", "/out/deeper"}) {
    Bench bench(SETTINGS);
    std::string server_folder = real_path(bench.client_dir()) + below;
    std::filesystem::create_directories(server_folder);
    write_file(bench.client_dir() + "/here.txt", "here");
    bench.start_server();
    PromptClient client(bench);
    client.type("cd " + server_folder + "\nsync -w put\npwd\n");
    std::string told = std::string("Can't watch ") + real_path(bench.client_dir()) + ": the server writes into " +
                       (*below == '\0' ? "this very folder" : server_folder.c_str());
    EXPECT_TRUE(client.shows(told, DEADLINE)) << below << "\n" << client.process.output();
    EXPECT_TRUE(client.shows(server_folder + "\n", DEADLINE)) << client.process.output();
    EXPECT_FALSE(contains(client.process.output(), "Watching")) << client.process.output();
    if (*below != '\0') EXPECT_FALSE(path_exists(server_folder + "/here.txt")) << below;
    client.type("quit\n");
    EXPECT_EQ(wait_for(client.process, DEADLINE), 0) << client.process.output();
  }
}

TEST(Watch, OnlyPutIsWatched) {
  Bench bench;
  write_file(bench.client_dir() + "/batch.txt", "sync -w GET\nquit\n");
  bench.start_server();
  std::string out = bench.run_client("", 2, {"-b", "batch.txt"});
  EXPECT_TRUE(contains(out, "ERROR: sync [-n] put|GET [template], or sync -w put [template]\n")) << out;
  EXPECT_FALSE(contains(out, "Watching")) << out;
}

}  // namespace
}  // namespace mirvo::testing
