// MirvoShell on a terminal that cannot show its screen: the client, in a
// real terminal whose type lacks cursor addressing (or is unknown), says
// why in one line and serves the user through the command interpreter.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "../support/shell_session.h"

namespace mirvo::testing {
namespace {

struct TermCase {
  const char* label;
  const char* term;
  const char* why;
};

void PrintTo(const TermCase& c, std::ostream* out) { *out << "TERM=" << c.term; }

class UnfitTerminal : public ::testing::TestWithParam<TermCase> {};

TEST_P(UnfitTerminal, FallsBackToTheInterpreterSayingWhy) {
  const TermCase& c = GetParam();
  ShellSession s({.environment = {std::string("TERM=") + c.term}});
  write_file(s.server_dir() + "/on-the-server.txt", "x");
  ASSERT_TRUE(s.launch());
  const std::string line = std::string(c.why) + "; using the command interpreter.";
  ASSERT_TRUE(s.screen().wait_for_text(line, 20)) << s.screen().text();
  ASSERT_TRUE(s.screen().wait_for_text(">>", 10)) << s.screen().text();
  // The whole line stands on a row of its own, and no frame was drawn.
  std::vector<std::string> rows = s.screen().rows();
  int on = 0;
  for (const std::string& row : rows) on += row.rfind(line, 0) == 0 ? 1 : 0;
  EXPECT_EQ(on, 1) << s.screen().text();
  EXPECT_FALSE(contains(s.screen().text(), "F2=FTP")) << s.screen().text();
  // Its keys work: a listing, then quit ends both sides.
  s.screen().press({"=dir", "Enter"});
  EXPECT_TRUE(s.screen().wait_for_text("on-the-server.txt", 20)) << s.screen().text();
  s.screen().press({"=quit", "Enter"});
  EXPECT_EQ(s.client_exit(), 0) << s.screen().text();
  EXPECT_EQ(s.server_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Types, UnfitTerminal,
    ::testing::Values(TermCase{"Dumb", "dumb", "MirvoShell: TERM=dumb cannot move the cursor"},
                      TermCase{"Unknown", "nosuchterm", "MirvoShell: TERM=nosuchterm is unknown here"},
                      TermCase{"Empty", "", "MirvoShell: TERM is not set"}),
    [](const auto& p) { return std::string(p.param.label); });

}  // namespace
}  // namespace mirvo::testing
