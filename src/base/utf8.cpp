// utf8.cpp — UTF-8 decoding and the control characters.
#include "base/utf8.h"

namespace mirvo {

// Turns bytes into a code point: the lead byte fixes the length and gives the top bits, and each
// continuation byte adds six more; is_control then classes such a code point.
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
  // The bit pattern alone lets overlong forms through: E0 80 80 decodes to 0, below the 0x800 that
  // three bytes must reach, so it is refused.
  static const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < shortest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return length;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace mirvo
