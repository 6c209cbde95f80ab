// entry_mark_test.cpp — the marks this computer's displays give links, pipes,
// devices and sockets, and listings that deliver them without a byte of
// their lines changing.
#include "files/entry_mark.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/listing.h"
#include "fixture.h"

namespace mirvo {
namespace {

using testing::listing_lines_of;
using testing::name_of;
using testing::TempDirTest;

class EntryMark : public TempDirTest {
 protected:
  // A folder holding one entry of every kind a display tells apart.
  void make_every_kind() {
    make_file("empty", 0);
    make_file("file", 5);
    make_dir("sub");
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    ASSERT_EQ(symlink("sub", "to_sub"), 0);
    ASSERT_EQ(symlink("file", "to_file"), 0);
    ASSERT_EQ(symlink("pipe", "to_pipe"), 0);
    ASSERT_EQ(symlink("nowhere", "gone"), 0);
    ASSERT_EQ(symlink("loop", "loop"), 0);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "sock");
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
};

TEST_F(EntryMark, EachKindOfEntry) {
  make_every_kind();
  struct {
    const char* path;
    const char* mark;  // null: none
  } cases[] = {
      {"empty", nullptr},      {"file", nullptr},        {"sub", nullptr},         {"pipe", "<FIFO>"},
      {"to_sub", "<LINK>"},    {"to_file", "<LINK>"},    {"to_pipe", "<LINK>"},    {"gone", "<BROKEN>"},
      {"loop", "<BROKEN>"},    {"sock", "<SOCK>"},       {"/dev/null", "<DEV>"},   {"missing", nullptr},
  };
  for (const auto& c : cases) {
    const char* mark = entry_mark(c.path);
    EXPECT_STREQ(mark == nullptr ? "(none)" : mark, c.mark == nullptr ? "(none)" : c.mark) << c.path;
  }
}

TEST(ShownSizeField, MarkRightAlignedOrTheLinesOwnField) {
  std::string line(100, ' ');
  line += "      1234 2024/07/09 13:07\n";
  EXPECT_EQ(shown_size_field(line.c_str(), nullptr), "      1234");
  EXPECT_EQ(shown_size_field(line.c_str(), "<FIFO>"), "    <FIFO>");
  EXPECT_EQ(shown_size_field(line.c_str(), "<BROKEN>"), "  <BROKEN>");
  EXPECT_EQ(shown_size_field(line.c_str(), "<DEV>"), "     <DEV>");
}

// The marks come line by line in the listing's order; the listing itself is
// byte for byte what a plain listing (the one the server sends) holds, so a
// FIFO's line still gives a size and a link to a folder still reads <DIR>.
TEST_F(EntryMark, ListingDeliversMarksAndKeepsItsLines) {
  make_every_kind();
  std::vector<char> plain(64 * LISTING_LINE), marked(64 * LISTING_LINE);
  list_dir("", plain.data(), plain.size());
  std::vector<std::string> names;
  std::vector<const char*> marks;
  int count = list_dir_named("", marked.data(), marked.size(), &names, &marks);
  // The totals line ends with the disk's free space, which other programs
  // change between the two readings: the entry lines are compared whole.
  std::string marked_totals, plain_totals;
  std::vector<std::string> lines = listing_lines_of(marked.data(), &marked_totals);
  EXPECT_EQ(lines, listing_lines_of(plain.data(), &plain_totals));
  EXPECT_EQ(marked_totals.substr(0, marked_totals.find(',')), plain_totals.substr(0, plain_totals.find(',')));
  ASSERT_EQ(count, 10);
  ASSERT_EQ(lines.size(), 10u);
  ASSERT_EQ(marks.size(), 10u);
  for (size_t k = 0; k < lines.size(); ++k) {
    std::string name = name_of(lines[k]);
    EXPECT_EQ(names[k], name);
    const char* expected = entry_mark(name.c_str());
    EXPECT_EQ(marks[k], expected) << name;
    if (name == "pipe") {
      EXPECT_EQ(lines[k].substr(100, 10), "         0");
    }
    if (name == "to_sub") {
      EXPECT_EQ(lines[k].substr(100, 10), "     <DIR>");
    }
  }
  // Without a place to put them, no marks are looked for.
  EXPECT_EQ(list_dir_named("", marked.data(), marked.size(), nullptr, nullptr), 10);
}

TEST_F(EntryMark, AFolderThatCannotBeOpenedGivesNoMarks) {
  std::vector<const char*> marks = {"<FIFO>"};
  std::vector<char> buffer(4 * LISTING_LINE);
  EXPECT_EQ(list_dir_named("nowhere/*", buffer.data(), buffer.size(), nullptr, &marks), -1);
  EXPECT_TRUE(marks.empty());
}

}  // namespace
}  // namespace mirvo
