// vcable_layout.h — the layout of the virtual cable's file (see vcable.h):
// the header, the two ends' blocks and the offsets inside a block, fixed
// because other programs map the same file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirvo {

constexpr size_t CABLE_SIZE = 4096;
constexpr char CABLE_MAGIC[8] = {'M', 'I', 'R', 'V', 'O', 'C', 'A', 'B'};
constexpr uint32_t CABLE_VERSION = 1;

// Header offsets.
constexpr size_t CABLE_OFF_MAGIC = 0;
constexpr size_t CABLE_OFF_VERSION = 8;   // 4 bytes, little-endian
constexpr size_t CABLE_OFF_WIRING = 12;   // 0 LapLink, 1 MIRVO cable

// The ends' blocks.
constexpr size_t CABLE_END_A = 64;
constexpr size_t CABLE_END_B = 128;
constexpr size_t CABLE_END_SIZE = 64;

// Offsets inside an end's block.
constexpr size_t END_DATA = 0;
constexpr size_t END_CONTROL = 1;
constexpr size_t END_ECR = 2;
constexpr size_t END_LATCH = 3;
constexpr size_t END_KIND = 4;     // 0 SPP, 1 PS/2, 2 ECP
constexpr size_t END_TWINBOX = 5;  // 1: adapter plugged in
constexpr size_t END_BASE = 6;     // 2 bytes, little-endian
constexpr size_t END_HOLDER = 8;   // 4 bytes, little-endian; 0 when none
constexpr size_t END_RING = 12;    // 4 bytes: the doorbell, bumped after a write
constexpr size_t END_NAPPING = 16; // 4 bytes: nonzero while the holder sleeps

constexpr uint8_t WIRING_LAPLINK = 0;
constexpr uint8_t WIRING_MIRVO = 1;
constexpr uint8_t KIND_SPP = 0;
constexpr uint8_t KIND_PS2 = 1;
constexpr uint8_t KIND_ECP = 2;

}  // namespace mirvo
