// vcable.h — the virtual cable: two programs on one machine act as two
// computers joined by a parallel cable by mapping one small shared file.
//
// The file is 4096 bytes: a header ("MIRVOCAB", version 1, wiring) and one
// 64-byte block per end (a at 64, b at 128) holding that end's registers and
// its bench (port kind, TWINBOX adapter, base address). Other programs speak
// this format too, so its layout and rules are fixed: a register write is one
// byte stored into the own block; a register read is computed from both
// blocks, never cached. Each block also holds a doorbell (a ring counter and
// a sleep flag) on which a waiting end may sleep and be woken by the other
// end's next write; programs that ignore it still work with those that use it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/backend.h"
#include "link/vcable_layout.h"

namespace mirvo {

// What a new cable file is made of: the wiring and the one bench that both
// ends get.
struct CableBench {
  uint8_t wiring;
  uint8_t kind;
  uint8_t twinbox;
  uint16_t base;
};

// The bench this program's settings describe: wiring from `cable_type`
// (0 LapLink, else MIRVO), kind from `port_type` (0, 1, 2; anything else 1),
// twinbox from `PCunidirect`, base from `print_port`.
CableBench bench_from_settings();

// Fills `image` (CABLE_SIZE bytes) with a fresh cable: header, both ends
// with `bench` and their initial registers (data 0, control 0x04, ecr 0x15 on
// ECP else 0xFF, latch 0), holders 0, everything else 0.
void format_cable(uint8_t* image, const CableBench& bench);

// Offset of end 'a' or 'b' in the file; 0 for any other letter.
size_t cable_end_offset(char end);

// One register read by end `end` of the cable mapped at `cable`, computed
// from both ends' blocks with acquire loads. Addresses are absolute; the
// end's own `base` tells which register they name; unknown ones read 0xFF.
uint8_t cable_in(const uint8_t* cable, char end, uint16_t address);

// One register write by end `end`: a release store of a single byte into
// its own block (two for a control write that loads the TWINBOX latch). It
// does not ring the doorbell, as a program that knows nothing of it would.
void cable_out(uint8_t* cable, char end, uint16_t address, uint8_t value);

// Opens the cable file at `path` (creating it from bench_from_settings() when
// it does not exist) and holds end `end` ('a' or 'b') until the backend is
// deleted. Returns null after printing one line saying why: the file is not a
// cable (wrong size, magic or version; it is left untouched), it cannot be
// opened or created, or the end is held by another process.
PortBackend* open_vcable(const char* path, char end);

// The base address of end `end` of the cable file at `path`, read without
// holding it; -1 when there is no such cable file.
int cable_file_base(const char* path, char end);

}  // namespace mirvo
