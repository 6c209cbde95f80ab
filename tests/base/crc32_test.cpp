// crc32_test.cpp — the CRC-32 of IEEE 802.3: the check values, and agreement
// with a bit-at-a-time computation at every length and alignment.
#include "base/crc32.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirvo {
namespace {

// The definition: one bit at a time, least significant first.
uint32_t crc_by_bits(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

TEST(Crc32Test, CheckValues) {
  init_CRC32();
  EXPECT_EQ(compute_CRC32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(compute_CRC32("abc", 3), 0x352441C2u);
  EXPECT_EQ(compute_CRC32("", 0), 0u);
  EXPECT_EQ(crc32tab[1], 0x77073096u);
  EXPECT_EQ(crc32tab[255], 0x2D02EF8Du);
}

TEST(Crc32Test, AgreesWithTheBitwiseDefinition) {
  init_CRC32();
  std::vector<uint8_t> data(300);
  uint32_t x = 12345;
  for (auto& b : data) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
  for (size_t offset = 0; offset < 8; ++offset)
    for (size_t n = 0; n + offset <= data.size(); n += (n < 40 ? 1 : 37))
      ASSERT_EQ(compute_CRC32(data.data() + offset, n), crc_by_bits(data.data() + offset, n)) << offset << " " << n;
}

}  // namespace
}  // namespace mirvo
