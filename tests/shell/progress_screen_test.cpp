// The progress box and the stop as a person meets them: the real client in
// a terminal against a real server over a virtual cable, a copy of three
// files under way, the box read back and checked against the bytes on the
// disks, Escape or Ctrl-C pressed in the middle, the terminal resized.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../support/pace.h"
#include "../support/shell_session.h"
#include "../support/turns.h"

namespace mirvo::testing {
namespace {

constexpr int LEFT = 0, RIGHT = 1;
// A file buffer of one block keeps the disk close to what has crossed.
const std::string SETTINGS = "FileBuffers = 1\nProcessSubDir = Yes\n";
// One block in the stream's buffer and one in flight: what a receiver may
// hold back from the disk.
constexpr uint64_t HELD_BACK = 2 * 51200;

std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// What the box shows of the file crossing and of the whole copy.
struct Shown {
  bool file = false;  // "X of Y bytes  P%" of the file
  uint64_t done = 0, size = 0, percent = 0;
  bool rate = false;  // "... B/s  m:ss left"
  bool overall = false;  // "File n of m  A of T bytes  P%"
  int number = 0, files = 0;
  uint64_t all_done = 0, all = 0;
};

Shown read_box(const std::vector<std::string>& rows) {
  static const std::regex file_row(R"(│ ?(\d+) of (\d+) bytes  (\d+)%)");
  static const std::regex rate_row(R"(│ ?[0-9.]+ [kMG]?B/s  \d+(:\d\d)+ left)");
  static const std::regex all_row(R"(│ ?File (\d+) of (\d+)  (\d+) of (\d+) bytes  \d+%)");
  Shown s;
  for (size_t r = 0; r < rows.size(); ++r) {
    std::smatch m;
    if (std::regex_search(rows[r], m, file_row)) {
      s.file = true;
      s.done = std::stoull(m[1]);
      s.size = std::stoull(m[2]);
      s.percent = std::stoull(m[3]);
      if (r + 1 < rows.size()) s.rate = std::regex_search(rows[r + 1], rate_row);
    }
    if (std::regex_search(rows[r], m, all_row)) {
      s.overall = true;
      s.number = std::stoi(m[1]);
      s.files = std::stoi(m[2]);
      s.all_done = std::stoull(m[3]);
      s.all = std::stoull(m[4]);
    }
  }
  return s;
}

// A shell with three files a, b (the big one, told by its size; the tests
// that watch it cross hold or throttle the server, so that it is still
// crossing however fast the machine is) and c on side `from`,
// all three selected. It takes its turn with the other tests that move
// megabytes, which would otherwise slow each other down many times over.
class ThreeFiles {
 public:
  explicit ThreeFiles(int from, const std::string& settings = SETTINGS)
      : from_(from), session_({.settings = settings}) {
    data_ = {random_bytes(96 * 1024, 1), random_bytes(24 * 1024 * 1024, 2), random_bytes(64 * 1024, 3)};
    for (int i = 0; i < 3; ++i) write_file(source(i), data_[i]);
  }
  bool start_and_select() {
    if (!session_.start()) return false;
    if (from_ == RIGHT) session_.screen().keys({"Tab"});
    session_.screen().keys({"+", "Enter"});
    return session_.screen().wait_for_text("in    3 selected files", 20);
  }
  std::string name(int i) const { return std::string(1, static_cast<char>('a' + i)); }
  std::string source(int i) const { return source_dir() + "/" + name(i); }
  std::string target(int i) const { return target_dir() + "/" + name(i); }
  std::string source_dir() const { return from_ == LEFT ? session_.client_dir() : session_.server_dir(); }
  std::string target_dir() const { return from_ == LEFT ? session_.server_dir() : session_.client_dir(); }
  const std::string& data(int i) const { return data_[i]; }
  ShellSession& session() { return session_; }
  Screen& screen() { return session_.screen(); }

  // Waits until the box shows the big file b partly crossed.
  bool wait_for_b_crossing(Shown* shown = nullptr) {
    return wait_until(
        [&] {
          Shown s = read_box(screen().rows());
          if (shown != nullptr) *shown = s;
          return s.file && s.size == data_[1].size() && s.done > 0 && s.done < s.size;
        },
        600);  // a safety net: with the cores taken by others the copy may crawl
  }

 private:
  mirvo::testing::Turn turn_;  // first, so that it is held before the shell starts
  int from_;
  ShellSession session_;
  std::vector<std::string> data_;
};

// Mid-copy, the box's figures agree with each other and with the bytes on
// the receiving disk: the file's bytes never ahead of the disk, never
// behind what the disk held at the look before; the overall bytes are the
// first file's and the second's so far, of the three files' sum. The server
// is held still at each look and let on by a few blocks between looks, so
// that the middle lasts however fast the machine is.
TEST(ShellProgress, FieldsSeenMidCopyAgreeWithTheBytesOnDisk) {
  ThreeFiles t(LEFT);
  ASSERT_TRUE(t.start_and_select());
  auto slow = std::make_unique<Throttle>(t.session().server().pid, [&] { return bytes_in(t.target_dir()); });
  t.screen().keys({"F5"});
  ASSERT_TRUE(t.wait_for_b_crossing()) << t.screen().text();
  slow.reset();
  // b was crossing here, so every draw after this plus the box's shortest
  // measure shows a rate.
  const auto rate_due = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  const uint64_t size_a = t.data(0).size(), size_b = t.data(1).size();
  const uint64_t sum = size_a + size_b + t.data(2).size();
  Hold server(t.session().server().pid);
  uint64_t last_disk = 0, last_done = 0;
  bool drawn_after_due = false;  // a look after rate_due has been made
  int seen = 0;
  for (int look = 0; look < 200 && seen < 5; ++look) {
    // The client no longer draws: wait out any draw it was making.
    std::vector<std::string> rows = t.screen().rows();
    for (std::vector<std::string> again; (again = t.screen().rows()) != rows;) rows = again;
    Shown s = read_box(rows);
    const uint64_t on_disk = bytes_in(t.target_dir(), {"a"});
    if (!s.file || s.size != size_b || s.done >= s.size) break;  // b is over
    if (s.done > last_done) {
      // Drawn since the last look: what the disk held then is shown.
      EXPECT_EQ(s.percent, s.done * 100 / s.size);
      EXPECT_LE(s.done, on_disk + HELD_BACK);
      EXPECT_GE(s.done + HELD_BACK, last_disk);
      if (drawn_after_due) {
        EXPECT_TRUE(s.rate) << t.screen().text();
      }
      EXPECT_TRUE(s.overall) << t.screen().text();
      EXPECT_EQ(s.number, 2);
      EXPECT_EQ(s.files, 3);
      EXPECT_EQ(s.all_done, size_a + s.done);
      EXPECT_EQ(s.all, sum);
      last_done = s.done;
      ++seen;
    }
    last_disk = on_disk;
    drawn_after_due = drawn_after_due || std::chrono::steady_clock::now() >= rate_due;
    // Past the box's draw interval, then on until a block or two more are
    // on the disk: the client draws at its next block.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    server.run_until([&] { return bytes_in(t.target_dir(), {"a"}) > on_disk; }, 30);
    server.run_until([&] { return bytes_in(t.target_dir(), {"a"}) > on_disk + 51200; }, 30);
  }
  EXPECT_GE(seen, 5) << "the box was seen mid-copy only " << seen << " times";
  EXPECT_TRUE(read_file(t.target(0)) == t.data(0));
}

// Escape or Ctrl-C in the middle of the second of three files, then Yes:
// the first stays complete, the second is removed as incomplete, the third
// is never tried; the box says how many entries were done, and what was
// not done stays selected. Both ways.
struct StopCase {
  int from;
  const char* key;
};
void PrintTo(const StopCase& c, std::ostream* out) { *out << (c.from == LEFT ? "to server, " : "from server, ") << c.key; }

class ShellStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(ShellStop, StopsTheSecondFileAndSkipsTheThird) {
  ThreeFiles t(GetParam().from);
  ASSERT_TRUE(t.start_and_select());
  {
    // b is still crossing when the answer comes.
    Throttle slow(t.session().server().pid, [&] { return bytes_in(t.target_dir()); });
    t.screen().keys({"F5"});
    ASSERT_TRUE(t.wait_for_b_crossing()) << t.screen().text();
    t.screen().keys({GetParam().key});
    ASSERT_TRUE(t.screen().wait_for_text("Stop? ", 30)) << t.screen().text();
    t.screen().keys({"y"});
    ASSERT_TRUE(t.screen().wait_for_text("Stopped: 1 of 3 entries copied.", 60)) << t.screen().text();
  }
  EXPECT_TRUE(read_file(t.target(0)) == t.data(0));
  EXPECT_FALSE(path_exists(t.target(1)));
  EXPECT_FALSE(path_exists(t.target(2)));
  EXPECT_EQ(names_in(t.target_dir()), std::vector<std::string>{"a"}) << "nothing incomplete is left behind";
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(read_file(t.source(i)) == t.data(i)) << t.name(i);
  t.screen().keys({"Enter"});
  EXPECT_TRUE(t.screen().wait_for_text("in    2 selected files", 20)) << t.screen().text();
  t.screen().keys({"F10"});
  EXPECT_EQ(t.session().client_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Both, ShellStop,
                         ::testing::Values(StopCase{LEFT, "Escape"}, StopCase{RIGHT, "C-c"}, StopCase{LEFT, "C-c"},
                                           StopCase{RIGHT, "Escape"}));

// A move stopped in the middle of the second of three files: the first is
// moved, and once both panels are read again the other two (b, told by
// its size, and c) stay selected, as after a stopped copy. Both ways.
class ShellMoveStop : public ::testing::TestWithParam<int> {};

TEST_P(ShellMoveStop, KeepsWhatWasNotMovedSelected) {
  ThreeFiles t(GetParam());
  ASSERT_TRUE(t.start_and_select());
  {
    Throttle slow(t.session().server().pid, [&] { return bytes_in(t.target_dir()); });
    t.screen().keys({"F6"});
    ASSERT_TRUE(t.wait_for_b_crossing()) << t.screen().text();
    t.screen().keys({"Escape"});
    ASSERT_TRUE(t.screen().wait_for_text("Stop? ", 30)) << t.screen().text();
    t.screen().keys({"y"});
    ASSERT_TRUE(t.screen().wait_for_text("Stopped: 1 of 3 entries moved.", 60)) << t.screen().text();
  }
  EXPECT_TRUE(read_file(t.target(0)) == t.data(0));
  EXPECT_FALSE(path_exists(t.source(0)));
  for (int i = 1; i < 3; ++i) EXPECT_TRUE(read_file(t.source(i)) == t.data(i)) << t.name(i);
  t.screen().keys({"Enter"});
  const std::string kb = std::to_string((t.data(1).size() + t.data(2).size() + 1023) / 1024);
  EXPECT_TRUE(t.screen().wait_for_text(kb + " kB in    2 selected files", 20)) << t.screen().text();
  t.screen().keys({"F10"});
  EXPECT_EQ(t.session().client_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Both, ShellMoveStop, ::testing::Values(LEFT, RIGHT));

// No to "Stop?" lets the copy go on to its end.
TEST(ShellStop, NoGoesOn) {
  ThreeFiles t(LEFT);
  ASSERT_TRUE(t.start_and_select());
  // b is still crossing after the answer.
  Throttle slow(t.session().server().pid, [&] { return bytes_in(t.target_dir()); });
  t.screen().keys({"F5"});
  ASSERT_TRUE(t.wait_for_b_crossing()) << t.screen().text();
  t.screen().keys({"Escape"});
  ASSERT_TRUE(t.screen().wait_for_text("Stop? ", 30)) << t.screen().text();
  Shown asked = read_box(t.screen().rows());
  t.screen().keys({"n"});
  ASSERT_TRUE(t.screen().wait_for_text("Escape or Ctrl-C: stop", 60)) << t.screen().text();
  Shown later;
  EXPECT_TRUE(wait_until(
      [&] {
        later = read_box(t.screen().rows());
        return later.file && (later.size != asked.size || later.done > asked.done + 2 * 51200);
      },
      300))
      << t.screen().text();
  EXPECT_FALSE(contains(t.screen().text(), "Stop"));
}

// Escape typed as a delete of three entries begins asks "Stop?": Yes
// leaves every entry where it is and still selected, No deletes them all.
// The key is typed with the Enter that confirms the delete, so it waits
// before the first entry however fast the machine deletes.
struct DeleteStopCase {
  int side;
  const char* answer;
};
void PrintTo(const DeleteStopCase& c, std::ostream* out) {
  *out << (c.side == LEFT ? "here, " : "on the server, ") << c.answer;
}

class ShellDeleteStop : public ::testing::TestWithParam<DeleteStopCase> {};

TEST_P(ShellDeleteStop, AnswerDecidesWhatIsDeleted) {
  ShellSession s;
  const bool here = GetParam().side == LEFT;
  const std::string dir = here ? s.client_dir() : s.server_dir();
  for (const char* name : {"a", "b", "c"}) write_file(dir + "/" + name, name);
  ASSERT_TRUE(s.start());
  if (!here) s.screen().keys({"Tab"});
  s.screen().keys({"+", "Enter"});
  ASSERT_TRUE(s.screen().wait_for_text("in    3 selected files", 20));
  s.screen().keys({"F8"});
  ASSERT_TRUE(s.screen().wait_for_text("Delete file(s)?"));
  s.screen().keys({"Enter", "Escape"});
  ASSERT_TRUE(s.screen().wait_for_text("Stop?", 20)) << s.screen().text();
  for (const char* name : {"a", "b", "c"}) EXPECT_TRUE(path_exists(dir + "/" + name)) << "deleted before the answer";
  s.screen().keys({GetParam().answer});
  if (std::string(GetParam().answer) == "y") {
    ASSERT_TRUE(s.screen().wait_for_text("Stopped: 0 of 3 entries deleted.", 20)) << s.screen().text();
    for (const char* name : {"a", "b", "c"}) EXPECT_EQ(read_file(dir + "/" + name), name);
    s.screen().keys({"Enter"});
    EXPECT_TRUE(s.screen().wait_for_text("in    3 selected files", 20)) << s.screen().text();
  } else {
    EXPECT_TRUE(wait_until([&] { return names_in(dir).empty(); }, 20)) << s.screen().text();
    EXPECT_FALSE(contains(s.screen().text(), "Stopped"));
  }
  s.screen().keys({"F10"});
  EXPECT_EQ(s.client_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Both, ShellDeleteStop,
                         ::testing::Values(DeleteStopCase{LEFT, "y"}, DeleteStopCase{RIGHT, "y"},
                                           DeleteStopCase{LEFT, "n"}, DeleteStopCase{RIGHT, "n"}));

// Cancel in the overwrite question, or Ctrl-C there (its Escape), stops the
// whole selection: the next entry is neither asked about nor sent.
class ShellOverwriteCancel : public ::testing::TestWithParam<const char*> {};

TEST_P(ShellOverwriteCancel, StopsTheWholeSelection) {
  ShellSession s({.settings = "ProcessSubDir = Yes\n"});
  for (const char* name : {"a", "b"}) {
    write_file(s.client_dir() + "/" + name, std::string("new ") + name);
    write_file(s.server_dir() + "/" + name, std::string("old ") + name);
  }
  ASSERT_TRUE(s.start());
  s.screen().keys({"+", "Enter"});
  ASSERT_TRUE(s.screen().wait_for_text("in    2 selected files"));
  s.screen().keys({"F5"});
  ASSERT_TRUE(s.screen().wait_for_text("File 'a' already exists."));
  s.screen().keys({GetParam()});
  ASSERT_TRUE(s.screen().wait_for_text("Stopped: 0 of 2 entries copied.", 20)) << s.screen().text();
  EXPECT_FALSE(contains(s.screen().text(), "File 'b'"));
  EXPECT_EQ(read_file(s.server_dir() + "/a"), "old a");
  EXPECT_EQ(read_file(s.server_dir() + "/b"), "old b");
  s.screen().keys({"Enter"});
  s.screen().keys({"F10"});
  EXPECT_EQ(s.client_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, ShellOverwriteCancel, ::testing::Values("c", "C-c"));

// Ctrl-C in a box acts as its Escape: the edit box closes, nothing is
// made, and the shell goes on (it does not end later either).
TEST(ShellCtrlC, InABoxActsAsEscape) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.screen().keys({"F7"});
  ASSERT_TRUE(s.screen().wait_for_text("Enter name of new directory"));
  s.screen().press({"=new", "C-c"});
  ASSERT_TRUE(wait_until([&] { return !contains(s.screen().text(), "Enter name of new directory"); }, 10));
  s.screen().keys({"Tab"});
  EXPECT_TRUE(wait_until([&] { return Screen::reversed(s.screen().cells()[1], 42, 8); }, 10)) << s.screen().text();
  EXPECT_EQ(s.client_exit(1), -1) << "the shell still runs";
  EXPECT_FALSE(path_exists(s.client_dir() + "/new"));
  s.screen().keys({"F10"});
  EXPECT_EQ(s.client_exit(), 0);
}

// A resize while the box is up: the box is centred for the new size at
// once, and the screen under it is laid out for it at once too.
TEST(ShellProgress, ResizeWhileTheBoxIsUp) {
  ThreeFiles t(LEFT);
  ASSERT_TRUE(t.start_and_select());
  // b crosses until the stop.
  auto slow = std::make_unique<Throttle>(t.session().server().pid, [&] { return bytes_in(t.target_dir()); });
  t.screen().keys({"F5"});
  ASSERT_TRUE(t.wait_for_b_crossing()) << t.screen().text();
  t.screen().resize(100, 30);
  // 8 rows of 60 columns at row (30 - 8 - 1) / 2, column (100 - 60) / 2.
  const std::string TL = "\xe2\x94\x8c", TR = "\xe2\x94\x90", BR = "\xe2\x94\x98", BL = "\xe2\x94\x94";
  EXPECT_TRUE(wait_until(
      [&] {
        auto cells = t.screen().cells();
        return cells.size() >= 30 && Screen::span(cells[10], 20, 1) == TL && Screen::span(cells[10], 79, 1) == TR &&
               Screen::span(cells[17], 79, 1) == BR;
      },
      60))
      << t.screen().text();
  // The frame for 100x30 while the copy still runs.
  EXPECT_TRUE(wait_until(
      [&] {
        auto cells = t.screen().cells();
        return cells.size() >= 30 && contains(Screen::span(cells[29], 0, 100), "F10=LQuit") &&
               Screen::span(cells[1], 49, 2) == TR + TL && Screen::span(cells[28], 49, 2) == BR + BL &&
               contains(t.screen().text(), "Escape or Ctrl-C: stop");
      },
      60))
      << t.screen().text();
  t.screen().keys({"Escape"});
  ASSERT_TRUE(t.screen().wait_for_text("Stop? ", 60)) << t.screen().text();
  t.screen().keys({"y"});
  ASSERT_TRUE(t.screen().wait_for_text("Stopped: 1 of 3 entries copied.", 60)) << t.screen().text();
  slow.reset();
  t.screen().keys({"Enter"});
  EXPECT_TRUE(wait_until(
      [&] {
        auto cells = t.screen().cells();
        return cells.size() >= 30 && contains(Screen::span(cells[29], 0, 100), "F10=LQuit") &&
               Screen::span(cells[1], 49, 2) == TR + TL && Screen::span(cells[28], 49, 2) == BR + BL &&
               Screen::span(cells[1], 99, 1) == TR &&
               !contains(t.screen().text(), "bytes");
      },
      30))
      << t.screen().text();
}

}  // namespace
}  // namespace mirvo::testing
