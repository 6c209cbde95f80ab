// match.cpp — the wildcard matcher: a walk over template and name together,
// with a search after each star that only tries positions whose character
// can start the rest of the template.
#include "files/match.h"

#include <cstring>

#include "config/global.h"

namespace mirvo {

namespace {

// Only a-z have an upper-case form different from themselves; bytes above
// 127 never fold, whatever the locale says.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Reads the set whose "[" `p` points at and tests `c` against it. On a fit
// returns WM_MATCH with `p` left at the closing "]"; otherwise WM_SET_MISS or
// WM_BAD_PATTERN. Membership compares signed 8-bit codes and ignores the
// case rule: a set names exact characters.
int match_set(const char*& p, char c) {
  ++p;
  bool negated = false;
  if (*p == '!' || *p == '^') {
    negated = true;
    ++p;
  }
  if (*p == ']') return WM_BAD_PATTERN;
  const signed char code = static_cast<signed char>(c);
  bool accepted = false;
  while (*p != ']') {
    if (*p == '\0') return WM_BAD_PATTERN;
    if (*p == '\\' && *++p == '\0') return WM_BAD_PATTERN;
    signed char low = static_cast<signed char>(*p++);
    signed char high = low;
    if (*p == '-') {
      ++p;
      if (*p == '\0' || *p == ']') return WM_BAD_PATTERN;
      if (*p == '\\' && *++p == '\0') return WM_BAD_PATTERN;
      high = static_cast<signed char>(*p++);
      if (low > high) {
        signed char t = low;
        low = high;
        high = t;
      }
    }
    if (low <= code && code <= high) {
      accepted = true;
      break;
    }
  }
  if (accepted == negated) return WM_SET_MISS;
  // A plain set that fitted: skip what is left of it, escapes included.
  while (*p != ']') {
    if (*p == '\0') return WM_BAD_PATTERN;
    if (*p == '\\' && *++p == '\0') return WM_BAD_PATTERN;
    ++p;
  }
  return WM_MATCH;
}

}  // namespace

bool same_char(char a, char b) { return _case_sensitive ? a == b : upper(a) == upper(b); }

std::string case_key(std::string name) {
  if (_case_sensitive) return name;
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!same_char(a[i], b[i])) return false;
  return true;
}

bool match(const char* pattern, const char* name) { return matche(pattern, name) == WM_MATCH; }

int matche(const char* p, const char* n) {
  for (; *p != '\0'; ++p, ++n) {
    if (*n == '\0') return (p[0] == '*' && p[1] == '\0') ? WM_MATCH : WM_NAME_ENDED;
    switch (*p) {
      case '?':
        break;
      case '*':
        return matche_after_star(p, n);
      case '[': {
        int result = match_set(p, *n);
        if (result != WM_MATCH) return result;
        break;
      }
      case '\\':
        if (*++p == '\0') return WM_BAD_PATTERN;
        [[fallthrough]];
      default:
        if (!same_char(*p, *n)) return WM_CHAR_MISS;
    }
  }
  return *n == '\0' ? WM_MATCH : WM_NAME_LEFT;
}

int matche_after_star(const char* p, const char* n) {
  while (*p == '*' || *p == '?') {
    if (*p == '?') {
      if (*n == '\0') return WM_NAME_ENDED;
      ++n;
    }
    ++p;
  }
  if (*p == '\0') return WM_MATCH;
  char lead = *p;
  if (lead == '\\') {
    lead = p[1];
    if (lead == '\0') return WM_BAD_PATTERN;
  }
  // Once the name ran out for one start, every later start runs out too.
  for (; *n != '\0'; ++n) {
    if (lead == '[' || same_char(lead, *n)) {
      int result = matche(p, n);
      if (result == WM_MATCH || result == WM_NAME_ENDED || result == WM_BAD_PATTERN) return result;
    }
  }
  return WM_NAME_ENDED;
}

bool is_well_formed(const char* p) {
  for (; *p != '\0'; ++p) {
    if (*p == '\\') {
      if (*++p == '\0') return false;
      continue;
    }
    if (*p != '[') continue;
    // A set fails only for the characters that reach its fault, so every
    // character a name can hold is tried; each try reads it to its "]".
    const char* close = p;
    for (int c = 1; c < 256; ++c) {
      close = p;
      if (match_set(close, static_cast<char>(c)) == WM_BAD_PATTERN) return false;
    }
    p = close;
  }
  return true;
}

bool is_pattern(const char* text) { return std::strpbrk(text, "*?[\\") != nullptr; }

}  // namespace mirvo
