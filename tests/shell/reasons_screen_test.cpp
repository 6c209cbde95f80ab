// The reasons MirvoShell gives where a failure has a plain cause: a GET
// into a full disk (a real one: a tmpfs of 64 kB in a user and mount
// namespace of the client's own), an F3 of a server file stopped while it
// is copied for viewing, and F3 on a FIFO or on a link to a device, which
// the viewer never opens, the internal one or the user's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "../support/pace.h"
#include "../support/shell_session.h"
#include "../support/turns.h"

namespace mirvo::testing {
namespace {

constexpr int FIRST_ROW = 4, HALF = 40, WIDTH = 38;

std::string dump(ShellSession& s) { return "\n" + s.screen().text(); }

// The screen's words with box borders and line breaks as single blanks, so
// that a sentence a box wraps reads whole.
std::string words(ShellSession& s) {
  std::string text = s.screen().text(), out;
  for (size_t i = 0; i < text.size(); ++i) {
    bool border = text.compare(i, V.size(), V) == 0;
    bool blank = border || text[i] == ' ' || text[i] == '\n';
    if (border) i += V.size() - 1;
    if (!blank)
      out += text[i];
    else if (!out.empty() && out.back() != ' ')
      out += ' ';
  }
  return out;
}

// Waits until the cursor bar of panel `side` is on the entry `name`.
bool cursor_on(ShellSession& s, int side, const std::string& name) {
  return wait_until(
      [&] {
        auto cells = s.screen().cells();
        for (int row = FIRST_ROW; row < static_cast<int>(cells.size()) - 4; ++row)
          if (Screen::reversed(cells[row], side * HALF + 1, WIDTH))
            return Screen::span(cells[row], side * HALF + 2, name.size() + 1) == name + " ";
        return false;
      },
      10);
}

// Runs its arguments with a tmpfs of 64 kB over the folder "full" of the
// folder it starts in, when there is one (the client's; the server's has
// none), in a user and mount namespace of its own.
// (A launcher is started without a search of PATH.)
const std::string UNSHARE = "/usr/bin/unshare";
const std::vector<std::string> FULL_DISK_LAUNCHER = {
    UNSHARE, "-rm", "sh", "-c",
    "if [ -d full ]; then mount -t tmpfs -o size=64k tmpfs full || exit 1; fi; exec \"$@\"", "sh"};

// Whether this machine lets a user mount a tmpfs in a user and mount
// namespace of its own.
bool namespaces_mount_tmpfs() {
  std::string dir = scratch_folder();
  std::string command = UNSHARE + " -rm mount -t tmpfs -o size=64k tmpfs '" + dir + "' >/dev/null 2>&1";
  return access(UNSHARE.c_str(), X_OK) == 0 && std::system(command.c_str()) == 0;
}

std::string random_bytes(size_t n) {
  std::mt19937 gen(7);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

// F5 of a server file into a client folder on a full disk: the box says
// the disk is full.
TEST(Reasons, AFullClientDiskOnGetIsCalledSo) {
  if (!namespaces_mount_tmpfs())
    GTEST_SKIP() << "this machine does not let a user mount a tmpfs in a namespace of its own (" << UNSHARE << " -rm), "
                    "so no real full disk can be made here; StopReason.* checks the words everywhere";
  ShellSession s({.launcher = FULL_DISK_LAUNCHER});
  ASSERT_EQ(mkdir((s.client_dir() + "/full").c_str(), 0755), 0);
  write_file(s.server_dir() + "/big.bin", random_bytes(300 * 1024));
  ASSERT_TRUE(s.start()) << dump(s);
  s.screen().keys({"Down", "Enter"});
  ASSERT_TRUE(s.screen().wait_for_text(real_path(s.client_dir()) + "/full/")) << dump(s);
  s.screen().keys({"Tab", "Down"});
  ASSERT_TRUE(cursor_on(s, 1, "big.bin")) << dump(s);
  s.screen().keys({"F5"});
  EXPECT_TRUE(s.screen().wait_for_text("'big.bin' not copied: disk full on the client.", 60)) << dump(s);
  s.screen().keys({"Enter"});
  EXPECT_TRUE(s.screen().wait_for_text("F10=LQuit")) << dump(s);
  s.screen().keys({"F10"});
  EXPECT_EQ(s.client_exit(), 0) << dump(s);
}

// F3 on what is no regular file names what it is, with the internal
// viewer and with a Viewer command alike, and opens nothing: a FIFO with
// no writer would hold either viewer for ever. The shell goes on after.
struct NotAFileCase {
  const char* label;
  const char* viewer;  // the Viewer setting; empty: the internal viewer
  const char* name;
  const char* what;
};

void PrintTo(const NotAFileCase& c, std::ostream* out) { *out << c.name << (*c.viewer ? " by Viewer" : ""); }

class NotAFile : public ::testing::TestWithParam<NotAFileCase> {};

TEST_P(NotAFile, F3SaysWhatItIs) {
  const NotAFileCase& c = GetParam();
  ShellSession s({.shell_settings = std::string("Viewer = ") + c.viewer + "\n"});
  ASSERT_EQ(mkfifo((s.client_dir() + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/null", (s.client_dir() + "/device").c_str()), 0);
  ASSERT_TRUE(s.start()) << dump(s);
  s.screen().keys({"Down"});
  if (std::string(c.name) == "fifo") s.screen().keys({"Down"});
  ASSERT_TRUE(cursor_on(s, 0, c.name)) << dump(s);
  s.screen().keys({"F3"});
  const std::string said = std::string("Cannot view '") + c.name + "': " + c.what + ", not a regular file.";
  EXPECT_TRUE(wait_until([&] { return contains(words(s), said); }, 10)) << dump(s);
  s.screen().keys({"Enter"});
  EXPECT_TRUE(wait_until([&] { return !contains(s.screen().text(), "Cannot view"); }, 10)) << dump(s);
  s.screen().keys({"F10"});
  EXPECT_EQ(s.client_exit(), 0) << dump(s);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, NotAFile,
    ::testing::Values(NotAFileCase{"FifoInternal", "", "fifo", "a FIFO"},
                      NotAFileCase{"FifoViewerCommand", "cat", "fifo", "a FIFO"},
                      NotAFileCase{"LinkToADeviceInternal", "", "device", "a character device"},
                      NotAFileCase{"LinkToADeviceViewerCommand", "cat", "device", "a character device"}),
    [](const auto& p) { return std::string(p.param.label); });

// F3 of a server file stopped while it is copied for viewing says it was
// stopped, and leaves no copy behind. The server is let through a buffer
// at a time, so the copy is still under way when Escape comes.
TEST(Reasons, AStoppedViewOfAServerFileSaysItWasStopped) {
  Turn turn;
  std::string temp = scratch_folder();
  ShellSession s({.shell_settings = "TempDir = " + temp + "\n"});
  const std::string data = random_bytes(24 * 1024 * 1024);
  write_file(s.server_dir() + "/big.bin", data);
  ASSERT_TRUE(s.start()) << dump(s);
  s.screen().keys({"Tab", "Down"});
  ASSERT_TRUE(cursor_on(s, 1, "big.bin")) << dump(s);
  // What has reached the copy's private folder in TempDir.
  auto copied = [&] {
    uint64_t sum = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(temp, ec)) sum += bytes_in(entry.path());
    return sum;
  };
  {
    Throttle slow(s.server().pid, copied);
    s.screen().keys({"F3"});
    ASSERT_TRUE(wait_until([&] { return copied() > 0 && contains(s.screen().text(), "big.bin"); }, 600)) << dump(s);
    s.screen().keys({"Escape"});
    ASSERT_TRUE(s.screen().wait_for_text("Stop? ", 30)) << dump(s);
    s.screen().keys({"y"});
    EXPECT_TRUE(s.screen().wait_for_text("Stopped: the file was not copied for viewing.", 60)) << dump(s);
  }
  EXPECT_FALSE(contains(s.screen().text(), "could not be copied")) << dump(s);
  s.screen().keys({"Enter"});
  EXPECT_TRUE(wait_until([&] { return std::filesystem::is_empty(temp); }, 10));
  s.screen().keys({"F10"});
  EXPECT_EQ(s.client_exit(), 0) << dump(s);
}

}  // namespace
}  // namespace mirvo::testing
