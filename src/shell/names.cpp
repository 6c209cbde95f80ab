// names.cpp — fitting untrusted text to screen columns.
#include "shell/names.h"

#include <cstdlib>
#include <cwchar>

namespace mirvo {

// The lead byte fixes the length and supplies the top bits, then each continuation byte adds six
// more: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9. `at` must be below text.size(),
// since the lead byte is read unchecked, and `*code` is written only on success.
size_t utf8_decode(std::string_view text, size_t at, char32_t* code) {
  unsigned char lead = text[at];
  size_t length;
  char32_t value;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = text[at + i];
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  static const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  // `shortest` is indexed by length, so E0 80 80, three bytes for the value 0, fails against
  // 0x800. The lead-byte ranges alone would still admit surrogates and values above 0x10FFFF.
  if (value < shortest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return length;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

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
