// A real server and a real client over a virtual cable: browsing the
// server's disk from the client, as a user would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>
#include <stdlib.h>

#include <string>

#include "../support/bench.h"
#include "../support/programs.h"
#include "listing_util.h"

namespace mirvo::testing {
namespace {

TEST(Session, BrowsesTheServerDisk) {
  Bench bench;
  std::string srv = bench.server_dir();
  mkdir((srv + "/Docs").c_str(), 0755);
  write_file(srv + "/a.txt", "hello");
  write_file(srv + "/notes.md", "");
  Process& server = bench.start_server();
  std::string out = bench.run_client(
      "pwd\ncd Docs\ncd missing\ncd ..\nmd newdir\nmd newdir\nren a.txt\nb.txt\n"
      "dir\nls *.txt\ndrv\nquit\n");

  std::string root = real_path(srv);
  EXPECT_TRUE(contains(out, ">>" + root + "\n")) << out;
  EXPECT_TRUE(contains(out, ">>Directory on server is now " + root + "/Docs\n")) << out;
  EXPECT_TRUE(contains(out, ">>BAD DIRECTORY\n")) << out;
  EXPECT_TRUE(contains(out, ">>Directory on server is now " + root + "\n")) << out;
  EXPECT_TRUE(contains(out, ">>OK\n>>CAN'T CREATE DIRECTORY\n")) << out;
  EXPECT_TRUE(path_exists(srv + "/newdir"));
  EXPECT_TRUE(contains(out, ">>New name: OK\n")) << out;
  EXPECT_EQ(read_file(srv + "/b.txt"), "hello");
  EXPECT_FALSE(path_exists(srv + "/a.txt"));

  // dir: everything, directories first, full 128-character lines.
  size_t dir_at = out.find(">>Docs ");
  ASSERT_NE(dir_at, std::string::npos) << out;
  std::string whole = out.substr(dir_at);
  EXPECT_TRUE(is_dir_line(listing_line(whole, "Docs")));
  EXPECT_TRUE(is_dir_line(listing_line(whole, "newdir")));
  EXPECT_EQ(listing_line(whole, "b.txt").substr(100, 10), "         5");
  EXPECT_EQ(listing_line(whole, "notes.md").substr(100, 10), "         0");
  EXPECT_TRUE(contains(whole, "     1 kB in    4 files,")) << whole;

  // ls *.txt: only the match.
  size_t ls_at = out.find(">>b.txt ");
  ASSERT_NE(ls_at, std::string::npos) << out;
  std::string matched = out.substr(ls_at, out.find("files,", ls_at) + 6 - ls_at);
  EXPECT_FALSE(contains(matched, "notes.md"));
  EXPECT_TRUE(contains(matched, "     1 kB in    1 files")) << matched;

  // drv: at least one drive line.
  size_t drv_at = out.find("files,", ls_at);
  EXPECT_TRUE(contains(out.substr(drv_at), "     <DIR> ")) << out;

  EXPECT_EQ(wait_for(server, 10), 0) << server.output();
  EXPECT_TRUE(contains(server.output(), "QUIT command received\n"));
}

TEST(Session, ListingOfAHugeDirectoryStaysWithinOneCountedString) {
  // 600 lines of 128 characters would not fit the 16-bit length of the
  // string that carries the listing; the server lists what fits.
  Bench bench("DirectoryLines = 600\n");
  for (int i = 0; i < 520; ++i) write_file(bench.server_dir() + "/f" + std::to_string(1000 + i), "");
  Process& server = bench.start_server();
  std::string out = bench.run_client("ls\nquit\n");
  EXPECT_TRUE(contains(out, "     0 kB in  510 files,")) << out.substr(out.size() - 300);
  EXPECT_EQ(wait_for(server, 10), 0) << server.output();
}

TEST(Session, CaseOffMatchesInLowerCaseAndReachesRealEntries) {
  Bench bench;
  std::string srv = bench.server_dir(), cli = bench.client_dir();
  mkdir((srv + "/Docs").c_str(), 0755);
  write_file(srv + "/README.TXT", "read me");
  mkdir((cli + "/Local").c_str(), 0755);
  write_file(cli + "/Local/Mine.TXT", "mine");
  Process& server = bench.start_server();
  std::string out = bench.run_client(
      "ls *.txt\nCASE OFF\nls *.txt\ncd docs\ncd ..\nren readme.txt\nNotes.txt\n"
      "md docs\nmd docs/sub\nLCD local\nLMD SUB\nLREN mine.txt\nYours.txt\nLDIR\nbye\n");

  size_t case_off = out.find("Upper/lower-case sensitive matching of filenames: NO\n");
  ASSERT_NE(case_off, std::string::npos) << out;
  // Case on: *.txt does not match README.TXT; off: it does, shown in lower case.
  EXPECT_EQ(listing_line(out.substr(0, case_off), "README.TXT"), "");
  EXPECT_NE(listing_line(out.substr(case_off), "readme.txt"), "") << out;
  EXPECT_TRUE(contains(out, "Directory on server is now " + real_path(srv) + "/Docs\n")) << out;
  EXPECT_EQ(read_file(srv + "/Notes.txt"), "read me");
  EXPECT_TRUE(contains(out, ">>CAN'T CREATE DIRECTORY\n>>OK\n")) << out;
  EXPECT_TRUE(path_exists(srv + "/Docs/sub"));
  EXPECT_FALSE(path_exists(srv + "/docs"));
  EXPECT_TRUE(contains(out, "Local directory is now " + real_path(cli) + "/Local\n")) << out;
  EXPECT_TRUE(path_exists(cli + "/Local/SUB"));
  EXPECT_EQ(read_file(cli + "/Local/Yours.txt"), "mine");
  EXPECT_NE(listing_line(out, "yours.txt"), "") << out;
  EXPECT_EQ(wait_for(server, 10), 0) << server.output();
}

TEST(Session, SettingsCommandsShowAndChangeTheirSettings) {
  Bench bench;
  write_file(bench.server_dir() + "/b.txt", "bb");
  write_file(bench.server_dir() + "/a.txt", "a");
  Process& server = bench.start_server();
  std::string out = bench.run_client(
      "HASH OFF\nCASE\nOVER yes\nSUBD  ON\nKEEP off\nCRC ON\nPGLEN 0\nSORT dx\nSORT U\nSORT\n"
      "SORT n\nls\nSTAT\n   \nfrobnicate now\ncd\nmd\nren\nren a*\nEXIT\nHELP\nSAVE\nquit\n");
  const char* expected[] = {
      ">>Hash mark: NO (block size is 50 kB)\n\n",
      ">>Upper/lower-case sensitive matching of filenames: NO\n\n",
      ">>Overwrite existing files without asking: YES\n\n",
      ">>Sending whole subdirectory trees: NO\n\n",  // "  ON" is " ON": off
      ">>Keep timestamp of copied files: NO\n\n",
      ">>CRC (check sum) of every copied block: YES\n\n",
      ">>Page length is 0 lines\n\n",
      ">>Descended sorting by file date & time\n\n",
      ">>Dir listing is unsorted\n\n>>Dir listing is unsorted\n\n",
      ">>Descended sorting by file name\n\n",
      ">>Version 3.01 (compiled on ",
      ">>>>UNKNOWN COMMAND 'frobnicate' (HELP lists the commands)\n",
      ">>ERROR: no directory given\n>>ERROR: no directory given\n>>ERROR: no file name\n"
      ">>ERROR: wildcards not allowed\n>>MirvoShell not available\n",
      "\n MIRVO commands:\n\nQUIT                 quit both Client and Server (AKA bye)\n",
      "EXIT                 go back to MirvoShell\n\nPUT     template     send local files",
      "SORT    [NnEeSsDdU]  sorting of dir listing by Name, Ext, Size, Date, Unsorted\n\n"
      "STAT                 display actual settings\n",
  };
  for (const char* e : expected) EXPECT_TRUE(contains(out, e)) << "missing: " << e << "\n" << out;
  // The server sorted its listing by the client's order: names descending.
  EXPECT_LT(listing_pos(out, "b.txt"), listing_pos(out, "a.txt")) << out;

  std::string saved = read_file(bench.client_cfg() + "/mirvo.cfg");
  for (const char* line : {"HashMark = No", "CaseSensitive = No", "Overwritting = Yes",
                           "ProcessSubDir = No", "KeepTimeStamp = No", "CRC = Yes", "DirSort = n",
                           "Timeout = 2"})
    EXPECT_TRUE(contains(saved, line)) << line << "\n" << saved;
  EXPECT_EQ(wait_for(server, 10), 0);
}

TEST(Session, BatchFileRunsThenTheInteractivePart) {
  Bench bench;
  write_file(bench.server_dir() + "/a.txt", "x");
  // ren takes its new name from the next line; the last line has no line end.
  write_file(bench.client_dir() + "/batch.txt", "ren a.txt\nb.txt\nLMD made\r\npwd");
  Process& server = bench.start_server();
  std::string out = bench.run_client("lpwd\nquit\n", 0, {"-b", "batch.txt"});
  // Each command's output follows the line that asked for it, the new name
  // after its question.
  EXPECT_TRUE(contains(out, "\nMIRVO file transfer client in batch mode:\n\n>> ren a.txt\nNew name: b.txt\nOK\n"
                            ">> LMD made\nOK\n>> pwd\n" +
                                real_path(bench.server_dir()) + "\n"))
      << out;
  EXPECT_TRUE(path_exists(bench.server_dir() + "/b.txt"));
  EXPECT_TRUE(path_exists(bench.client_dir() + "/made"));
  EXPECT_TRUE(contains(out, "File transfer client\n")) << out;
  EXPECT_TRUE(contains(out, ">>" + real_path(bench.client_dir()) + "\n")) << out;
  EXPECT_EQ(wait_for(server, 10), 0);
}

// The server's rename through both real programs: a change of case only
// respells the entry (CaseSensitive off), and an entry of the new name,
// in any case, is never renamed over.
TEST(Session, ServerRenameRespellsItsEntryAndNeverReplacesAnother) {
  Bench bench("CaseSensitive = No\n");
  write_file(bench.server_dir() + "/Mixed.txt", "mixed");
  write_file(bench.server_dir() + "/other.txt", "other");
  write_file(bench.client_dir() + "/batch.txt", "ren mixed.txt\nMIXED.TXT\nren mixed.txt\nOTHER.TXT\nquit\n");
  Process& server = bench.start_server();
  std::string out = bench.run_client("", 2, {"-b", "batch.txt"});
  EXPECT_TRUE(contains(out, ">> ren mixed.txt\nNew name: MIXED.TXT\nOK\n")) << out;
  EXPECT_TRUE(contains(out, ">> ren mixed.txt\nNew name: OTHER.TXT\nCAN'T RENAME FILE\n")) << out;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(bench.server_dir())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"MIXED.TXT", "other.txt"}));
  EXPECT_EQ(read_file(bench.server_dir() + "/MIXED.TXT"), "mixed");
  EXPECT_EQ(read_file(bench.server_dir() + "/other.txt"), "other");
  EXPECT_EQ(wait_for(server, 10), 0);
}

TEST(Session, AutoexecThatQuitsEndsTheConnection) {
  Bench bench("Autoexec = auto.txt\n");
  write_file(bench.client_dir() + "/auto.txt", "pwd\nbye\nlpwd\n");
  Process& server = bench.start_server();
  std::string out = bench.run_client("this is never read\n");
  EXPECT_FALSE(contains(out, "File transfer client")) << out;
  EXPECT_FALSE(contains(out, real_path(bench.client_dir()) + "\n")) << out;
  EXPECT_EQ(wait_for(server, 10), 0) << server.output();
}

// A batch file named by -b that cannot be read is a failed start, told
// with the reason before connecting; an Autoexec setting that names a
// missing file is told and the session goes on.
TEST(Session, UnreadableBatchFileEndsTheStartButAMissingAutoexecDoesNot) {
  Bench bench;
  mkdir((bench.client_dir() + "/folder.txt").c_str(), 0755);
  Process& server = bench.start_server();
  struct {
    const char* batch;
    const char* reason;
  } cases[] = {{"missing.txt", "No such file or directory"}, {"folder.txt", "Is a directory"}};
  for (const auto& c : cases) {
    std::string out = bench.run_client("quit\n", 1, {"-b", c.batch});
    EXPECT_TRUE(contains(out, std::string("The batch file ") + c.batch + " cannot be read: " + c.reason + "\n"))
        << out;
    EXPECT_FALSE(contains(out, "Connecting")) << out;
  }
  write_file(bench.client_cfg() + "/mirvo.cfg", "[MIRVO]\nTimeout = 2\nShell = No\nAutoexec = missing.txt\n");
  std::string out = bench.run_client("quit\n");
  EXPECT_TRUE(contains(out, "Autoexec file 'missing.txt' not found.\n")) << out;
  EXPECT_TRUE(contains(out, "File transfer client")) << out;
  EXPECT_EQ(wait_for(server, 10), 0);
}

// Ctrl-L at the prompt asks for a clean screen: alone or inside a line it is
// never part of the command.
TEST(Session, CtrlLIsNoPartOfTheLine) {
  Bench bench;
  Process& server = bench.start_server();
  std::string out = bench.run_client("\f\npw\fd\n\fpwd\fx\nquit\n");
  std::string pwd = ">>" + real_path(bench.server_dir()) + "\n";
  EXPECT_TRUE(contains(out, ">>" + pwd + ">>UNKNOWN COMMAND 'pwdx' (HELP lists the commands)\n")) << out;
  EXPECT_FALSE(contains(out, "\f")) << out;
  EXPECT_EQ(wait_for(server, 10), 0) << server.output();
}

TEST(Session, LquitAndEndOfInputLeaveTheServerForTheNextClient) {
  Bench bench;
  Process& server = bench.start_server();
  bench.run_client("pwd\nLQUIT\n");
  EXPECT_TRUE(contains(server.output(),
                       "LQUIT command received, Server will wait for another connection...\n"));
  bench.run_client("pwd\n");  // input ends: as LQUIT
  std::string out = bench.run_client("pwd\nquit\n");
  EXPECT_TRUE(contains(out, ">>" + real_path(bench.server_dir()) + "\n")) << out;
  EXPECT_EQ(wait_for(server, 10), 0) << server.output();
}

// A client at its prompt whose input never ends: its commands are written
// to `hold`, the open end of its input, which the test closes.
struct HeldClient {
  Process process;
  int hold = -1;
};

HeldClient start_held_client(Bench& bench) {
  HeldClient c;
  const std::string fifo = bench.path("stdin");
  EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  c.hold = open(fifo.c_str(), O_RDWR);
  c.process = spawn({mirvo_program()}, bench.client_dir(), bench.env(bench.client_cfg()), fifo,
                    bench.path("held.out"));
  EXPECT_TRUE(wait_until([&] { return contains(c.process.output(), ">>"); }, 30)) << c.process.output();
  return c;
}

TEST(Session, ClientReconnectsToARunningServer) {
  Bench bench;
  Process& server = bench.start_server();
  // The first client stays at its prompt (its input never ends) and is killed.
  HeldClient first = start_held_client(bench);
  stop(first.process);
  close(first.hold);

  std::string out = bench.run_client("pwd\nquit\n");
  EXPECT_TRUE(contains(out, ">>" + real_path(bench.server_dir()) + "\n")) << out;
  EXPECT_EQ(wait_for(server, 10), 0);
  EXPECT_TRUE(contains(server.output(), "Client reconnected.\n")) << server.output();
}

TEST(Session, ClientStartedBeforeTheServerTimesOutAndTheServerWaitsItOut) {
  Bench bench("Timeout = 1\n");
  Process& early = bench.start_client("quit\n");
  // Start the server only once the client is saying hello into the void.
  ASSERT_TRUE(wait_until([&] { return bench.client_strobe_raised(); }, 10)) << early.output();
  Process& server = bench.start_server();
  EXPECT_EQ(wait_for(early, 20), 255);
  // What happened and what to do, not the mid-session advice.
  EXPECT_TRUE(contains(early.output(),
                       "\nNo server answered within 1 second.\nStart \"mirvo -s\" on the other computer first, then "
                       "the client (the server waits out a client started before it).\nPress Return to exit.\n"))
      << early.output();
  EXPECT_FALSE(contains(early.output(), "Timeout.")) << early.output();
  std::string out = bench.run_client("quit\n");
  EXPECT_TRUE(contains(out, "[CLIENT] Connecting... OK\n")) << out;
  EXPECT_EQ(wait_for(server, 10), 0) << server.output();
}

// Ctrl-C while the client says hello into the void ends it at once, not
// after its Timeout (600 seconds here; the bound below is a safety net),
// with the port at rest; a server started afterwards serves the next client.
TEST(Session, CtrlCWhileConnectingEndsTheClientAtOnce) {
  Bench bench("Timeout = 600\n");
  Process& early = bench.start_client("quit\n");
  ASSERT_TRUE(wait_until([&] { return bench.client_strobe_raised(); }, 30)) << early.output();
  kill(early.pid, SIGINT);
  EXPECT_EQ(wait_for(early, 120), 255) << early.output();
  EXPECT_TRUE(contains(early.output(), "[CLIENT] Connecting... \nConnecting interrupted by user.\nPress Return to exit.\n"))
      << early.output();
  // The client's end at rest: data lines input, strobe released.
  EXPECT_EQ(read_cable_end(bench.cable(), END_A).control, 0x24);

  Process& server = bench.start_server();
  std::string out = bench.run_client("quit\n");
  EXPECT_TRUE(contains(out, "[CLIENT] Connecting... OK\n")) << out;
  EXPECT_EQ(wait_for(server, 10), 0) << server.output();
}

// A server that stops mid-session: the client says plainly that the other
// computer stopped answering, then gives the Timeout advice.
TEST(Session, AServerGoneMidSessionIsToldPlainly) {
  Bench bench;
  Process& server = bench.start_server();
  HeldClient held = start_held_client(bench);
  Process& client = held.process;
  stop(server);
  ASSERT_EQ(write(held.hold, "dir\n\n", 5), 5);  // the command, then Return for "Press Return to exit."
  EXPECT_EQ(wait_for(client, 60), 255) << client.output();
  close(held.hold);
  EXPECT_TRUE(contains(client.output(),
                       "\nThe other computer stopped answering: it may have been stopped or disconnected.\n"
                       "Timeout. Please increase Timeout value in MIRVO config file.\nPress Return to exit.\n"))
      << client.output();
}

TEST(CommandLine, BadOptionsPrintTheUsage) {
  Bench bench;
  for (auto args : {std::vector<std::string>{"-x"}, {"-f"}, {"-b"}}) {
    std::string out = bench.run_client("", 1, args);
    EXPECT_TRUE(contains(out, "Usage:\nMIRVO [-s] [-f configfile] [-b batchfile] [file ...]\n"
                              "'-s' stands for MIRVO Server\n")) << out;
  }
}

TEST(CommandLine, NamedConfigFileIsCreatedWhenMissingAndShellFallsBack) {
  Bench bench("Shell = Yes\n");  // the server never runs MirvoShell
  Process& server = bench.start_server();
  std::string out = bench.run_client("STAT\nquit\n", 0, {"-f", "other.cfg"});
  EXPECT_TRUE(contains(out, "Configuration file not found.\nIt's being created: " + real_path(bench.client_dir()) +
                                "/other.cfg\n"))
      << out;
  std::string created = read_file(bench.client_dir() + "/other.cfg");
  EXPECT_TRUE(contains(created, "[MIRVO]\nPort = 378\n")) << created;
  EXPECT_TRUE(contains(created, "Shell = Yes")) << created;
  EXPECT_TRUE(contains(out, "MirvoShell needs a terminal; using the command interpreter.\n")) << out;
  EXPECT_TRUE(contains(out, "File transfer client")) << out;
  EXPECT_EQ(wait_for(server, 10), 0);
}

TEST(CommandLine, SaveWritesTheFileInUseAfterLcdAndSaysWhenItCannot) {
  Bench bench;
  std::string cli = bench.client_dir();
  write_file(cli + "/rel.cfg", "[MIRVO]\nTimeout = 2\nShell = No\nHashMark = Yes\n");
  mkdir((cli + "/elsewhere").c_str(), 0755);
  Process& server = bench.start_server();
  std::string out = bench.run_client("LCD elsewhere\nHASH OFF\nSAVE\nLQUIT\n", 0, {"-f", "rel.cfg"});
  EXPECT_TRUE(contains(read_file(cli + "/rel.cfg"), "HashMark = No\n")) << read_file(cli + "/rel.cfg");
  EXPECT_FALSE(path_exists(cli + "/elsewhere/rel.cfg"));
  // The file in use is named by the path SAVE writes, from the start on.
  EXPECT_TRUE(contains(out, "Configuration file used: " + real_path(cli) + "/rel.cfg\n")) << out;
  EXPECT_TRUE(contains(out, ">>Settings saved in " + real_path(cli) + "/rel.cfg\n")) << out;
  EXPECT_FALSE(contains(out, "Can't write")) << out;

  // A folder in the place of the file: it cannot be rewritten, and says why.
  mkdir((cli + "/folder.cfg").c_str(), 0755);
  out = bench.run_client("SAVE\nquit\n", 0, {"-f", "folder.cfg"});
  EXPECT_TRUE(contains(out, ">>Can't write the configuration file " + real_path(cli) + "/folder.cfg (")) << out;
  EXPECT_FALSE(contains(out, "Settings saved")) << out;
  EXPECT_EQ(wait_for(server, 10), 0) << server.output();
}

}  // namespace
}  // namespace mirvo::testing
