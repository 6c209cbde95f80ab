// A real server and a real client moving files over a virtual cable: put,
// GET, trees, time stamps, the overwrite question in both directions, del
// on both sides, drop files, and a disk that fills up.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "../support/bench.h"
#include "../support/terminal.h"
#include "../support/turns.h"
#include "listing_util.h"

namespace mirvo::testing {
namespace {

constexpr time_t STAMP = 946782245;  // 2000-01-02 03:04:05 UTC

std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

void make(const std::string& path, const std::string& content, time_t mtime = STAMP) {
  write_file(path, content);
  struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

time_t mtime_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

bool comes_before(const std::string& dir, const std::string& a, const std::string& b) {
  for (const std::string& name : scan_order(dir)) {
    if (name == a) return true;
    if (name == b) return false;
  }
  return false;
}

// A client in a session of its own: on `terminal` when given, else without
// any terminal, so that no question can wait on the tests' own terminal.
// `during` runs while it works (to answer questions).
// `wrapper` runs the program (given as its last argument) in a changed
// setting. The client must end with `status`.
std::string run_client(Bench& bench, const std::string& input, const std::vector<std::string>& extra = {},
                       const Terminal* terminal = nullptr,
                       const std::function<void(Process&)>& during = nullptr,
                       const std::vector<std::string>& wrapper = {}, int status = 0) {
  static int n = 0;
  std::string in = bench.path("e2e" + std::to_string(n) + ".in");
  std::string out = bench.path("e2e" + std::to_string(n++) + ".out");
  write_file(in, input);
  std::vector<std::string> args = wrapper;
  args.push_back(mirvo_program());
  args.insert(args.end(), extra.begin(), extra.end());
  Process p = spawn_in_session(args, bench.client_dir(), bench.env(bench.client_cfg()), in, out, terminal);
  if (during) during(p);
  int code = wait_for(p, 600);  // a safety net: beside busy processes a copy crawls
  EXPECT_EQ(code, status) << p.output();
  return p.output();
}

// Answers every overwrite question on `terminal` by the file it names.
void answer_by_name(const Terminal& terminal, Process& p, const std::map<std::string, char>& keys) {
  for (int asked = 1; asked <= static_cast<int>(keys.size()); ++asked) {
    bool answered = false;
    wait_until(
        [&] {
          std::string out = p.output();
          size_t at = std::string::npos;
          for (int i = 0; i < asked; ++i) {
            at = out.find("File '", at == std::string::npos ? 0 : at + 1);
            if (at == std::string::npos) return false;
          }
          size_t end = out.find("' already exists", at);
          if (end == std::string::npos) return false;
          auto key = keys.find(out.substr(at + 6, end - at - 6));
          answered = key != keys.end() && terminal.answer(p, "[O/s/q]", asked, key->second, 5);
          return true;
        },
        20);
    if (!answered) return;  // no more questions came
  }
}

// Files of 0, 1, 51199, 51200, 51201 bytes and a few MB, by PUT or by GET
// (the first parameter), with the CRC off or on (the second).
class FileSizes : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(FileSizes, ArriveByteIdenticalWithTimeStamps) {
  Turn turn;
  const size_t sizes[] = {0, 1, 51199, 51200, 51201, 2 * 1024 * 1024 + 17};
  auto [get, crc] = GetParam();
  Bench bench(crc ? "CRC = Yes\n" : "CRC = No\n");
  std::string from = get ? bench.server_dir() : bench.client_dir();
  std::string to = get ? bench.client_dir() : bench.server_dir();
  std::map<size_t, std::string> data;
  for (size_t size : sizes) {
    data[size] = random_bytes(size, static_cast<unsigned>(size * 4 + get * 2 + crc));
    make(from + "/f" + std::to_string(size), data[size], STAMP + static_cast<time_t>(size));
  }
  Process& server = bench.start_server();
  std::string out = run_client(bench, get ? "GET f*\nquit\n" : "put f*\nquit\n");
  EXPECT_EQ(wait_for(server, 20), 0) << server.output();
  for (size_t size : sizes) {
    std::string name = "/f" + std::to_string(size);
    EXPECT_TRUE(read_file(to + name) == data[size]) << size;
    EXPECT_EQ(mtime_of(to + name), STAMP + static_cast<time_t>(size));
  }
  const std::string& sender = get ? server.output() : out;
  const std::string& receiver = get ? out : server.output();
  EXPECT_TRUE(contains(sender, "Sending empty file f0\n")) << sender;
  EXPECT_TRUE(contains(sender, "Sending f51200 (1 blocks) .\nSent 51200 bytes OK (")) << sender;
  EXPECT_TRUE(contains(receiver, "Receiving f51201 (2 blocks) ..\nReceived 51201 bytes OK (")) << receiver;
}

INSTANTIATE_TEST_SUITE_P(Both, FileSizes, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& p) {
                           return std::string(std::get<0>(p.param) ? "get" : "put") +
                                  (std::get<1>(p.param) ? "_crc" : "_nocrc");
                         });

TEST(Files, KeepTimeStampOffGivesTheArrivalTime) {
  Bench bench("KeepTimeStamp = No\n");
  make(bench.client_dir() + "/f", "x");
  Process& server = bench.start_server();
  run_client(bench, "put f\nquit\n");
  EXPECT_EQ(wait_for(server, 20), 0);
  EXPECT_GT(mtime_of(bench.server_dir() + "/f"), STAMP + 1000000);
}

// A tree with an empty folder in it, and a file beside it.
void make_tree(const std::string& root) {
  mkdir((root + "/proj").c_str(), 0755);
  mkdir((root + "/proj/sub").c_str(), 0755);
  mkdir((root + "/proj/sub/deep").c_str(), 0755);
  mkdir((root + "/proj/empty").c_str(), 0755);
  make(root + "/proj/a.txt", "a");
  make(root + "/proj/sub/b.txt", "bb");
  make(root + "/proj/sub/deep/c.txt", "ccc");
  make(root + "/top.txt", "top");
}

TEST(Files, TreesFollowProcessSubDir) {
  struct Case {
    const char* settings;
    const char* commands;
    std::vector<std::string> arriving;  // relative to the receiver's folder
    std::vector<std::string> not_arriving;
  } cases[] = {
      {"ProcessSubDir = Yes\n", "put *\n",
       {"top.txt", "proj/a.txt", "proj/sub/b.txt", "proj/sub/deep/c.txt", "proj/empty"}, {}},
      {"ProcessSubDir = No\n", "put *\nput proj\n", {"top.txt"}, {"proj"}},
      {"ProcessSubDir = Yes\n", "put proj/sub/*\n", {"b.txt", "deep/c.txt"}, {"proj", "a.txt"}},
      {"ProcessSubDir = Yes\n", "put proj\n", {"proj/a.txt", "proj/sub/deep/c.txt"}, {"top.txt"}},
      {"ProcessSubDir = Yes\n", "GET proj\n", {"proj/a.txt", "proj/sub/b.txt", "proj/sub/deep/c.txt", "proj/empty"},
       {"top.txt"}},
      {"ProcessSubDir = No\n", "GET *\nGET proj\n", {"top.txt"}, {"proj"}},
  };
  for (const Case& c : cases) {
    Bench bench(c.settings);
    bool get = std::string(c.commands).rfind("GET", 0) == 0;
    make_tree(get ? bench.server_dir() : bench.client_dir());
    std::string receiver = get ? bench.client_dir() : bench.server_dir();
    Process& server = bench.start_server();
    std::string out = run_client(bench, std::string(c.commands) + "quit\n");
    EXPECT_EQ(wait_for(server, 20), 0) << server.output();
    for (const std::string& p : c.arriving) EXPECT_TRUE(path_exists(receiver + "/" + p)) << c.commands << p;
    for (const std::string& p : c.not_arriving) EXPECT_FALSE(path_exists(receiver + "/" + p)) << c.commands << p;
  }
}

TEST(Files, CaseOffSendsLowerCaseNamesFromRealEntries) {
  Bench bench("CaseSensitive = No\n");
  std::string cli = bench.client_dir(), srv = bench.server_dir();
  mkdir((cli + "/Docs").c_str(), 0755);
  make(cli + "/Docs/ReadMe.TXT", "read");
  make(srv + "/Server.DAT", "srv");
  make(cli + "/server.dat", "old");
  Process& server = bench.start_server();
  run_client(bench, "OVER ON\nput docs\nGET SERVER.DAT\nquit\n");
  EXPECT_EQ(wait_for(server, 20), 0);
  EXPECT_EQ(read_file(srv + "/docs/readme.txt"), "read");
  // The existing file is reached by its real name, not duplicated.
  EXPECT_EQ(read_file(cli + "/server.dat"), "srv");
  EXPECT_EQ(scan_order(cli).size(), 2u);
}

// With CaseSensitive off, two names equal in lower case would cross as one
// and the second would overwrite the first: the sender sends the first
// (in scan order) and refuses the other, saying why.
TEST(Files, CaseOffNeverSendsTwoFilesOfOneLowerCaseName) {
  for (bool get : {false, true}) {
    Bench bench("CaseSensitive = No\nOverwritting = Yes\nProcessSubDir = Yes\n");
    std::string from = get ? bench.server_dir() : bench.client_dir();
    std::string to = get ? bench.client_dir() : bench.server_dir();
    make(from + "/Case.TXT", "upper");
    make(from + "/case.txt", "lower");
    mkdir((from + "/Docs").c_str(), 0755);
    mkdir((from + "/docs").c_str(), 0755);
    make(from + "/Docs/a", "upper a");
    make(from + "/docs/a", "lower a");
    make(from + "/docs/b", "lower b");
    Process& server = bench.start_server();
    std::string out = run_client(bench, get ? "GET *\nquit\n" : "put *\nquit\n");
    EXPECT_EQ(wait_for(server, 20), 0) << server.output();
    const std::string& sender = get ? server.output() : out;
    bool upper_first = comes_before(from, "Case.TXT", "case.txt");
    EXPECT_EQ(read_file(to + "/case.txt"), upper_first ? "upper" : "lower") << sender;
    EXPECT_TRUE(contains(sender, std::string("Can't send ") + (upper_first ? "case.txt" : "Case.TXT") +
                                     ": a file of the same name in lower case (case.txt) went before\n"))
        << sender;
    bool upper_docs_first = comes_before(from, "Docs", "docs");
    EXPECT_EQ(read_file(to + "/docs/a"), upper_docs_first ? "upper a" : "lower a") << sender;
    EXPECT_TRUE(contains(sender, std::string("Can't send ") + (upper_docs_first ? "docs/a" : "Docs/a") +
                                     ": a file of the same name in lower case (docs/a) went before\n"))
        << sender;
    EXPECT_EQ(read_file(to + "/docs/b"), "lower b");
    EXPECT_EQ(contains(out, "NOT EVERY FILE WAS SENT\n"), !get) << out;
  }
}

TEST(Files, OverwriteQuestionOnPut) {
  Bench bench;
  std::string cli = bench.client_dir(), srv = bench.server_dir();
  for (const char* name : {"a", "b", "c", "d", "e"}) make(cli + "/" + name, std::string("new ") + name);
  for (const char* name : {"a", "b", "c"}) make(srv + "/" + name, "old");
  Process& server = bench.start_server();
  Terminal terminal;
  ASSERT_TRUE(terminal.ok());
  std::string out = run_client(bench, "put a\nput [bd]\nput [ce]\nquit\n", {}, &terminal, [&](Process& p) {
    answer_by_name(terminal, p, {{"a", 'o'}, {"b", 's'}, {"c", 'q'}});
  });
  EXPECT_EQ(wait_for(server, 20), 0);
  // o: overwritten, the question erased.
  EXPECT_EQ(read_file(srv + "/a"), "new a") << out;
  EXPECT_TRUE(contains(out, "File 'a' already exists - Overwrite/Skip/Quit? [O/s/q]\r" + std::string(77, ' ') +
                                "\rSending a (1 blocks) .\n"))
      << out;
  // s: kept, and the put goes on with the next match.
  EXPECT_EQ(read_file(srv + "/b"), "old");
  EXPECT_EQ(read_file(srv + "/d"), "new d");
  EXPECT_TRUE(contains(out, "File 'b' already exists - Overwrite/Skip/Quit? [O/s/q] SKIP\n")) << out;
  // q: kept, and nothing after it.
  EXPECT_EQ(read_file(srv + "/c"), "old");
  EXPECT_TRUE(contains(out, "File 'c' already exists - Overwrite/Skip/Quit? [O/s/q] QUIT\n"
                            "Stopped at 'c': it and the files after it are not copied.\n"))
      << out;
  EXPECT_EQ(path_exists(srv + "/e"), comes_before(cli, "e", "c")) << out;
}

TEST(Files, OverwriteQuestionOnGet) {
  Bench bench;
  std::string cli = bench.client_dir(), srv = bench.server_dir();
  mkdir((srv + "/tree").c_str(), 0755);
  make(srv + "/tree/u1", "new u1");
  make(srv + "/tree/u2", "new u2");
  make(srv + "/m1", "new m1");
  make(srv + "/m2", "new m2");
  make(srv + "/n1", "new n1");
  make(srv + "/n2", "new n2");
  mkdir((cli + "/tree").c_str(), 0755);
  for (const char* name : {"tree/u1", "m1", "n1"}) make(cli + "/" + name, "old");
  Process& server = bench.start_server();
  Terminal terminal;
  ASSERT_TRUE(terminal.ok());
  std::string out = run_client(bench, "GET tree\nGET m*\nGET n*\nquit\n", {}, &terminal, [&](Process& p) {
    answer_by_name(terminal, p, {{"tree/u1", 's'}, {"m1", 'o'}, {"n1", 'q'}});
  });
  EXPECT_EQ(wait_for(server, 20), 0);
  std::string said = server.output();
  // s inside a tree: the server hears M_SKIP, and its walk goes on with
  // the rest of the tree.
  EXPECT_EQ(read_file(cli + "/tree/u1"), "old");
  EXPECT_TRUE(contains(said, "Skipping the file\n")) << said;
  EXPECT_EQ(read_file(cli + "/tree/u2"), "new u2");
  EXPECT_FALSE(contains(out, "Not received")) << out;
  // o: overwritten, and the GET goes on.
  EXPECT_EQ(read_file(cli + "/m1"), "new m1") << out;
  EXPECT_EQ(read_file(cli + "/m2"), "new m2");
  // q: M_SKIPQUIT; the server sends nothing more of that GET.
  EXPECT_EQ(read_file(cli + "/n1"), "old");
  EXPECT_TRUE(contains(said, "Skipping the file and quitting the transmit\n")) << said;
  EXPECT_TRUE(contains(out, "Stopped at 'n1': it and the files after it are not copied.\n")) << out;
  EXPECT_EQ(path_exists(cli + "/n2"), comes_before(srv, "n2", "n1"));
}

// s at the question inside a tree skips that file alone, by put and by
// GET: the walk goes on with the rest of the folder (the skipped file is
// the first it meets), and the command has not failed.
TEST(Files, SkipInATreeSkipsThatFileAlone) {
  for (bool get : {false, true}) {
    SCOPED_TRACE(get ? "GET" : "put");
    Bench bench("ProcessSubDir = Yes\n");
    std::string from = get ? bench.server_dir() : bench.client_dir();
    std::string to = get ? bench.client_dir() : bench.server_dir();
    mkdir((from + "/d").c_str(), 0755);
    mkdir((to + "/d").c_str(), 0755);
    const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
    for (const std::string& n : names) make(from + "/d/" + n, "new " + n);
    const std::string first = scan_order(from + "/d").front();
    make(to + "/d/" + first, "old");
    Process& server = bench.start_server();
    Terminal terminal;
    ASSERT_TRUE(terminal.ok());
    std::string out = run_client(bench, get ? "GET d\nquit\n" : "put d\nquit\n", {}, &terminal,
                                 [&](Process& p) { answer_by_name(terminal, p, {{"d/" + first, 's'}}); });
    EXPECT_EQ(wait_for(server, 20), 0);
    EXPECT_TRUE(contains(out, "File 'd/" + first + "' already exists - Overwrite/Skip/Quit? [O/s/q] SKIP\n")) << out;
    EXPECT_EQ(read_file(to + "/d/" + first), "old");
    for (const std::string& n : names)
      if (n != first) EXPECT_EQ(read_file(to + "/d/" + n), "new " + n) << n << "\n" << out;
    EXPECT_FALSE(contains(out, "NOT EVERY FILE")) << out;
  }
}

TEST(Files, OverwritingOnReplacesWithoutAsking) {
  Bench bench("Overwritting = Yes\n");
  make(bench.client_dir() + "/f", "new");
  make(bench.server_dir() + "/f", "old");
  make(bench.server_dir() + "/g", "server g");
  make(bench.client_dir() + "/g", "client g");
  Process& server = bench.start_server();
  std::string out = run_client(bench, "put f\nGET g\nquit\n");
  EXPECT_EQ(wait_for(server, 20), 0);
  EXPECT_EQ(read_file(bench.server_dir() + "/f"), "new");
  EXPECT_EQ(read_file(bench.client_dir() + "/g"), "server g");
  EXPECT_FALSE(contains(out, "already exists")) << out;
}

TEST(Files, ReceiverThatCannotCreateAnswersErr) {
  Bench bench;
  make(bench.client_dir() + "/taken", "file");
  mkdir((bench.server_dir() + "/taken").c_str(), 0755);
  mkdir((bench.server_dir() + "/taken/x").c_str(), 0755);  // a folder where the file would go
  make(bench.server_dir() + "/back", "back");
  mkdir((bench.client_dir() + "/back").c_str(), 0755);
  make(bench.client_dir() + "/back/y", "");
  Process& server = bench.start_server();
  std::string out = run_client(bench, "OVER ON\nput taken\nGET back\nquit\n");
  EXPECT_EQ(wait_for(server, 20), 0);
  EXPECT_TRUE(contains(out, "Can't create taken on server\n")) << out;
  EXPECT_TRUE(contains(server.output(), "Can't create back on client\n")) << server.output();
  // The receiving client's user hears of it too, and each command sums up.
  EXPECT_TRUE(contains(out, "Can't create back on client\nNOT EVERY FILE WAS RECEIVED\n")) << out;
  EXPECT_TRUE(contains(out, "Can't create taken on server\nNOT EVERY FILE WAS SENT\n")) << out;
}

TEST(Files, LinksLeadTheServerButNeverTheClient) {
  Bench bench("ProcessSubDir = Yes\n");
  std::string cli = bench.client_dir(), srv = bench.server_dir();
  // GET: the client's "proj" is a link out of its folder.
  mkdir(bench.path("outside").c_str(), 0755);
  symlink("../outside", (cli + "/proj").c_str());
  mkdir((srv + "/proj").c_str(), 0755);
  make(srv + "/proj/evil.txt", "evil");
  // put: the server's "drop" is its own link, and is followed.
  mkdir(bench.path("elsewhere").c_str(), 0755);
  symlink("../elsewhere", (srv + "/drop").c_str());
  mkdir((cli + "/drop").c_str(), 0755);
  make(cli + "/drop/a.txt", "a");
  Process& server = bench.start_server();
  std::string out = run_client(bench, "GET proj\nput drop\nquit\n");
  EXPECT_EQ(wait_for(server, 20), 0) << server.output();
  EXPECT_TRUE(contains(out, "Refused proj/evil.txt: outside the current directory\n")) << out;
  EXPECT_FALSE(path_exists(bench.path("outside/evil.txt")));
  EXPECT_EQ(read_file(bench.path("elsewhere/a.txt")), "a") << server.output();
}

TEST(Files, AFileCopiedOntoItselfThroughASharedFolderKeepsItsContent) {
  Bench bench("Overwritting = Yes\n");
  std::string data = random_bytes(120000, 21);
  make(bench.server_dir() + "/f", data);
  Process& server = bench.start_server();
  // Both ends in the server's folder, as with a folder both computers share.
  std::string out = run_client(bench, "LCD ../srv\nGET f\nput f\nquit\n");
  EXPECT_EQ(wait_for(server, 20), 0) << server.output();
  EXPECT_TRUE(read_file(bench.server_dir() + "/f") == data) << out;
  EXPECT_EQ(mtime_of(bench.server_dir() + "/f"), STAMP);
  EXPECT_EQ(scan_order(bench.server_dir()), std::vector<std::string>{"f"});
}

// A client killed while the server waits for its answer about an existing
// file: the next client's hello is a new connection, not that answer.
TEST(Files, AClientGoneAtTheOverwriteQuestionMakesWayForTheNext) {
  for (bool get : {false, true}) {
    Bench bench;
    std::string cli = bench.client_dir(), srv = bench.server_dir();
    make(cli + "/a.txt", "client a");
    make(srv + "/a.txt", "server a");
    make(cli + "/b.txt", "b");
    Process& server = bench.start_server();
    Terminal terminal;
    ASSERT_TRUE(terminal.ok());
    write_file(bench.path("asked.in"), get ? "GET a.txt\nquit\n" : "put a.txt\nquit\n");
    Process asked = spawn_in_session({mirvo_program()}, cli, bench.env(bench.client_cfg()), bench.path("asked.in"),
                                     bench.path("asked.out"), &terminal);
    EXPECT_TRUE(wait_until([&] { return contains(asked.output(), "[O/s/q]"); }, 20)) << asked.output();
    stop(asked);
    std::string out = run_client(bench, "put b.txt\nquit\n");
    EXPECT_TRUE(contains(out, "Sent 1 bytes OK")) << out;
    EXPECT_EQ(wait_for(server, 20), 0) << server.output();
    std::string said = server.output();
    EXPECT_TRUE(contains(said, "Client reconnected.\n")) << said;
    EXPECT_FALSE(contains(said, "Can't")) << said;
    EXPECT_EQ(read_file(srv + "/a.txt"), "server a");
    EXPECT_EQ(read_file(cli + "/a.txt"), "client a");
    EXPECT_EQ(read_file(srv + "/b.txt"), "b");
  }
}

// A tree with a file and a folder whose paths are too long to cross among
// files that fit.
void make_tree_with_long_paths(const std::string& root) {
  std::string deep = root + "/deep/" + std::string(200, 'n');
  mkdir((root + "/deep").c_str(), 0755);
  mkdir(deep.c_str(), 0755);
  mkdir((deep + "/" + std::string(60, 'd')).c_str(), 0755);
  make(deep + "/" + std::string(60, 'd') + "/x", "x");
  make(deep + "/" + std::string(100, 'f'), "long");
  make(deep + "/short", "short");
  make(root + "/deep/a.txt", "a");
  make(root + "/deep/z.txt", "z");
}

TEST(Files, PathsTooLongAreNamedAndTheRestArrives) {
  const std::string too_long = "Path too long: deep/" + std::string(200, 'n') + "/" + std::string(100, 'f') + "\n";
  const std::string arriving[] = {"deep/a.txt", "deep/z.txt", "deep/" + std::string(200, 'n') + "/short"};
  for (const char* how : {"put", "GET", "drop"}) {
    Bench bench("ProcessSubDir = Yes\nQuitAfterDrop = Yes\n");
    bool get = how == std::string("GET");
    make_tree_with_long_paths(get ? bench.server_dir() : bench.client_dir());
    std::string receiver = get ? bench.client_dir() : bench.server_dir();
    Process& server = bench.start_server();
    std::string out = how == std::string("drop") ? bench.run_client("", 2, {"deep"})
                                                 : run_client(bench, std::string(how) + " deep\nquit\n");
    EXPECT_EQ(wait_for(server, 20), 0) << server.output();
    // Said by the side that walks the tree.
    const std::string said = get ? server.output() : out;
    EXPECT_TRUE(contains(said, too_long)) << said;
    EXPECT_TRUE(contains(said, "Path too long: deep/" + std::string(200, 'n') + "/" + std::string(60, 'd') + "\n"));
    EXPECT_EQ(contains(out, "\nNOT EVERY FILE WAS SENT\n>>"), how == std::string("put")) << out;
    for (const std::string& p : arriving) EXPECT_TRUE(path_exists(receiver + "/" + p)) << how << " " << p;
  }
}

TEST(Files, DeleteOnBothSides) {
  for (int subdir : {1, 0}) {
    Bench bench(subdir ? "ProcessSubDir = Yes\n" : "ProcessSubDir = No\n");
    for (const std::string& root : {bench.server_dir(), bench.client_dir()}) {
      make_tree(root);
      make(root + "/x1.txt", "");
      make(root + "/x2.txt", "");
      make(root + "/y.txt", "");
    }
    Process& server = bench.start_server();
    std::string out = run_client(bench,
                                 "del x*.txt\nrm proj\nLDEL x*\nlrm proj\ndel nothing*\nLDEL missing/*\nquit\n");
    EXPECT_EQ(wait_for(server, 20), 0);
    const char* proj_answer = subdir ? ">>OK\n" : ">>CAN'T DELETE FILE\n";
    EXPECT_TRUE(contains(out, std::string(">>OK\n") + proj_answer + ">>OK\n" + proj_answer +
                                  ">>OK\n>>CAN'T DELETE FILE\n"))
        << out;
    for (const std::string& root : {bench.server_dir(), bench.client_dir()}) {
      EXPECT_FALSE(path_exists(root + "/x1.txt"));
      EXPECT_FALSE(path_exists(root + "/x2.txt"));
      EXPECT_TRUE(path_exists(root + "/y.txt"));
      EXPECT_EQ(path_exists(root + "/proj/sub/deep/c.txt"), !subdir) << root;
      EXPECT_EQ(path_exists(root + "/proj"), !subdir) << root;
    }
  }
}

TEST(Files, DropFilesThenQuitOrWait) {
  for (int quit : {1, 0}) {
    Bench bench(quit ? "QuitAfterDrop = Yes\n" : "QuitAfterDrop = No\n");
    make(bench.client_dir() + "/one", "1");
    make(bench.client_dir() + "/two", "22");
    make(bench.client_dir() + "/three", "333");
    make(bench.server_dir() + "/two", "old");
    Process& server = bench.start_server();
    // "two" exists there and nobody is at a terminal to allow overwriting
    // it: the drop stops after it, so "three" is not sent.
    std::string out = run_client(bench, "", {"one", "two", "three"});
    EXPECT_EQ(read_file(bench.server_dir() + "/one"), "1");
    EXPECT_EQ(read_file(bench.server_dir() + "/two"), "old");
    EXPECT_FALSE(path_exists(bench.server_dir() + "/three"));
    EXPECT_FALSE(contains(out, ">>")) << out;  // no interactive part
    if (quit) {
      EXPECT_EQ(wait_for(server, 20), 0);
      EXPECT_TRUE(contains(server.output(), "QUIT command received\n"));
    } else {
      EXPECT_TRUE(wait_until([&] { return contains(server.output(), "LQUIT command received"); }, 20));
      run_client(bench, "", {"three"});  // the server waits for the next client
      EXPECT_EQ(read_file(bench.server_dir() + "/three"), "333");
      run_client(bench, "quit\n");
      EXPECT_EQ(wait_for(server, 20), 0) << server.output();
    }
  }
}

TEST(Files, DropFileThatFailsEndsWithItsOwnStatus) {
  Bench bench("QuitAfterDrop = Yes\nOverwritting = Yes\n");
  make(bench.client_dir() + "/one", "1");
  make(bench.client_dir() + "/taken", "file");
  make(bench.client_dir() + "/three", "333");
  mkdir((bench.server_dir() + "/taken").c_str(), 0755);
  mkdir((bench.server_dir() + "/taken/x").c_str(), 0755);  // a folder where the file would go
  Process& server = bench.start_server();
  std::string out = bench.run_client("", 2, {"one", "taken", "three"});
  EXPECT_TRUE(contains(out, "Can't create taken on server\n")) << out;
  EXPECT_EQ(read_file(bench.server_dir() + "/one"), "1");
  EXPECT_FALSE(path_exists(bench.server_dir() + "/three"));
  EXPECT_EQ(wait_for(server, 20), 0) << server.output();
}

// A name or template that matches nothing is told, on put, GET and a drop
// file; a batch file in which any command failed, like a drop-file run in
// which a file failed, ends with status 2. A match that is not sent (a
// folder while ProcessSubDir is off) is no failure.
TEST(Files, NothingMatchedIsToldAndAFailedBatchEndsWithStatus2) {
  struct Case {
    const char* batch;  // null: no batch file
    std::vector<std::string> drop;
    std::vector<std::string> told;
    int status;
  } cases[] = {
      {"put nothere\nquit\n", {}, {"No file matches 'nothere'\n"}, 2},
      {"GET nothere*\nquit\n", {}, {"No file matches 'nothere*'\n"}, 2},
      {"GET nothere\nquit\n", {}, {"No file matches 'nothere'\n"}, 2},
      {"put gone/*\nGET back.txt\nquit\n", {}, {"No file matches 'gone/*'\n"}, 2},
      {"GET taken\nquit\n", {}, {"Can't create taken on client\nNOT EVERY FILE WAS RECEIVED\n"}, 2},
      {"cd nowhere\nquit\n", {}, {}, 2},
      {"put here.txt\nGET back.txt\nGET fold*\nquit\n", {}, {}, 0},
      {nullptr, {"nothere"}, {"No file matches 'nothere'\n"}, 2},
      {nullptr, {"here.txt", "nothere"}, {"No file matches 'nothere'\n"}, 2},
      {nullptr, {"here.txt"}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.batch ? c.batch : c.drop.back());
    Bench bench("QuitAfterDrop = Yes\nProcessSubDir = No\nOverwritting = Yes\n");
    make(bench.client_dir() + "/here.txt", "here");
    make(bench.server_dir() + "/back.txt", "back");
    make(bench.server_dir() + "/taken", "file");
    mkdir((bench.client_dir() + "/taken").c_str(), 0755);
    mkdir((bench.client_dir() + "/taken/x").c_str(), 0755);  // a folder where the file would go
    mkdir((bench.server_dir() + "/folder").c_str(), 0755);
    make(bench.server_dir() + "/folder/inside", "in");
    std::vector<std::string> args = c.drop;
    if (c.batch != nullptr) {
      write_file(bench.client_dir() + "/batch.txt", c.batch);
      args.insert(args.begin(), {"-b", "batch.txt"});
    }
    Process& server = bench.start_server();
    std::string out = bench.run_client("", c.status, args);
    EXPECT_EQ(wait_for(server, 20), 0) << server.output();
    for (const std::string& text : c.told) EXPECT_TRUE(contains(out, text)) << out;
    if (c.told.empty()) {
      EXPECT_FALSE(contains(out, "No file matches")) << out;
    }
    if (contains(c.batch ? c.batch : "", "GET back.txt")) {
      EXPECT_EQ(read_file(bench.client_dir() + "/back.txt"), "back");
    }
  }
}

// A way to run the program with the folder "full" (below its working
// folder) on a small disk, a tmpfs of the mount `options` (200 kB by
// default), mounted in a mount namespace of its own (as root, or else in a
// user namespace); `prepare` (shell commands ending in "&&") then runs in
// the working folder. The disk vanishes with the namespace, so what it
// holds at the end is copied to "full.after" beside it. Where no tmpfs can
// be had: with the default options, a file size limit of about 200 kB,
// which makes writes fail with EFBIG instead of ENOSPC, on the real folder
// "full"; with other options, no way (empty). `how` names the way taken.
std::vector<std::string> small_disk(std::string* how, const std::string& options = "size=200k",
                                    const std::string& prepare = "") {
  const std::string then_keep = "\"$0\" \"$@\"; status=$?; cp -a full full.after; exit $status";
  const std::string mount = "mount -t tmpfs -o " + options + " mirvofull full && " + prepare + " " + then_keep;
  // Tried for real on a scratch folder: a namespace alone does not promise
  // the right to mount.
  ScratchDir probe;
  const std::string trial = "cd '" + probe.path() + "' && mkdir full && " +
                            "unshare %s --propagation private sh -c 'mount -t tmpfs -o " + options +
                            " mirvofull full'" + " >/dev/null 2>&1";
  for (const char* flags : {"-m", "-Urm"}) {
    char command[1024];
    std::snprintf(command, sizeof command, trial.c_str(), flags);
    rmdir((probe.path() + "/full").c_str());
    if (std::system(command) == 0) {
      *how = std::string("tmpfs") + (flags[1] == 'U' ? " in a user namespace" : "");
      return {"/usr/bin/env", "unshare", flags, "--propagation", "private", "/bin/sh", "-c", mount};
    }
  }
  if (options != "size=200k") return {};
  *how = "file size limit (EFBIG)";
  return {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 400; " + then_keep};
}

// A client running `commands` against a server, `wrapper` around the
// program of the receiving side: the client's with `receiving_client`,
// else the server's; `extra` and `status` as run_client takes them. Returns
// the client's and the server's output.
std::pair<std::string, std::string> run_wrapped(Bench& bench, bool receiving_client,
                                                const std::vector<std::string>& wrapper,
                                                const std::string& commands,
                                                const std::vector<std::string>& extra = {}, int status = 0) {
  std::string out;
  if (receiving_client) {
    Process& server = bench.start_server();
    out = run_client(bench, commands, extra, nullptr, nullptr, wrapper, status);
    EXPECT_EQ(wait_for(server, 20), 0);
    return {out, server.output()};
  }
  std::vector<std::string> args = wrapper;
  args.push_back(mirvo_program());
  args.push_back("-s");
  Process server = spawn(args, bench.server_dir(), bench.env(bench.server_cfg()), "", bench.path("srv.out"));
  EXPECT_TRUE(wait_until([&] { return contains(server.output(), "Connecting"); }, 10)) << server.output();
  out = run_client(bench, commands, extra, nullptr, nullptr, {}, status);
  EXPECT_EQ(wait_for(server, 20), 0);
  return {out, server.output()};
}

TEST(Files, AFullDiskAnswersDiskFullAndBothSidesGoOn) {
  std::string how;
  std::vector<std::string> wrapper = small_disk(&how);
  std::printf("[ small disk by %s ]\n", how.c_str());
  ::testing::Test::RecordProperty("small_disk", how);
  for (int receiving_client : {0, 1}) {
    Bench bench("Overwritting = Yes\n");
    std::string receiver = receiving_client ? bench.client_dir() : bench.server_dir();
    std::string sender = receiving_client ? bench.server_dir() : bench.client_dir();
    mkdir((receiver + "/full").c_str(), 0755);
    std::string big = random_bytes(600000, 11);
    make(sender + "/big", big);
    make(sender + "/small", "small");

    auto [out, said] = run_wrapped(bench, receiving_client, wrapper,
                                   receiving_client ? "LCD full\nGET big\nLCD ..\nGET small\nquit\n"
                                                    : "cd full\nput big\ncd ..\nput small\nquit\n");
    EXPECT_TRUE(contains(out, receiving_client ? "Error writing the file - disk full?\n"
                                               : "\n<Destination disk is full>\nSent "))
        << out;
    // Only the client speaks of it; neither side calls the file OK, and the
    // receiver keeps nothing of it, no private copy either.
    EXPECT_FALSE(contains(said, "disk")) << said;
    const std::string& sending = receiving_client ? said : out;
    const std::string& receiving = receiving_client ? out : said;
    EXPECT_TRUE(contains(sending, " of 600000 bytes - incomplete\n")) << sending;
    EXPECT_TRUE(contains(receiving, " of 600000 bytes - incomplete, removed\n")) << receiving;
    EXPECT_TRUE(path_exists(receiver + "/full.after"));
    EXPECT_EQ(scan_order(receiver + "/full.after"), std::vector<std::string>{});
    EXPECT_EQ(read_file(receiver + "/small"), "small") << out;
  }
}

// In a batch file, a file the full disk cut short fails the command and the
// batch, whichever side received it.
TEST(Files, AFullDiskFailsTheBatch) {
  std::string how;
  std::vector<std::string> wrapper = small_disk(&how);
  for (int receiving_client : {0, 1}) {
    SCOPED_TRACE(receiving_client ? "GET" : "put");
    Bench bench("Overwritting = Yes\n");
    std::string receiver = receiving_client ? bench.client_dir() : bench.server_dir();
    std::string sender = receiving_client ? bench.server_dir() : bench.client_dir();
    mkdir((receiver + "/full").c_str(), 0755);
    make(sender + "/big", random_bytes(600000, 12));
    write_file(bench.client_dir() + "/batch.txt",
               receiving_client ? "LCD full\nGET big\nquit\n" : "cd full\nput big\nquit\n");
    auto [out, said] = run_wrapped(bench, receiving_client, wrapper, "", {"-b", "batch.txt"}, 2);
    EXPECT_TRUE(contains(receiving_client ? out : said, " of 600000 bytes - incomplete, removed\n")) << out << said;
    EXPECT_TRUE(contains(out, receiving_client ? "\nNOT EVERY FILE WAS RECEIVED\n" : "\nNOT EVERY FILE WAS SENT\n"))
        << out;
  }
}

bool is_dir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A delete on either side never reaches through a link: a template whose
// folder part passes through one is refused, and a link named or met in a
// tree goes itself. Everything the links lead to is still there.
TEST(Files, ADeleteNeverReachesThroughALink) {
  for (bool local : {true, false}) {
    SCOPED_TRACE(local ? "LDEL" : "del");
    Bench bench("ProcessSubDir = Yes\n");
    const std::string root = local ? bench.client_dir() : bench.server_dir();
    for (const char* d : {"/K", "/K/sub", "/K2", "/tree"}) mkdir((root + d).c_str(), 0755);
    const std::vector<std::string> kept = {"/K/k1", "/K/sub/k2", "/K2/k3"};
    for (const std::string& f : kept) make(root + f, f);
    make(root + "/tree/t.txt", "t");
    ASSERT_EQ(symlink("K", (root + "/dirlink").c_str()), 0);
    ASSERT_EQ(symlink("K2", (root + "/dirlink2").c_str()), 0);
    ASSERT_EQ(symlink("../K", (root + "/tree/outlink").c_str()), 0);
    const std::string del = local ? "LDEL " : "del ";
    write_file(bench.client_dir() + "/batch.txt",
               del + "dirlink/k1\n" + del + "dirlink2/\n" + del + "dirlink\n" + del + "tree\nquit\n");
    Process& server = bench.start_server();
    std::string out = bench.run_client("", 2, {"-b", "batch.txt"});
    EXPECT_EQ(wait_for(server, 20), 0);
    // The client's batch output shows each line before its answer.
    const std::string refusals = "Refused: dirlink/k1 passes through the link dirlink\n"
                                 "Refused: dirlink2/ passes through the link dirlink2\n";
    const std::string echoed_refusals = ">> " + del + "dirlink/k1\nRefused: dirlink/k1 passes through the link dirlink\n"
                                        ">> " + del + "dirlink2/\nRefused: dirlink2/ passes through the link dirlink2\n";
    EXPECT_TRUE(contains(local ? out : server.output(), local ? echoed_refusals : refusals)) << out << server.output();
    if (!local) {
      EXPECT_TRUE(contains(out, ">> del dirlink/k1\nCAN'T DELETE FILE\n>> del dirlink2/\nCAN'T DELETE FILE\n"
                                ">> del dirlink\nOK\n>> del tree\nOK\n"))
          << out;
    }
    for (const std::string& f : kept) EXPECT_EQ(read_file(root + f), f) << f;
    struct stat st;
    EXPECT_NE(lstat((root + "/dirlink").c_str(), &st), 0);
    EXPECT_NE(lstat((root + "/tree").c_str(), &st), 0);
    EXPECT_EQ(lstat((root + "/dirlink2").c_str(), &st), 0);  // refused, so it stays
  }
}

// A delete that would empty the home folder, a folder holding it, the
// program's current folder or one holding it is refused on either side
// before anything goes, and a batch counts it as a failure. HOME and the
// current folder are scratch folders of the side that deletes.
TEST(Files, ADeleteOfHomeOrTheCurrentFolderOrAboveIsRefused) {
  for (bool local : {true, false}) {
    SCOPED_TRACE(local ? "LDEL" : "del");
    Bench bench("ProcessSubDir = Yes\n");
    const std::string root = local ? bench.client_dir() : bench.server_dir();
    for (const char* d : {"/up", "/up/home", "/work", "/work/deep"}) mkdir((root + d).c_str(), 0755);
    const std::vector<std::string> kept = {"/up/home/keep.txt", "/up/home/notes.md", "/work/deep/here.txt"};
    for (const std::string& f : kept) make(root + f, f);
    make(root + "/work/other.txt", "other");
    const std::string home = real_path(root + "/up/home"), work = real_path(root + "/work");
    bench.launch_through({"/usr/bin/env", "HOME=" + home});
    struct Case {
      std::string template_, folder;
    } cases[] = {
        {home, home},
        {home + "/", home},
        {home + "/*", home},
        {real_path(root + "/up"), real_path(root + "/up")},
        {"../deep", work + "/deep"},
        {work + "/deep", work + "/deep"},
        {"../../work", work},
        {"..", work},
        {"../", work + "/deep"},
    };
    const std::string del = local ? "LDEL " : "del ";
    std::string batch = local ? "LCD work/deep\n" : "cd work/deep\n";
    std::string refusals;  // the server's own output, or the client's after each line's echo
    for (const Case& c : cases) {
      batch += del + c.template_ + "\n";
      if (local) refusals += ">> " + del + c.template_ + "\n";
      refusals += "Refused: that would delete every entry of " + c.folder + "\n";
    }
    batch += del + "../other.txt\nquit\n";
    write_file(bench.client_dir() + "/batch.txt", batch);
    Process& server = bench.start_server();
    std::string out = bench.run_client("", 2, {"-b", "batch.txt"});
    EXPECT_EQ(wait_for(server, 20), 0);
    EXPECT_TRUE(contains(local ? out : server.output(), refusals)) << out << server.output();
    EXPECT_TRUE(contains(out, "OK\n")) << out;
    for (const std::string& f : kept) EXPECT_EQ(read_file(root + f), f) << f;
    EXPECT_FALSE(path_exists(root + "/work/other.txt"));
  }
}

// A delete that would empty a mounted file system is refused, the mount
// point named or its entries: a small tmpfs stands in for a mount point.
TEST(Files, ADeleteThatWouldEmptyAMountedFileSystemIsRefused) {
  std::string how;
  std::vector<std::string> wrapper =
      small_disk(&how, "size=1m", "echo kept > full/keep && mkdir full/d && echo in > full/d/in &&");
  if (wrapper.empty()) GTEST_SKIP() << "no tmpfs can be mounted here";
  for (int local : {1, 0}) {
    SCOPED_TRACE(local ? "LDEL" : "del");
    Bench bench("ProcessSubDir = Yes\n");
    const std::string root = local ? bench.client_dir() : bench.server_dir();
    mkdir((root + "/full").c_str(), 0755);
    const std::string del = local ? "LDEL " : "del ";
    auto [out, said] = run_wrapped(bench, local, wrapper, del + "full\n" + del + "full/\n" + del + "full/*\nquit\n");
    const std::string refused = "Refused: that would delete every entry of " + real_path(root) + "/full\n";
    const std::string& told = local ? out : said;
    int times = 0;
    for (size_t at = told.find(refused); at != std::string::npos; at = told.find(refused, at + 1)) ++times;
    EXPECT_EQ(times, 3) << out << said;
    EXPECT_EQ(read_file(root + "/full.after/keep"), "kept\n");
    EXPECT_EQ(read_file(root + "/full.after/d/in"), "in\n");
  }
}


// A tree whose entries the walk cannot all send, among files it can: a
// file of 4 GiB (sizes cross in 32 bits), a file and a folder nobody may
// read, a FIFO, and an empty folder.
void make_tree_with_unsendables(const std::string& root) {
  mkdir((root + "/proj").c_str(), 0755);
  make(root + "/proj/a.txt", "a");
  make(root + "/proj/locked", "secret");
  chmod((root + "/proj/locked").c_str(), 0);
  mkdir((root + "/proj/closed").c_str(), 0755);
  make(root + "/proj/closed/inner.txt", "inner");
  chmod((root + "/proj/closed").c_str(), 0);
  make(root + "/proj/huge", "");
  truncate((root + "/proj/huge").c_str(), off_t{1} << 32);  // sparse
  mkfifo((root + "/proj/pipe").c_str(), 0644);
  mkdir((root + "/proj/empty").c_str(), 0755);
  mkdir((root + "/proj/sub").c_str(), 0755);
  make(root + "/proj/sub/z.txt", "z");
  make(root + "/proj/zz.txt", "zz");
}

// Each side's walk goes on past what it cannot send, so every file after it
// still arrives; what stayed behind is named (by a GET with the reason left
// on the server's console), and the command ends with its summary line.
TEST(Files, WalksGoOnPastWhatTheyCannotSendAndNameIt) {
  const std::vector<std::string> stays = {"proj/locked", "proj/closed", "proj/huge", "proj/pipe"};
  for (bool get : {false, true}) {
    Bench bench("ProcessSubDir = Yes\n");
    bench.launch_through(without_read_override());
    std::string sender = get ? bench.server_dir() : bench.client_dir();
    std::string receiver = get ? bench.client_dir() : bench.server_dir();
    make_tree_with_unsendables(sender);
    Process& server = bench.start_server();
    std::string out = run_client(bench, get ? "GET proj\nquit\n" : "put proj\nquit\n", {}, nullptr, nullptr,
                                 bench.launcher());
    EXPECT_EQ(wait_for(server, 20), 0) << server.output();
    std::string said = get ? server.output() : out;
    for (const char* p : {"proj/a.txt", "proj/sub/z.txt", "proj/zz.txt"})
      EXPECT_EQ(read_file(receiver + "/" + p), read_file(sender + "/" + p)) << get << p;
    EXPECT_TRUE(is_dir(receiver + "/proj/empty")) << get;
    EXPECT_FALSE(path_exists(receiver + "/proj/locked")) << get;
    EXPECT_FALSE(path_exists(receiver + "/proj/closed/inner.txt")) << get;
    EXPECT_TRUE(contains(said, "Can't open proj/locked\n")) << said;
    EXPECT_TRUE(contains(said, "Can't open proj/closed\n")) << said;
    EXPECT_TRUE(contains(said, "Can't send proj/huge: 4 GB or larger\n")) << said;
    EXPECT_TRUE(contains(said, "Can't send proj/pipe: a FIFO; only files and folders cross\n")) << said;
    if (get) {
      for (const char* p : {"proj/locked", "proj/huge", "proj/pipe"})
        EXPECT_TRUE(contains(out, std::string("Not received ") + p + ": did not arrive; the server's console says why\n"))
            << out;
      EXPECT_TRUE(contains(out, "Could not check what arrived in proj/closed/: its listing could not be read\n")) << out;
      EXPECT_TRUE(contains(out, "\nNOT EVERY FILE WAS RECEIVED\n")) << out;
    } else {
      EXPECT_TRUE(contains(out, "\nNOT EVERY FILE WAS SENT\n")) << out;
    }
    chmod((sender + "/proj/closed").c_str(), 0755);
  }
}

// A name longer than a listing shows still counts as arrived when it did.
TEST(Files, GetChecksLongNamesThatArrivedAsArrived) {
  Bench bench("ProcessSubDir = Yes\n");
  const std::string name = std::string(120, 'l');
  mkdir((bench.server_dir() + "/long").c_str(), 0755);
  make(bench.server_dir() + "/long/" + name, "long");
  Process& server = bench.start_server();
  std::string out = run_client(bench, "GET long\nquit\n");
  EXPECT_EQ(wait_for(server, 20), 0) << server.output();
  EXPECT_EQ(read_file(bench.client_dir() + "/long/" + name), "long");
  EXPECT_FALSE(contains(out, "Not received")) << out;
  EXPECT_FALSE(contains(out, "NOT EVERY FILE WAS RECEIVED")) << out;
}

// A folder with no inode left for a private copy (a tmpfs of three: the
// folder, "f" and its hard link "f.link"): an overwrite of "f" is refused
// with the reason, and neither "f" nor the file behind its link is touched.
TEST(Files, NoRoomForAPrivateCopyRefusesTheFileAndKeepsTheOld) {
  for (int receiving_client : {0, 1}) {
    std::string how;
    std::vector<std::string> wrapper =
        small_disk(&how, "size=200k,nr_inodes=3", "printf old > full/f && ln full/f full/f.link &&");
    if (wrapper.empty()) GTEST_SKIP() << "no tmpfs can be mounted here";
    Bench bench("Overwritting = Yes\n");
    std::string receiver = receiving_client ? bench.client_dir() : bench.server_dir();
    std::string sender = receiving_client ? bench.server_dir() : bench.client_dir();
    mkdir((receiver + "/full").c_str(), 0755);
    make(sender + "/f", "new content");
    auto [out, said] =
        run_wrapped(bench, receiving_client, wrapper, receiving_client ? "LCD full\nGET f\nquit\n" : "cd full\nput f\nquit\n");
    const std::string& receiving = receiving_client ? out : said;
    const std::string& sending = receiving_client ? said : out;
    EXPECT_TRUE(contains(receiving, "Refused f: no temporary file can be made in its folder (No space left on device)\n"))
        << receiving;
    EXPECT_TRUE(contains(sending, receiving_client ? "Can't create f on client\n" : "Can't create f on server\n"))
        << sending;
    EXPECT_TRUE(contains(out, receiving_client ? "NOT EVERY FILE WAS RECEIVED\n" : "NOT EVERY FILE WAS SENT\n"))
        << out;
    std::string after = receiver + "/full.after";
    EXPECT_EQ(read_file(after + "/f"), "old") << how;
    EXPECT_EQ(read_file(after + "/f.link"), "old");
    EXPECT_EQ(scan_order(after).size(), 2u);
  }
}

}  // namespace
}  // namespace mirvo::testing
