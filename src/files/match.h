// match.h — wildcard templates for file names: "*", "?", "[set]", "[!set]",
// "[^set]" and backslash escapes. Works in place on the two texts and
// allocates nothing; the recursion is bounded by the number of stars.
#pragma once

#include <string>

namespace mirvo {

// Results of one match attempt; callers usually only want `match`.
enum {
  WM_MATCH = 1,        // the whole name fits the whole template
  WM_NAME_LEFT = 2,    // the template ended while the name went on
  WM_NAME_ENDED = 3,   // the name ended while the template went on
  WM_SET_MISS = 4,     // a set did not accept the character
  WM_CHAR_MISS = 5,    // a literal character differed
  WM_BAD_PATTERN = 6,  // the template is malformed
};

// True when `a` and `b` are the same letter under the case rule: equal, or,
// while `_case_sensitive` is clear, equal after folding a-z to A-Z. Reads the
// setting at every call.
bool same_char(char a, char b);

// True when the names `a` and `b` are the same under the case rule
// (same_char, letter by letter, and of one length).
bool same_name(const std::string& a, const std::string& b);

// `name` as the case rule compares it, for keys of a map: as it stands
// while `_case_sensitive` is set, else with A-Z folded to a-z. Two names
// have one key exactly when same_name finds them the same.
std::string case_key(std::string name);

// True exactly when `matche(pattern, name)` gives WM_MATCH. A malformed
// template fits nothing.
bool match(const char* pattern, const char* name);

// Matches `name` against `pattern` from their starts; returns a WM_ code.
int matche(const char* pattern, const char* name);

// The search after a star: `pattern` points at the "*". Returns a WM_ code;
// stops at the first WM_MATCH, WM_NAME_ENDED or WM_BAD_PATTERN.
int matche_after_star(const char* pattern, const char* name);

// True when no name makes `matche` find `pattern` malformed (WM_BAD_PATTERN):
// every backslash escapes a character, every set is closed, not empty and
// holds no broken range.
bool is_well_formed(const char* pattern);

// True when `text` holds "*", "?", "[" or a backslash.
bool is_pattern(const char* text);

}  // namespace mirvo
