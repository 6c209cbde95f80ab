// The bash completion the package installs (debian/mirvo.bash-completion),
// run in a real bash: it serves all four programs, offers exactly the
// options each one's usage text names, and file names where a file goes.
#include <gtest/gtest.h>

#include <regex>

#include "roff.h"

namespace mirvo::testing {
namespace {

const std::string COMPLETION = std::string(MIRVO_SOURCE_DIR) + "/debian/mirvo.bash-completion";

// What the completion offers for the command line `words` (the last word
// the one being completed), run in `dir`; one offer a line, sorted.
std::string offers(const std::string& dir, const std::string& words) {
  std::string script = "cd " + shell_word(dir) + " && . " + shell_word(COMPLETION) + " && COMP_WORDS=(" + words +
                       ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _mirvo_complete \"${COMP_WORDS[0]}\" && "
                       "for o in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$o\"; done | LC_ALL=C sort";
  Shell r = shell("bash -c " + shell_word(script));
  EXPECT_EQ(r.status, 0) << words << "\n" << r.out;
  return r.out;
}

// The options a program's --help names ("-s", "--version", ...), one a
// line, sorted.
std::string usage_options(const std::string& program) {
  Shell r = shell(shell_word(std::string(MIRVO_BUILD_DIR) + "/" + program) + " --help");
  std::set<std::string> options;
  std::regex option(R"((^|[\s'\[])(--?[a-z]+))");
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), option), end; it != end; ++it) options.insert((*it)[2]);
  std::string out;
  for (const std::string& o : options) out += o + "\n";
  return out;
}

TEST(Completion, OffersEachProgramsOwnOptions) {
  ScratchDir dir;
  for (const std::string& program : program_names()) {
    std::string named = usage_options(program);
    EXPECT_NE(named.find("--version\n"), std::string::npos) << program << named;
    EXPECT_EQ(offers(dir.path(), program + " -"), named) << program;
    // Called through a path, as /usr/bin/mirvo.
    EXPECT_EQ(offers(dir.path(), "/usr/bin/" + program + " -"), named) << program;
  }
  // The four share one function.
  Shell r = shell("bash -c " + shell_word(". " + shell_word(COMPLETION) + " && complete -p mirvo mirvocfg mirvoout mirvoin"));
  EXPECT_EQ(r.status, 0) << r.out;
  for (const std::string& program : program_names())
    EXPECT_NE(r.out.find("-F _mirvo_complete " + program + "\n"), std::string::npos) << r.out;
}

TEST(Completion, OffersFilesWhereAFileGoes) {
  ScratchDir dir;
  write_file(dir / "a.cfg", "");
  write_file(dir / "b.txt", "");
  write_file(dir / "-dash.txt", "");
  mkdir((dir / "sub").c_str(), 0755);
  struct Case {
    const char* words;
    const char* offered;
  } cases[] = {
      {"mirvo -f a", "a.cfg\n"},
      {"mirvo -b ''", "-dash.txt\na.cfg\nb.txt\nsub\n"},
      {"mirvo -b -d", "-dash.txt\n"},  // an argument, not an option
      {"mirvo -s -f a.cfg b", "b.txt\n"},  // the files to send
      {"mirvo s", "sub\n"},
      {"mirvo --v", "--version\n"},
      {"mirvocfg a", "a.cfg\n"},
      {"mirvoout ''", "-dash.txt\na.cfg\nb.txt\nsub\n"},
      {"mirvoin --h", "--help\n"},
      {"mirvocfg -f", ""},  // not an option of mirvocfg
  };
  for (const Case& c : cases) EXPECT_EQ(offers(dir.path(), c.words), c.offered) << c.words;
}

}  // namespace
}  // namespace mirvo::testing
