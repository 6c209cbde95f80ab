// crc32.h — the CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320,
// initial value and final inversion 0xFFFFFFFF) that guards each block of
// file data. Check value: 0xCBF43926 for "123456789".
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirvo {

// The byte-at-a-time table: crc32tab[b] is the CRC register after shifting
// the byte b through it from zero.
extern uint32_t crc32tab[256];

// Fills crc32tab (and the wider tables compute_CRC32 uses). Call once before
// compute_CRC32.
void init_CRC32();

// The CRC-32 of `length` bytes at `data`.
uint32_t compute_CRC32(const void* data, size_t length);

}  // namespace mirvo
