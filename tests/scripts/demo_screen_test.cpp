// The demo script as a person runs it on a terminal: a batch file named
// relative to the folder the demo starts in, Ctrl-C at the client's prompt,
// the closing log after the client leaves with LQUIT, and quit, which ends
// the demo without a client of its own telling the server to quit.
#include <gtest/gtest.h>

#include <string>

#include "../support/screen.h"

namespace mirvo::testing {
namespace {

const std::string DEMO = std::string(MIRVO_SOURCE_DIR) + "/scripts/demo.sh";
const std::string PROGRAM = std::string(MIRVO_BUILD_DIR) + "/mirvo";

// How many times `part` shows in `text`.
int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Demo, RelativeBatchCtrlCAtThePromptAndAQuietEnd) {
  ScratchDir dir;  // where the person starts the demo
  write_file(dir / "batch.txt", "dir\n");
  Screen screen({"bash", DEMO, "--console", "-b", "batch.txt"},
                dir.path(), 132, 60, "tmux-256color",
                {{"MIRVO_DEMO_PROGRAM", PROGRAM}, {"TMPDIR", dir.path()}});
  ASSERT_TRUE(screen.ok());
  // The batch ran before the prompt: the server's listing shows its files.
  ASSERT_TRUE(screen.wait_for_text("readme.txt", 60)) << screen.text();
  ASSERT_TRUE(screen.wait_for_text("Server machine:", 60)) << screen.text();
  EXPECT_FALSE(contains(screen.text(), "not found")) << screen.text();

  // Ctrl-C drops the line being typed and reaches the client alone: the
  // server, in a session of its own, still answers.
  screen.type("LDIR");
  screen.keys({"C-c"});
  screen.type("cd Docs");
  screen.keys({"Enter"});
  screen.type("dir");
  screen.keys({"Enter"});
  EXPECT_TRUE(screen.wait_for_text("notes.txt", 30)) << screen.text();

  // LQUIT leaves the server waiting; the demo ends it without an error.
  screen.type("LQUIT");
  screen.keys({"Enter"});
  ASSERT_TRUE(wait_until([&] { return screen.ended(); }, 60)) << screen.text();
  const std::string end = screen.text();
  EXPECT_TRUE(contains(end, "---- server output ----")) << end;
  EXPECT_TRUE(contains(end, "LQUIT command received")) << end;
  EXPECT_TRUE(contains(end, "QUIT command received\n")) << end;
  for (const char* error : {"interrupted", "Press Return", "Timeout", "stopped"})
    EXPECT_FALSE(contains(end, error)) << error << "\n" << end;
  EXPECT_EQ(count(end, "[SERVER] Connecting... OK"), 2) << end;
}

// After quit the server has ended by itself: the demo shows its log and
// ends, without starting its own client to end it. That client would wait
// its Timeout for a server that is gone; with a Timeout of a day that wait
// would outlast the deadline below.
TEST(Demo, QuitEndsBothSidesAtOnce) {
  ScratchDir dir;
  Screen screen({"bash", DEMO, "--console"}, dir.path(), 132, 60,
                "tmux-256color",
                {{"MIRVO_DEMO_PROGRAM", PROGRAM},
                 {"MIRVO_DEMO_TIMEOUT", "86400"},
                 {"TMPDIR", dir.path()}});
  ASSERT_TRUE(screen.ok());
  ASSERT_TRUE(screen.wait_for_text(">>", 60)) << screen.text();
  screen.type("quit");
  screen.keys({"Enter"});
  ASSERT_TRUE(wait_until([&] { return screen.ended(); }, 120)) << screen.text();
  const std::string end = screen.text();
  EXPECT_TRUE(contains(end, "---- server output ----")) << end;
  EXPECT_TRUE(contains(end, "QUIT command received\n(quit ended both sides)")) << end;
  EXPECT_FALSE(contains(end, "the demo ended the server")) << end;
  EXPECT_FALSE(contains(end, "LQUIT")) << end;
  EXPECT_EQ(count(end, "[SERVER] Connecting... OK"), 1) << end;
}

}  // namespace
}  // namespace mirvo::testing
