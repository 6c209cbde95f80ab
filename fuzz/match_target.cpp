// match_target.cpp — any template against any name, in both case modes.
#include <cstring>
#include <string>

#include "config/global.h"
#include "files/match.h"
#include "fuzz.h"

namespace mirvo::fuzz {

namespace {

// Whether `name` equals `literal` letter for letter under the case rule.
bool same_text(const char* literal, const char* name) {
  for (; *literal && *name; ++literal, ++name) {
    if (!same_char(*literal, *name)) return false;
  }
  return *literal == *name;
}

}  // namespace

int match_input(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  _case_sensitive = data[0] & 1;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t zero = text.find('\0');
  std::string pattern = text.substr(0, zero);
  std::string name = zero == std::string::npos ? "" : std::string(text.c_str() + zero + 1);

  int result = matche(pattern.c_str(), name.c_str());
  require(result >= WM_MATCH && result <= WM_BAD_PATTERN, "matche gave an unknown result");
  require(match(pattern.c_str(), name.c_str()) == (result == WM_MATCH), "match and matche disagree");
  if (!is_pattern(pattern.c_str()))
    require((result == WM_MATCH) == same_text(pattern.c_str(), name.c_str()), "a plain template is not a comparison");
  // A star before the whole template still fits wherever the template does,
  // but for the empty name: "**" does not fit it, by the matcher's rule.
  if (result == WM_MATCH && !name.empty()) require(match(("*" + pattern).c_str(), name.c_str()), "a leading star lost a match");
  require(match("*", name.c_str()), "the star does not fit every name");
  return 0;
}

}  // namespace mirvo::fuzz
