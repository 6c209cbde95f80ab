// names.cpp — fitting untrusted text to screen columns.
#include "shell/names.h"

#include <cstdlib>
#include <cwchar>

namespace mirvo {

std::string screen_text(std::string_view text, int columns, int* used) {
  std::string out;
  int width = 0;
  bool multibyte = MB_CUR_MAX > 1;
  for (size_t at = 0; at < text.size();) {
    char32_t code = 0;
    size_t length = utf8_decode(text, at, &code);
    int cells = 1;
    bool shown = length > 0 && !is_control(code) && (code < 0x80 || multibyte);
    if (shown && code >= 0x80) {
      cells = wcwidth(static_cast<wchar_t>(code));
      // A combining mark joins the character before it; alone, or when the
      // terminal cannot show it, it is a "?".
      shown = cells > 0 || (cells == 0 && width > 0);
      if (cells < 0) cells = 1;
    }
    if (!shown) cells = 1;
    // Stops before a character that would pass the limit, so a two-column one is left out whole
    // when one column remains. Zero-width marks after a full line still join it.
    if (width + cells > columns) break;
    if (shown)
      out.append(text.substr(at, length));
    else
      out += '?';
    width += cells;
    at += length > 0 ? length : 1;
  }
  if (used != nullptr) *used = width;
  return out;
}

std::string screen_tail(std::string_view text, int columns, int* used) {
  // Walks back from the end over character starts while the rest still fits.
  size_t start = text.size();
  int width = 0;
  for (size_t at = text.size(); at > 0;) {
    --at;
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;  // inside a character
    int cells = 0;
    std::string_view rest = text.substr(at);
    // The limit is larger than the rest can ever take up, so nothing is cut and `cells` is its
    // full width.
    screen_text(rest, static_cast<int>(rest.size()) * 2 + 2, &cells);
    if (cells > columns) break;
    start = at;
    width = cells;
  }
  if (used != nullptr) *used = width;
  return screen_text(text.substr(start), columns);
}

}  // namespace mirvo
