// crc32.cpp — table-driven CRC-32, eight bytes per step (slicing-by-8) so
// that checking a block costs little next to moving it.
#include "base/crc32.h"

#include <cstring>

namespace mirvo {

uint32_t crc32tab[256];

namespace {

// slice[k][b]: the CRC of byte b followed by k zero bytes.
uint32_t slice[8][256];

}  // namespace

void init_CRC32() {
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int bit = 0; bit < 8; ++bit) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    crc32tab[b] = c;
  }
  std::memcpy(slice[0], crc32tab, sizeof crc32tab);
  for (int k = 1; k < 8; ++k)
    for (int b = 0; b < 256; ++b) slice[k][b] = (slice[k - 1][b] >> 8) ^ crc32tab[slice[k - 1][b] & 0xFF];
}

uint32_t compute_CRC32(const void* data, size_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t crc = 0xFFFFFFFFu;
  for (; length >= 8; length -= 8, p += 8) {
    // Bytes are taken one by one, so the order is that of the data on any
    // host, not of the machine word.
    uint32_t lo = crc ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    crc = slice[7][lo & 0xFF] ^ slice[6][(lo >> 8) & 0xFF] ^ slice[5][(lo >> 16) & 0xFF] ^ slice[4][lo >> 24] ^
          slice[3][p[4]] ^ slice[2][p[5]] ^ slice[1][p[6]] ^ slice[0][p[7]];
  }
  for (; length > 0; --length, ++p) crc = crc32tab[(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace mirvo
