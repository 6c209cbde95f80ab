// The manual pages: every page renders without a single formatter warning,
// every program has a page, and the pages list exactly the directives of
// both settings tables (with their defaults) and every interpreter command,
// read from the code, so that they cannot fall behind it.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>

#include "client/interpreter.h"
#include "config/global.h"
#include "roff.h"
#include "shell/settings.h"

namespace mirvo::testing {
namespace {

// The formatter's warnings for the page at `path`; empty when there are none.
std::string lint(const std::string& path) {
  Shell r = shell("groff -ww -z -man " + shell_word(path));
  if (r.status != 0) r.out += "\n(groff ended with status " + std::to_string(r.status) + ")";
  return r.out;
}

TEST(ManPages, EveryPageRendersWithoutWarnings) {
  std::set<std::string> pages = page_names();
  ASSERT_FALSE(pages.empty());
  for (const std::string& page : pages) EXPECT_EQ(lint(man_dir() + "/" + page), "") << page;
}

// The lint itself must see faults, or the test above proves nothing.
TEST(ManPages, LintReportsAFaultyPage) {
  ScratchDir dir;
  write_file(dir / "bad.1", ".TH BAD 1\n.SH NAME\nbad \\- a page with a misspelt macro\n.TPX\ntext\n");
  EXPECT_NE(lint(dir / "bad.1").find("TPX"), std::string::npos);
}

// Each program is named in the NAME section of a page of section 1 or 8.
TEST(ManPages, EveryProgramHasAPage) {
  std::string named;
  for (const std::string& page : page_names()) {
    if (page.back() != '1' && page.back() != '8') continue;
    std::string source = read_file(man_dir() + "/" + page);
    size_t at = source.find(".SH NAME\n");
    ASSERT_NE(at, std::string::npos) << page;
    std::string line = source.substr(at + 9, source.find('\n', at + 9) - at - 9);
    named += plain_text(line) + "\n";
  }
  for (const std::string& program : program_names())
    EXPECT_TRUE(std::regex_search(named, std::regex("(^|[\n ,])" + program + "[ ,]"))) << program << " in\n" << named;
}

// "missing: ...; not in the code: ..." for two sets that should be equal.
std::string differences(const std::set<std::string>& page, const std::set<std::string>& code) {
  std::string text = "missing from the page:";
  for (const std::string& item : code)
    if (!page.count(item)) text += " [" + item + "]";
  text += "; not in the code:";
  for (const std::string& item : page)
    if (!code.count(item)) text += " [" + item + "]";
  return text;
}

// "Name = value" as a file written from the defaults holds it, for every
// directive of a section, with the trailing blank of an empty value gone.
std::set<std::string> default_lines(const std::string& file, const std::string& section) {
  std::set<std::string> lines;
  std::istringstream in(read_file(file));
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') {
      inside = line == section;
      continue;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (inside && !line.empty()) lines.insert(line);
  }
  return lines;
}

// The tags of the page's part on `section` that document a directive.
std::set<std::string> documented(const std::string& section) {
  std::set<std::string> lines;
  for (std::string tag : tags_under(read_file(man_dir() + "/mirvo.cfg.5"), section)) {
    while (!tag.empty() && tag.back() == ' ') tag.pop_back();
    if (tag.find(" =") != std::string::npos) lines.insert(tag);
  }
  return lines;
}

// The tables are read through the rewriter, which writes every directive of
// a table into a file that has none.
TEST(ManPages, ConfigPageListsEveryDirectiveWithItsDefault) {
  ScratchDir dir;
  const std::string file = dir / "mirvo.cfg";
  reset_settings();
  reset_shell_settings();
  ASSERT_GT(update_config(file.c_str(), configs, MIRVO_SECTION), 0);
  ASSERT_GT(shell_config_file(file.c_str(), 1), 0);
  for (const std::string section : {MIRVO_SECTION, SHELL_SECTION}) {
    std::set<std::string> expected = default_lines(file, section);
    ASSERT_GT(expected.size(), 5u) << section;
    std::set<std::string> page = documented(section);
    EXPECT_EQ(page, expected) << section << " " << differences(page, expected);
  }
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Each tag of the commands part is a list such as "del, rm template"; the
// first word of each item is a command word.
TEST(ManPages, CommandPageListsEveryInterpreterCommand) {
  std::vector<std::string> tags = tags_under(read_file(man_dir() + "/mirvo.1"), "INTERPRETER COMMANDS");
  std::set<std::string> words;
  for (const std::string& tag : tags) {
    std::istringstream items(tag);
    std::string item;
    while (std::getline(items, item, ',')) {
      std::istringstream first(item);
      std::string word;
      if (first >> word) words.insert(lower(word));
    }
  }
  std::set<std::string> commands;
  for (const std::string& word : command_words()) commands.insert(lower(word));
  ASSERT_GT(commands.size(), 20u);
  EXPECT_EQ(words, commands) << differences(words, commands);
}

}  // namespace
}  // namespace mirvo::testing
