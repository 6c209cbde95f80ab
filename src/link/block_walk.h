// block_walk.h — walking a block byte by byte while it crosses the wire,
// which carries a little more than the block: the pad byte after an even
// block, or the terminating nibble of the LapLink cable.
#pragma once

#include <cstdint>

namespace mirvo {

// The bytes of a block being sent; past its end come zeros (pad byte,
// terminating nibble). `put` counts the bytes taken.
struct BlockSource {
  const uint8_t* block;
  int32_t n;
  int32_t put = 0;
  uint8_t next() {
    uint8_t value = put < n ? block[put] : 0;
    ++put;
    return value;
  }
};

// The bytes of a block being received; those past its end are dropped.
// `got` counts the bytes stored or dropped.
struct BlockSink {
  uint8_t* block;
  int32_t n;
  int32_t got = 0;
  void store(uint8_t value) {
    if (got < n) block[got] = value;
    ++got;
  }
};

// Bytes on the MIRVO cable for a block of n: n rounded up to odd.
inline int32_t wire_count(int32_t n) { return n | 1; }

}  // namespace mirvo
