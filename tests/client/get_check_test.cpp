// get_check_test.cpp — the check after a GET, a real server and client in a
// batch: a check that cannot be made is told and fails the batch, and names
// a listing cannot show exactly (ending in blanks, cut) are still paired
// with what arrived under them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../support/bench.h"

namespace mirvo::testing {
namespace {

void make_dir(const std::string& path) { mkdir(path.c_str(), 0755); }

// Files f0000.. f(count-1) in `dir`.
void make_numbered(const std::string& dir, int count) {
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/f%04d", i);
    write_file(dir + name, "x");
  }
}

// A file of 4 GiB, which no server sends (sizes cross in 32 bits).
void make_huge(const std::string& path) {
  write_file(path, "");
  truncate(path.c_str(), off_t{1} << 32);  // sparse
}

// Runs `batch` as the client's batch file against a real server in `bench`;
// returns the client's output, checking its status.
std::string run_batch(Bench& bench, const std::string& batch, int status) {
  write_file(bench.client_dir() + "/batch.txt", batch);
  Process& server = bench.start_server();
  std::string out = bench.run_client("", status, {"-b", "batch.txt"});
  EXPECT_EQ(wait_for(server, 20), 0) << server.output();
  return out;
}

// Each way the check can be kept from seeing the whole folder hides a file
// that did not arrive: the client says which folder it could not check and
// why, and the batch fails.
TEST(GetCheck, ACheckThatCannotBeMadeIsToldAndFails) {
  const std::string long_name(120, 'n');
  const std::string a(90, 'a'), b(90, 'b'), c(72, 'c');  // top/a/b/c is 258 characters
  struct Case {
    const char* name;
    const char* settings;
    std::function<void(const std::string& srv)> make;
    const char* batch;
    std::string told;
  } cases[] = {
      {"a listing cut by the string it crosses in", "DirectoryLines = 32767\n",
       [](const std::string& srv) {
         make_dir(srv + "/top");
         make_numbered(srv + "/top", 600);
         make_huge(srv + "/top/zz_huge");
       },
       "GET top\nquit\n", "Could not check what arrived in top/: its listing is cut\n"},
      {"a listing cut at DirectoryLines, of the current folder", "",
       [](const std::string& srv) {
         make_numbered(srv, 250);
         make_huge(srv + "/zz_huge");
       },
       "GET *\nquit\n", "Could not check what arrived in ./: its listing is cut\n"},
      {"a folder name of 120 characters", "",
       [&](const std::string& srv) {
         make_dir(srv + "/top");
         make_dir(srv + "/top/" + long_name);
         write_file(srv + "/top/" + long_name + "/a.txt", "a");
         make_huge(srv + "/top/" + long_name + "/huge");
       },
       "GET top\nquit\n",
       "Could not check what arrived in top/" + long_name.substr(0, 99) + "/: its name is too long to list\n"},
      {"a folder whose path is 258 characters", "",
       [&](const std::string& srv) {
         make_dir(srv + "/top");
         make_dir(srv + "/top/" + a);
         make_dir(srv + "/top/" + a + "/" + b);
         make_dir(srv + "/top/" + a + "/" + b + "/" + c);
         write_file(srv + "/top/" + a + "/" + b + "/" + c + "/x", "x");
       },
       "GET top\nquit\n",
       "Could not check what arrived in top/" + a + "/" + b + "/" + c + "/: its path is too long\n"},
      {"two empty folders a listing shows alike", "",
       [](const std::string& srv) {
         make_dir(srv + "/top");
         make_dir(srv + "/top/d");
         make_dir(srv + "/top/d  ");
       },
       "GET top\nquit\n", "Could not check what arrived in top/d/: its name ends in blanks, which a listing does not show\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Bench bench(std::string("ProcessSubDir = Yes\n") + k.settings);
    k.make(bench.server_dir());
    std::string out = run_batch(bench, k.batch, 2);
    EXPECT_TRUE(contains(out, k.told)) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
    EXPECT_TRUE(contains(out, "\nNOT EVERY FILE WAS RECEIVED\n"));
  }
}

// A name ending in blanks shows without them in a listing, and a longer one
// cut to 99 characters: each line is paired with one name that arrived
// under what the line shows, so what arrived is not called missing, and a
// second entry of the same look that did not arrive still is.
TEST(GetCheck, NamesAListingCannotShowExactlyArePairedWithWhatArrived) {
  const std::string long_name(120, 'l');
  struct Case {
    const char* name;
    std::function<void(const std::string& srv)> make;
    std::vector<std::string> arrived;  // paths below the client's folder, with their content "c"
    std::string told;                  // empty: the GET succeeds
  } cases[] = {
      {"a file name ending in blanks", [](const std::string& srv) { write_file(srv + "/trail   ", "c"); },
       {"trail   "}, ""},
      {"a folder name ending in blanks",
       [](const std::string& srv) {
         make_dir(srv + "/dir  ");
         write_file(srv + "/dir  /f", "c");
       },
       {"dir  /f"}, ""},
      {"two names alike, one not sent",
       [](const std::string& srv) {
         write_file(srv + "/same", "c");
         make_huge(srv + "/same ");
       },
       {"same"}, "Not received same: did not arrive; the server's console says why\n"},
      {"two long names alike, one not sent",
       [&](const std::string& srv) {
         write_file(srv + "/" + long_name + "1", "c");
         make_huge(srv + "/" + long_name + "2");
       },
       {long_name + "1"}, "Not received " + long_name.substr(0, 99) + ": did not arrive"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Bench bench("ProcessSubDir = Yes\n");
    k.make(bench.server_dir());
    std::string out = run_batch(bench, "GET *\nquit\n", k.told.empty() ? 0 : 2);
    for (const std::string& path : k.arrived) EXPECT_EQ(read_file(bench.client_dir() + "/" + path), "c") << path;
    if (k.told.empty()) {
      EXPECT_FALSE(contains(out, "Not received")) << out;
      EXPECT_FALSE(contains(out, "Could not check")) << out;
    } else {
      EXPECT_TRUE(contains(out, k.told)) << out;
    }
    EXPECT_FALSE(path_exists(bench.client_dir() + "/dir")) << "a folder made by a name that is not the server's";
  }
}

}  // namespace
}  // namespace mirvo::testing
