// sort_test.cpp — ordering of listing lines: each sort order over tables of
// entries, the directories-first exchange pass, and the reading helpers.
#include "files/sort.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/listing.h"
#include "fixture.h"

namespace mirvo {
namespace {

using testing::name_of;
using testing::utc;

// The name is a borrowed pointer, so the string behind it has to outlive the entry.
struct Entry {
  const char* name;
  bool dir;
  int64_t size;
  time_t mtime;
};

// Lines stand one after another without separators, line i at i * LISTING_LINE, and the one extra
// byte holds the NUL that ends the text. An entry's own time is also passed as the current time,
// so the line does not depend on the clock.
std::vector<char> lines_of(const std::vector<Entry>& entries) {
  std::vector<char> buffer(entries.size() * LISTING_LINE + 1, '\0');
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    format_listing_line(buffer.data() + i * LISTING_LINE, e.name, {e.dir ? ENTRY_DIR : ENTRY_FILE, e.size, e.mtime},
                        e.mtime);
  }
  return buffer;
}

std::vector<std::string> names_in(const std::vector<char>& buffer) {
  std::vector<std::string> names;
  for (const std::string& line : testing::listing_lines_of(buffer.data())) names.push_back(name_of(line));
  return names;
}

class SortTest : public ::testing::Test {
 protected:
  // Lines carry their time as text, so the zone is fixed before any is formatted.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

// The two times are one minute apart across a year's end. In the earlier one the month, day, hour
// and minute are all larger, so an order that did not look at the year first would come out
// reversed.
const time_t OLD = utc(1999, 12, 31, 23, 59);
const time_t NEW = utc(2000, 1, 1, 0, 0);

TEST_F(SortTest, OrdersByDirSort) {
  // Under 'E' names without an extension come first, and ".hidden" counts as one of them. "x.c"
  // comes before "y.TXT", so extensions are compared without regard to case; by plain codes 'T'
  // (84) would precede 'c' (99). Under 'S' and 's' the directories stay in name order and only the
  // files change direction.
  struct {
    char order;
    std::vector<Entry> input;
    std::vector<std::string> expected;
  } cases[] = {
      {'E', {{"a.txt", 0, 1, OLD}, {"README", 0, 1, OLD}, {"b.c", 0, 1, OLD}}, {"README", "b.c", "a.txt"}},
      {'e', {{"a.txt", 0, 1, OLD}, {"README", 0, 1, OLD}, {"b.c", 0, 1, OLD}}, {"a.txt", "b.c", "README"}},
      {'E', {{"y.TXT", 0, 1, OLD}, {".hidden", 0, 1, OLD}, {"x.c", 0, 1, OLD}}, {".hidden", "x.c", "y.TXT"}},
      {'N', {{"b", 0, 1, OLD}, {"A", 0, 1, OLD}, {"c", 0, 1, OLD}}, {"A", "b", "c"}},
      {'n', {{"b", 0, 1, OLD}, {"A", 0, 1, OLD}, {"c", 0, 1, OLD}}, {"c", "b", "A"}},
      {'S', {{"big", 0, 300, OLD}, {"d2", 1, 0, OLD}, {"small", 0, 2, OLD}, {"d1", 1, 0, OLD}},
       {"d1", "d2", "small", "big"}},
      {'s', {{"big", 0, 300, OLD}, {"d2", 1, 0, OLD}, {"small", 0, 2, OLD}, {"d1", 1, 0, OLD}},
       {"d1", "d2", "big", "small"}},
      // Sizes past ten digits keep their order.
      {'S', {{"k", 0, 20000000000LL, OLD}, {"ten", 0, 9999999999LL, OLD}, {"t", 0, INT64_MAX, OLD}},
       {"ten", "k", "t"}},
      {'D', {{"old", 0, 1, OLD}, {"new", 0, 1, NEW}}, {"new", "old"}},
      {'d', {{"new", 0, 1, NEW}, {"old", 0, 1, OLD}}, {"old", "new"}},
      {'D', {{"dold", 1, 0, OLD}, {"f", 0, 1, NEW}, {"dnew", 1, 0, NEW}}, {"dnew", "dold", "f"}},
      // Equal keys keep their order.
      {'S', {{"z", 0, 5, OLD}, {"a", 0, 5, NEW}}, {"z", "a"}},
      {'D', {{"z", 0, 5, OLD}, {"a", 0, 9, OLD}}, {"z", "a"}},
  };
  for (const auto& c : cases) {
    std::vector<char> buffer = lines_of(c.input);
    sort_listing(buffer.data(), static_cast<int>(c.input.size()), c.order);
    EXPECT_EQ(names_in(buffer), c.expected) << "order " << c.order << " first " << c.input[0].name;
  }
}

TEST_F(SortTest, EqualExtensionsKeepTheirArrivalUnderE) {
  // The same two names arrive in both orders and must leave in the order they came, so a tie on
  // the extension is not settled by the base name. The range 0 to 1 covers both lines, as both
  // bounds are inclusive.
  for (auto input : {std::vector<Entry>{{"AAA.TXT", 0, 1, OLD}, {"ZZ.TXT", 0, 1, OLD}},
                     std::vector<Entry>{{"ZZ.TXT", 0, 1, OLD}, {"AAA.TXT", 0, 1, OLD}}}) {
    std::vector<char> buffer = lines_of(input);
    setrid_obsah(buffer.data(), 0, 1, 'E');
    EXPECT_EQ(names_in(buffer), (std::vector<std::string>{input[0].name, input[1].name}));
  }
}

TEST_F(SortTest, UnknownOrdersOnlyPutDirectoriesFirst) {
  // The exchange pass swaps the last directory with the first file.
  std::vector<Entry> input = {{"f1", 0, 1, OLD}, {"d1", 1, 0, OLD}, {"f2", 0, 1, OLD}, {"d2", 1, 0, OLD}};
  // The input f1, d1, f2, d2 needs a single swap of f1 with d2, giving d2, d1, f2, f1. Neither the
  // directories nor the files keep their arrival order, and no sort follows to repair that.
  for (char order : {'U', 'u', 'x', '?', '\xe9', '\0'}) {
    std::vector<char> buffer = lines_of(input);
    sort_listing(buffer.data(), 4, order);
    EXPECT_EQ(names_in(buffer), (std::vector<std::string>{"d2", "d1", "f2", "f1"})) << static_cast<int>(order);
  }
}

TEST_F(SortTest, ExchangePassCountsDirectories) {
  // The returned count is also the index of the first file after the pass. In the last row f1 and
  // d2 are exchanged first, then f2 and d1, which leaves both groups reversed.
  struct {
    std::vector<Entry> input;
    int dirs;
    std::vector<std::string> expected;
  } cases[] = {
      {{}, 0, {}},
      {{{"f", 0, 1, OLD}}, 0, {"f"}},
      {{{"d", 1, 0, OLD}}, 1, {"d"}},
      {{{"f", 0, 1, OLD}, {"d", 1, 0, OLD}}, 1, {"d", "f"}},
      {{{"d1", 1, 0, OLD}, {"d2", 1, 0, OLD}, {"f", 0, 1, OLD}}, 2, {"d1", "d2", "f"}},
      {{{"f1", 0, 1, OLD}, {"f2", 0, 1, OLD}, {"d1", 1, 0, OLD}, {"d2", 1, 0, OLD}}, 2, {"d2", "d1", "f2", "f1"}},
  };
  for (const auto& c : cases) {
    std::vector<char> buffer = lines_of(c.input);
    EXPECT_EQ(dej_adresare_jako_prvni(buffer.data(), static_cast<int>(c.input.size())), c.dirs);
    EXPECT_EQ(names_in(buffer), c.expected);
  }
}

TEST_F(SortTest, SortsOnlyTheGivenRange) {
  std::vector<char> buffer = lines_of({{"d", 0, 1, OLD}, {"c", 0, 1, OLD}, {"b", 0, 1, OLD}, {"a", 0, 1, OLD}});
  // Both bounds are inclusive indexes, so only "c" and "b" trade places; "d" and "a" would move if
  // the range were ignored.
  setrid_obsah(buffer.data(), 1, 2, 'N');
  EXPECT_EQ(names_in(buffer), (std::vector<std::string>{"d", "b", "c", "a"}));
}

// The fast sort must give exactly the bubble sort's order, ties included:
// random listings from a small alphabet (so that names, extensions, sizes
// and dates often tie, and case and dots vary), every order letter. Under
// E, two names with the same extension but bases of different lengths are
// ordered by a rule that is no consistent order (see sort.cpp), so there the
// bases are of one length.
TEST_F(SortTest, FastSortGivesTheBubbleSortsOrder) {
  const char alphabet[] = "aAb.B-_ ";
  // A fixed start value gives the same sequence of numbers in every run, so a failing round can be
  // repeated. It must not be zero, because shifts and exclusive-ors would then yield zero for
  // ever.
  uint32_t x = 12345;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (int round = 0; round < 60; ++round) {
    std::vector<Entry> input;
    std::vector<std::string> names;
    int count = 1 + static_cast<int>(next() % 120);
    for (int k = 0; k < count; ++k) {
      std::string name(1 + next() % 6, 'x');
      for (char& c : name) c = alphabet[next() % (sizeof alphabet - 1)];
      if (name.back() == ' ') name.back() = 'z';  // a listing cannot carry trailing blanks
      names.push_back(name);
    }
    // The pointers are taken in a second loop, after the last push_back. A growing vector moves
    // its strings, and short ones keep their characters inside the object, so earlier c_str()
    // pointers would dangle.
    for (int k = 0; k < count; ++k)
      input.push_back({names[k].c_str(), next() % 4 == 0, static_cast<int64_t>(next() % 3),
                       next() % 2 ? OLD : NEW});
    // Names for the 'E' orders have a base of exactly three characters, "b" and two drawn from a,
    // A and b. About a quarter get no extension; the others get one character repeated up to three
    // times, so that ties are frequent.
    std::vector<std::string> same_bases;
    for (int k = 0; k < count; ++k) {
      std::string name = "b" + std::string(1, alphabet[next() % 3]) + std::string(1, alphabet[next() % 3]);
      if (next() % 4 != 0) name += "." + std::string(1 + next() % 3, "aAbB-_"[next() % 6]);
      same_bases.push_back(name);
    }
    std::vector<Entry> input_e = input;
    for (int k = 0; k < count; ++k) input_e[k].name = same_bases[k].c_str();
    for (char order : {'N', 'n', 'E', 'e', 'S', 's', 'D', 'd', 'U'}) {
      const std::vector<Entry>& in = order == 'E' || order == 'e' ? input_e : input;
      std::vector<char> fast = lines_of(in), slow = lines_of(in);
      sort_listing(fast.data(), count, order);
      // The reference result is built in steps: directories to the front, then each group sorted
      // on its own, with directories by name when the order is by size. If there are no
      // directories the first range is 0 to -1, and if there are only directories the second is
      // count to count - 1; both are empty.
      int dirs = dej_adresare_jako_prvni(slow.data(), count);
      setrid_obsah(slow.data(), 0, dirs - 1, (order == 'S' || order == 's') ? 'N' : order);
      setrid_obsah(slow.data(), dirs, count - 1, order);
      // The strings are built with the full buffer size, so every byte of every line is compared
      // and not only the names.
      ASSERT_EQ(std::string(fast.data(), fast.size()), std::string(slow.data(), slow.size()))
          << "round " << round << " order " << order;
    }
  }
}

TEST(ListingHelpers, DotsAndNameLengths) {
  // The last dot is the one that counts, so "a.b.c" gives 3. A dot at the very start does not
  // begin an extension: ".profile" gives -1, but "..x" gives 1 for its second dot.
  struct {
    const char* text;
    int dot;
  } dots[] = {{"a.b.c", 3}, {"README", -1}, {".profile", -1}, {"..x", 1}, {"x.", 1}, {"", -1}};
  for (const auto& c : dots) {
    EXPECT_EQ(hledej_tecku(c.text, static_cast<int>(std::strlen(c.text))), c.dot) << c.text;
  }

  char line[LISTING_LINE + 1];
  format_listing_line(line, "name with space", {ENTRY_FILE, 1, OLD}, OLD);
  // Blanks inside the name count and the padding after it does not. The result is the end of the
  // name measured from the start of the line, so it is 15 from column 4 as well, and 0 when only
  // blanks remain from the given column on.
  EXPECT_EQ(real_delka_jmena(line, 0), 15);
  EXPECT_EQ(real_delka_jmena(line, 4), 15);
  EXPECT_EQ(real_delka_jmena(line, 15), 0);
  format_listing_line(line, std::string(99, 'q').c_str(), {ENTRY_FILE, 1, OLD}, OLD);
  EXPECT_EQ(real_delka_jmena(line, 0), 99);
}

TEST(ListingHelpers, ShortensNamesForDisplay) {
  // A name that is too long keeps its beginning and its last three characters around a "~": at
  // width 12 that is 8 + 1 + 3, giving "averylon~txt". The tail is taken by position, not by
  // extension, as "thirteen~ars" shows. Below width 4 there is no room for this and the name is
  // simply cut; shorter names are padded with blanks.
  struct {
    const char* name;
    int width;
    std::string shown;
  } cases[] = {
      {"averylongfilename.txt", 12, "averylon~txt"},
      {"short.txt", 12, "short.txt   "},
      {"exactly12chr", 12, "exactly12chr"},
      {"thirteenchars", 12, "thirteen~ars"},
      {"abcdef", 4, "~def"},
      {"abcdef", 3, "abc"},
      {"abcdef", 0, ""},
      {"abc", 120, "abc" + std::string(117, ' ')},
  };
  for (const auto& c : cases) {
    char line[LISTING_LINE + 1];
    format_listing_line(line, c.name, {ENTRY_FILE, 1, OLD}, OLD);
    const char* text = orez_jmeno(line, c.width);
    // The text has 259 characters whatever the width, with blanks after the shown part. The length
    // is asserted first because the checks below read at offsets into it.
    ASSERT_EQ(std::strlen(text), 259u);
    EXPECT_EQ(std::string(text, c.shown.size()), c.shown) << c.name << " " << c.width;
    EXPECT_EQ(std::string(text + c.shown.size()), std::string(259 - c.shown.size(), ' ')) << c.name;
  }
}

}  // namespace
}  // namespace mirvo
