// cut_listing_test.cpp — folders bigger than a listing, end to end: the
// entries kept are the first in the listing's order whatever the order on
// disk, and a listing that may be cut says so after its totals, both for
// DirectoryLines and for the counted string a server's listing travels in.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "../support/bench.h"
#include "listing_util.h"

namespace mirvo::testing {
namespace {

std::string numbered(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "f%04d", i);
  return name;
}

// Makes files f0000.. f(count-1) in `dir`, in a shuffled order.
void make_numbered(const std::string& dir, int count) {
  std::vector<int> order(count);
  for (int i = 0; i < count; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (int i : order) write_file(dir + "/" + numbered(i), "x");
}

// How many of f0000.. f(count-1) the output lists, checking that they are
// exactly the first ones.
int listed_prefix(const std::string& out, int count) {
  int listed = 0;
  while (listed < count && !listing_line(out, numbered(listed)).empty()) ++listed;
  for (int i = listed; i < count; ++i) EXPECT_TRUE(listing_line(out, numbered(i)).empty()) << numbered(i);
  return listed;
}

constexpr const char* FULL_NOTE = "holds DirectoryLines (200) entries and may be cut";
constexpr const char* WIRE_NOTE = "a listing from the server carries at most about 510 entries";

TEST(CutListing, KeepsTheFirstEntriesInSortOrderAndSaysItMayBeCut) {
  Bench bench;  // DirectoryLines 200, DirSort N
  make_numbered(bench.server_dir(), 250);
  make_numbered(bench.client_dir(), 250);
  bench.start_server();
  for (const char* command : {"dir\n", "LDIR\n"}) {
    std::string out = bench.run_client(std::string(command) + "LQUIT\n");
    EXPECT_EQ(listed_prefix(out, 250), 200) << command;
    size_t totals = out.find("kB in  200 files");
    ASSERT_NE(totals, std::string::npos) << out;
    EXPECT_NE(out.find(FULL_NOTE, totals), std::string::npos) << command << out.substr(totals);
  }
}

TEST(CutListing, AWholeListingSaysNothing) {
  Bench bench;
  make_numbered(bench.server_dir(), 199);
  bench.start_server();
  std::string out = bench.run_client("dir\nquit\n");
  EXPECT_EQ(listed_prefix(out, 199), 199);
  EXPECT_EQ(out.find("may be cut"), std::string::npos) << out;
}

// Whatever DirectoryLines says, a server's listing stops near 510 entries:
// the client says why; its own listing of the same folder is whole.
TEST(CutListing, AServersListingStopsAtTheStringLimitAndSaysSo) {
  Bench bench("DirectoryLines = 32767\n");
  make_numbered(bench.server_dir(), 600);
  make_numbered(bench.client_dir(), 600);
  bench.start_server();
  std::string out = bench.run_client("dir\nLQUIT\n");
  EXPECT_EQ(listed_prefix(out, 600), 510);
  EXPECT_NE(out.find(WIRE_NOTE), std::string::npos) << out.substr(out.size() > 600 ? out.size() - 600 : 0);
  out = bench.run_client("LDIR\nquit\n");
  EXPECT_EQ(listed_prefix(out, 600), 600);
  EXPECT_EQ(out.find("may be cut"), std::string::npos);
}

}  // namespace
}  // namespace mirvo::testing
