// match_test.cpp — the wildcard matcher over tables of template, name,
// case mode and the expected result code.
#include "files/match.h"

#include <gtest/gtest.h>

#include <string>

#include "config/global.h"

namespace mirvo {
namespace {

// One row of a table: case_sensitive is stored in the global setting before the call, and expected
// is the exact code of matche, so a row pins down the kind of miss and not just that there was
// one.
struct MatchCase {
  const char* pattern;
  const char* name;
  int case_sensitive;
  int expected;
};

std::string describe(const MatchCase& c) {
  return std::string("template \"") + c.pattern + "\" name \"" + c.name + "\" case " +
         std::to_string(c.case_sensitive);
}

// Every row goes through both entry points, and match() must be true exactly when matche() returns
// WM_MATCH. The setting of the last row stays behind in _case_sensitive, so a test has to set its
// own mode and not rely on the one it finds.
void check_table(const MatchCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const MatchCase& c = cases[i];
    _case_sensitive = c.case_sensitive;
    EXPECT_EQ(matche(c.pattern, c.name), c.expected) << describe(c);
    EXPECT_EQ(match(c.pattern, c.name), c.expected == WM_MATCH) << describe(c);
  }
}

TEST(Match, StarsAndQuestionMarks) {
  // A single star at the end of the template fits even an empty rest, but a star with more
  // template after it needs a character left in the name: "*" fits "" while "**" gives
  // WM_NAME_ENDED. The same code results when no start position after a star fits, as for "*.*"
  // and "README". The row with many stars has no "b" to find, a case where trying every split of
  // the name would take very long.
  const MatchCase cases[] = {
      {"*", "", 1, WM_MATCH},
      {"*", "abc", 1, WM_MATCH},
      {"**", "", 1, WM_NAME_ENDED},
      {"**", "abc", 1, WM_MATCH},
      {"a*", "a", 1, WM_MATCH},
      {"a**", "a", 1, WM_NAME_ENDED},
      {"*.txt", "a.txt", 1, WM_MATCH},
      {"*.txt", ".txt", 1, WM_MATCH},
      {"*.txt", "a.txt.bak", 1, WM_NAME_ENDED},
      {"*.*", "README", 1, WM_NAME_ENDED},
      {"*.*", "a.b", 1, WM_MATCH},
      {"?", "", 1, WM_NAME_ENDED},
      {"?", "x", 1, WM_MATCH},
      {"a?", "a", 1, WM_NAME_ENDED},
      {"*?", "a", 1, WM_MATCH},
      {"*?", "", 1, WM_NAME_ENDED},
      {"*??", "a", 1, WM_NAME_ENDED},
      {"*?x", "ax", 1, WM_MATCH},
      {"*ab", "aab", 1, WM_MATCH},  // the first start position fails, the next fits
      {"a*b*c", "axxbyyc", 1, WM_MATCH},
      {"a*b*c", "axxbyy", 1, WM_NAME_ENDED},
      {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 1, WM_NAME_ENDED},
      {"", "", 1, WM_MATCH},
      {"", "a", 1, WM_NAME_LEFT},
      {"a", "ab", 1, WM_NAME_LEFT},
      {"abc", "abd", 1, WM_CHAR_MISS},
  };
  check_table(cases, std::size(cases));
}

TEST(Match, CaseRuleFollowsTheSettingButSetsDoNot) {
  // Outside sets, mode 0 makes letters fit in either case; inside sets characters are compared as
  // they are, so "[A-Z]*" misses "readme.txt" in both modes. A case mismatch behind a star ends as
  // WM_NAME_ENDED, because the star goes on trying later positions until the name runs out;
  // without a star it is WM_CHAR_MISS.
  const MatchCase cases[] = {
      {"*TXT", "readme.txt", 0, WM_MATCH},
      {"*.TXT", "readme.txt", 0, WM_MATCH},
      {"A*", "abc", 0, WM_MATCH},
      {"[A-Z]*", "readme.txt", 0, WM_SET_MISS},
      {"[a]", "A", 0, WM_SET_MISS},
      {"*.TXT", "a.txt", 1, WM_NAME_ENDED},
      {"A*", "abc", 1, WM_CHAR_MISS},
      {"\\A", "a", 0, WM_MATCH},  // an escaped letter still follows the case rule
      {"\\A", "a", 1, WM_CHAR_MISS},
      {"[A-Z]*", "Readme", 1, WM_MATCH},
  };
  check_table(cases, std::size(cases));
}

// A map keyed by case_key holds one entry for names same_name finds alike,
// under either setting; bytes above 127 never fold.
TEST(Match, CaseKeyAgreesWithSameName) {
  const char* names[] = {"Readme.TXT", "readme.txt", "README.txt", "readme.tx", "\xC4" "b", "\xE4" "b", "\xC4" "B", "a[Z]", "A[z]"};
  for (int sensitive : {0, 1}) {
    _case_sensitive = sensitive;
    for (const char* a : names)
      for (const char* b : names)
        EXPECT_EQ(case_key(a) == case_key(b), same_name(a, b)) << a << " / " << b << " sensitive " << sensitive;
  }
  _case_sensitive = 0;
  EXPECT_EQ(case_key("MiXeD.Txt"), "mixed.txt");
  _case_sensitive = 1;
  EXPECT_EQ(case_key("MiXeD.Txt"), "MiXeD.Txt");
}

TEST(Match, Sets) {
  // A range may be written backwards, so "[z-a]" holds the same letters as "[a-z]". A "-" straight
  // after the "[" is a plain character, and a backslash keeps "]" from closing the set: "[a\]b]x"
  // is a set of a, ] and b followed by x.
  const MatchCase cases[] = {
      {"[z-a]x", "mx", 1, WM_MATCH},
      {"[a-z]x", "mx", 1, WM_MATCH},
      {"[!a-c]", "d", 1, WM_MATCH},
      {"[!a-c]", "b", 1, WM_SET_MISS},
      {"[^a-c]", "d", 1, WM_MATCH},
      {"[^a-c]", "b", 1, WM_SET_MISS},
      {"[-a]", "-", 1, WM_MATCH},
      {"[-a]", "a", 1, WM_MATCH},
      {"[-a]", "b", 1, WM_SET_MISS},
      {"[\\]]", "]", 1, WM_MATCH},
      {"[\\-]", "-", 1, WM_MATCH},
      {"[a\\]b]x", "bx", 1, WM_MATCH},
      {"[abc]d", "bd", 1, WM_MATCH},
      {"[abc]d", "be", 1, WM_CHAR_MISS},
      {"x[1]", "x1", 1, WM_MATCH},
      {"*[0-9]", "file7", 1, WM_MATCH},
      {"*[0-9]", "file", 1, WM_NAME_ENDED},
      {"]", "]", 1, WM_MATCH},  // a "]" outside a set is an ordinary character
  };
  check_table(cases, std::size(cases));
}

TEST(Match, MalformedTemplatesFitNothing) {
  // A broken template has its own code, even where the name would have missed anyway, as with
  // "[ab" and "c". Behind a star the code must come through unchanged: "*[" against "ab" must not
  // end as WM_NAME_ENDED after further start positions are tried.
  const MatchCase cases[] = {
      {"[a-]x", "ax", 1, WM_BAD_PATTERN},
      {"[a-]x", "-x", 1, WM_BAD_PATTERN},
      {"[]x", "x", 1, WM_BAD_PATTERN},
      {"[]x", "]x", 1, WM_BAD_PATTERN},
      {"[!]x", "x", 1, WM_BAD_PATTERN},
      {"[ab", "a", 1, WM_BAD_PATTERN},  // fitted, but the set never closes
      {"[ab", "c", 1, WM_BAD_PATTERN},
      {"[a-", "a", 1, WM_BAD_PATTERN},
      {"[\\", "a", 1, WM_BAD_PATTERN},
      {"\\", "a", 1, WM_BAD_PATTERN},
      {"a\\", "ab", 1, WM_BAD_PATTERN},
      {"*\\", "ab", 1, WM_BAD_PATTERN},
      {"*[", "ab", 1, WM_BAD_PATTERN},
      {"*[a-]", "xa", 1, WM_BAD_PATTERN},
      // Elements are tried in order: a bad range after the fitting one is
      // skipped over like the rest of the set.
      {"[ba-]x", "ax", 1, WM_BAD_PATTERN},
      {"[ba-]x", "bx", 1, WM_MATCH},
  };
  check_table(cases, std::size(cases));
}

TEST(Match, EscapesAreLiteral) {
  // The backslashes are doubled for C++, so the first template is the two characters \* and fits a
  // name that is one star. The last rows show a real star followed by an escaped one: the name
  // must then end in "*".
  const MatchCase cases[] = {
      {"\\*", "*", 1, WM_MATCH},
      {"\\*", "a", 1, WM_CHAR_MISS},
      {"\\*", "", 1, WM_NAME_ENDED},
      {"\\?", "?", 1, WM_MATCH},
      {"\\?", "a", 1, WM_CHAR_MISS},
      {"\\[1\\]", "[1]", 1, WM_MATCH},
      {"\\\\", "\\", 1, WM_MATCH},
      {"*\\*", "abc*", 1, WM_MATCH},
      {"*\\*", "abc", 1, WM_NAME_ENDED},
  };
  check_table(cases, std::size(cases));
}

TEST(Match, HighBitCharacters) {
  // The range from \xe9 to "a" runs from -23 to 97 in signed codes. So \xf0, which is -16, lies
  // inside, while \x80 at -128 is below it and "b" at 98 is just above.
  const MatchCase cases[] = {
      // Codes 128..255 sort below 0 inside sets.
      {"[\x80-\xff]", "\xe9", 1, WM_MATCH},
      {"[\x80-\xff]", "a", 1, WM_SET_MISS},
      {"[\xff-\x80]", "\x80", 1, WM_MATCH},
      {"[\xe9-a]", "0", 1, WM_MATCH},  // -23..97 holds the digits
      {"[\xe9-a]", "\xf0", 1, WM_MATCH},
      {"[\xe9-a]", "\x80", 1, WM_SET_MISS},
      {"[\xe9-a]", "b", 1, WM_SET_MISS},
      {"[a-\xe9]", "0", 1, WM_MATCH},
      {"[!\x80-\xff]", "a", 1, WM_MATCH},
      {"[!\x80-\xff]", "\xc9", 1, WM_SET_MISS},
      // Only a-z fold: Latin-1 letters stay as they are.
      {"\xe9", "\xc9", 0, WM_CHAR_MISS},
      {"\xe9", "\xe9", 0, WM_MATCH},
      {"*\xe9.TXT", "caf\xe9.txt", 0, WM_MATCH},
      {"?\xff", "a\xff", 1, WM_MATCH},
  };
  check_table(cases, std::size(cases));
}

TEST(Match, SettingIsReadAtEachCall) {
  // The same two strings are compared three times with only the setting changed, so a result or
  // mode remembered from an earlier call would fail here.
  _case_sensitive = 1;
  EXPECT_FALSE(match("README", "readme"));
  _case_sensitive = 0;
  EXPECT_TRUE(match("README", "readme"));
  _case_sensitive = 1;
  EXPECT_FALSE(match("README", "readme"));
}

// A template is well formed when no name finds it malformed, also where the
// name that would is not at hand.
TEST(Match, IsWellFormed) {
  struct {
    const char* pattern;
    bool expected;
  } cases[] = {
      {"*", true},       {"*.txt", true},     {"[ab]*", true},  {"\\[ab", true}, {"[\\]]", true},
      {"[!a-c]?", true}, {"]", true},         {"", true},       {"[", false},      {"[ab", false},
      {"[]x", false},    {"[!]x", false},     {"a\\", false},  {"*[a-]", false},
      {"[ba-]x", false},  // fits "bx", yet "ax" finds it malformed
      {"[ab-]x", false},  // fits "ax" and "bx", yet "cx" finds it malformed
      {"\\[a-]x", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_well_formed(c.pattern), c.expected) << c.pattern;
}

TEST(Match, IsPattern) {
  // The characters "*", "?", "[" and the backslash make a text a template. The backslash counts
  // because the escape has to be taken out before the text can serve as a name; "]", "-", "!" and
  // "^" mean something only inside a set, so alone they do not count.
  struct {
    const char* text;
    bool expected;
  } cases[] = {
      {"x[1]", true}, {"a\\b", true},      {"*.c", true}, {"a?", true},
      {"readme.txt", false}, {"", false}, {"a]b", false}, {"a-b!^", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_pattern(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace mirvo
