// Names that hold control codes, on a real server and client over a
// virtual cable: on the terminals of both sides every control character of
// a name shows as "?"; the disk and output into files keep the bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "../support/bench.h"
#include "../support/terminal.h"

namespace mirvo::testing {
namespace {

// Retitles the window and clears the screen when printed raw.
const std::string EVIL = "evil\x1b]2;pwned\a\x1b[2Jname";
const std::string EVIL_SHOWN = "evil?]2;pwned??[2Jname";
// Breaks a listing in two when printed raw.
const std::string LINE = "new\nline";
const std::string LINE_SHOWN = "new?line";

// C1 controls: 0x9B starts a control sequence on an 8-bit terminal, and
// U+009B on many UTF-8 terminals.
const std::string C1_BYTE = "one\x9b" "2Jc1";
const std::string C1_BYTE_SHOWN = "one?2Jc1";
const std::string C1_UTF8 = "two\xc2\x9b" "2Jc1";
const std::string C1_UTF8_SHOWN = "two?2Jc1";

// Folders with hostile names: one on the server, one on the client.
const std::string SERVER_SUB = "d\x1b]2;x\a";
const std::string SERVER_SUB_SHOWN = "d?]2;x?";
const std::string CLIENT_SUB = "up\x1b[2J";
const std::string CLIENT_SUB_SHOWN = "up?[2J";

// The size field of the 11-byte files and the space after it.
const std::string SIZE_11 = "        11 ";

// What a terminal was given, less the screen clearing the program itself
// does at its start; any escape or bell left came from a name.
std::string without_own_clearing(std::string shown) {
  const std::string clear = "\x1b[H\x1b[2J";
  for (size_t at; (at = shown.find(clear)) != std::string::npos;) shown.erase(at, clear.size());
  return shown;
}

// Control characters other than the line ends, carriage returns and
// backspaces the program writes on its own.
bool has_foreign_control(const std::string& shown) {
  for (unsigned char c : shown) {
    if ((c < 32 && c != '\n' && c != '\r' && c != '\b') || (c >= 127 && c < 160)) return true;
  }
  return false;
}

void make_file(const std::string& path, const std::string& content) { write_file(path, content); }

TEST(HostileNames, ShowAsQuestionMarksOnBothTerminals) {
  Bench bench;
  std::string cli = real_path(bench.client_dir()), srv = real_path(bench.server_dir());
  make_file(srv + "/" + EVIL, "server evil");
  make_file(srv + "/" + LINE, "server line");
  make_file(srv + "/" + C1_BYTE, "server c1 a");
  make_file(srv + "/" + C1_UTF8, "server c1 b");
  mkdir((srv + "/" + SERVER_SUB).c_str(), 0755);
  // A folder where one name would land: that file cannot be created.
  mkdir((srv + "/" + SERVER_SUB + "/" + LINE).c_str(), 0755);
  make_file(srv + "/" + SERVER_SUB + "/" + LINE + "/x", "");
  make_file(cli + "/" + LINE, "old");  // GET asks before replacing it
  mkdir((cli + "/" + CLIENT_SUB).c_str(), 0755);
  make_file(cli + "/" + CLIENT_SUB + "/" + EVIL, "client evil");
  make_file(cli + "/" + CLIENT_SUB + "/" + LINE, "client line");

  Terminal server_terminal, client_terminal;
  ASSERT_TRUE(server_terminal.ok() && client_terminal.ok());
  Process server = spawn_on_terminal({mirvo_program(), "-s"}, srv, bench.env(bench.server_cfg()), "",
                                     bench.path("server.out"), server_terminal);
  ASSERT_TRUE(wait_until([&] { return contains(server.output(), "Connecting"); }, 10)) << server.output();
  std::string commands = "dir\nGET evil*\nGET new?line\nsync -n GET *c1\nGET *c1\ncd " + SERVER_SUB + "\npwd\nLCD " + CLIENT_SUB +
                         "\nLPWD\nOVER ON\nput *\ndir\nLDIR\nquit\n";
  write_file(bench.path("client.in"), commands);
  Process client = spawn_on_terminal({mirvo_program()}, cli, bench.env(bench.client_cfg()), bench.path("client.in"),
                                     bench.path("client.out"), client_terminal);
  EXPECT_TRUE(client_terminal.answer(client, "[O/s/q]", 1, 'o'));
  EXPECT_EQ(wait_for(client, 60), 0);
  EXPECT_EQ(wait_for(server, 20), 0);
  stop(client);
  stop(server);
  client_terminal.finish();
  server_terminal.finish();
  std::string out = without_own_clearing(client.output());
  std::string said = without_own_clearing(server.output());

  EXPECT_FALSE(has_foreign_control(out)) << out;
  EXPECT_FALSE(has_foreign_control(said)) << said;
  // Listings of both sides: one row per name, in a column as wide as the
  // longest name.
  EXPECT_TRUE(contains(out, "\n" + EVIL_SHOWN + SIZE_11)) << out;
  EXPECT_TRUE(contains(out, "\n" + LINE_SHOWN + std::string(14, ' ') + SIZE_11)) << out;
  EXPECT_TRUE(contains(out, SERVER_SUB_SHOWN + std::string(15, ' ') + "     <DIR> ")) << out;
  // Transfers, the question and the refusal, on the side that prints them.
  EXPECT_TRUE(contains(said, "Sending " + EVIL_SHOWN + " ")) << said;
  EXPECT_TRUE(contains(out, "Receiving " + EVIL_SHOWN + " ")) << out;
  EXPECT_TRUE(contains(out, "File '" + LINE_SHOWN + "' already exists - Overwrite/Skip/Quit? [O/s/q]")) << out;
  EXPECT_TRUE(contains(out, "Receiving " + LINE_SHOWN + " ")) << out;
  // The listing's column is as wide as the longest name in bytes.
  for (auto [name, shown] : {std::pair{C1_BYTE, C1_BYTE_SHOWN}, std::pair{C1_UTF8, C1_UTF8_SHOWN}}) {
    EXPECT_TRUE(contains(out, "\n" + shown + std::string(EVIL.size() - name.size(), ' ') + SIZE_11)) << out;
    EXPECT_TRUE(contains(out, "Would receive " + shown + ": ")) << out;
    EXPECT_TRUE(contains(out, "Receiving " + shown + " ")) << out;
    EXPECT_TRUE(contains(said, "Sending " + shown + " ")) << said;
  }
  EXPECT_TRUE(contains(out, "Sending " + EVIL_SHOWN + " ")) << out;
  EXPECT_TRUE(contains(said, "Receiving " + EVIL_SHOWN + " ")) << said;
  EXPECT_TRUE(contains(out, "Can't create " + LINE_SHOWN + " on server\n")) << out;
  // Directories of both sides.
  EXPECT_TRUE(contains(out, "Directory on server is now " + srv + "/" + SERVER_SUB_SHOWN + "\n")) << out;
  EXPECT_TRUE(contains(out, ">>" + srv + "/" + SERVER_SUB_SHOWN + "\n")) << out;
  EXPECT_TRUE(contains(out, "Local directory is now " + cli + "/" + CLIENT_SUB_SHOWN + "\n")) << out;
  EXPECT_TRUE(contains(out, ">>" + cli + "/" + CLIENT_SUB_SHOWN + "\n")) << out;
  // The names on the disks keep their bytes.
  EXPECT_EQ(read_file(cli + "/" + EVIL), "server evil");
  EXPECT_EQ(read_file(cli + "/" + LINE), "server line");
  EXPECT_EQ(read_file(cli + "/" + C1_UTF8), "server c1 b");
  EXPECT_EQ(read_file(srv + "/" + SERVER_SUB + "/" + EVIL), "client evil");
}

// A batch shows each line before its output as the console shows names; a
// refused line (a NUL byte, or too long) shows its beginning, so that its
// refusal can still be matched to it.
TEST(HostileNames, BatchLinesShowAsQuestionMarksOnTheTerminal) {
  Bench bench;
  std::string cli = real_path(bench.client_dir());
  make_file(cli + "/r.txt", "r");
  const std::string long_line = "LMD " + EVIL + std::string(300, 'x');
  write_file(cli + "/batch.txt", "LMD " + EVIL + "\nLMD a\rb\nLREN r.txt\n" + CLIENT_SUB + "\n" +
                                     std::string("lrm a\0\x1b[2J\n", 11) + long_line + "\nquit\n");
  Process& server = bench.start_server();
  Terminal terminal;
  ASSERT_TRUE(terminal.ok());
  Process client = spawn_on_terminal({mirvo_program(), "-b", "batch.txt"}, cli, bench.env(bench.client_cfg()), "",
                                     bench.path("client.out"), terminal);
  EXPECT_EQ(wait_for(client, 60), 2);  // the two refused lines failed
  EXPECT_EQ(wait_for(server, 20), 0);
  stop(client);
  terminal.finish();
  std::string out = without_own_clearing(client.output());

  EXPECT_FALSE(has_foreign_control(out)) << out;
  EXPECT_TRUE(contains(out, "batch mode:\n\n>> LMD " + EVIL_SHOWN + "\nOK\n>> LMD a?b\nOK\n"
                            ">> LREN r.txt\nNew name: " + CLIENT_SUB_SHOWN + "\nOK\n"
                            ">> lrm a??[2J\nERROR: line holds a NUL character, nothing done\n"
                            ">> LMD " + EVIL_SHOWN + std::string(60 - 4 - EVIL.size(), 'x') + "...\n"
                            "ERROR: line longer than 259 characters, nothing done\n>> quit\n"))
      << out;
  EXPECT_TRUE(path_exists(cli + "/" + EVIL));
  EXPECT_EQ(read_file(cli + "/" + CLIENT_SUB), "r");
}

TEST(HostileNames, OutputIntoFilesKeepsTheBytes) {
  Bench bench;
  make_file(bench.server_dir() + "/" + EVIL, "server evil");
  make_file(bench.server_dir() + "/" + LINE, "server line");
  Process& server = bench.start_server();
  std::string out = bench.run_client("dir\nGET *\nquit\n");
  EXPECT_EQ(wait_for(server, 20), 0);
  // Whole listing lines as they crossed, and the names as they are.
  EXPECT_TRUE(contains(out, EVIL + std::string(100 - EVIL.size(), ' ') + SIZE_11)) << out;
  EXPECT_TRUE(contains(out, LINE + std::string(100 - LINE.size(), ' ') + SIZE_11)) << out;
  EXPECT_TRUE(contains(out, "Receiving " + EVIL + " ")) << out;
  EXPECT_TRUE(contains(server.output(), "Sending " + LINE + " ")) << server.output();
  EXPECT_EQ(read_file(bench.client_dir() + "/" + LINE), "server line");
}

}  // namespace
}  // namespace mirvo::testing
