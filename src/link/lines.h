// lines.h — the line operations of the link over the port's registers: data
// direction, own strobe, the peer's strobe, and one byte out or in, for the
// MIRVO cable (with or without the TWINBOX adapter) and the LapLink cable.
#pragma once

#include <cstdint>

#include "config/global.h"
#include "link/backend.h"

namespace mirvo {

// Shadow of the control register, 0x04 at start. Every control write outside
// the fast loops updates it and writes the whole byte.
extern uint8_t gcontrol;

// Register addresses of the configured port.
inline uint16_t data_reg() { return static_cast<uint16_t>(print_port + REG_DATA); }
inline uint16_t status_reg() { return static_cast<uint16_t>(print_port + REG_STATUS); }
inline uint16_t control_reg() { return static_cast<uint16_t>(print_port + REG_CONTROL); }
inline uint16_t ecr_reg() { return static_cast<uint16_t>(print_port + REG_ECR); }

// Own data lines to input: the adapter stops driving (bit 1 cleared) or the
// port turns its data lines around (bit 5 set). Nothing on the LapLink cable.
void set_input();

// Own data lines to output: the reverse of set_input.
void set_output();

// Raises the own strobe: control bit 0 set; LapLink: data 0x00.
void strobe_high();

// Releases the own strobe: control bit 0 cleared; LapLink: data 0x10.
void strobe_low();

// 1 when the peer's strobe is raised (status bit 7), else 0.
int peer_strobe();

// Puts `value` on the data lines; with the adapter, pulses its latch (control
// bit 3). LapLink: writes `value` (a nibble and the strobe bit) to data.
void put_byte(uint8_t value);

// Reads the byte on the lines: the data register, or with the adapter two
// nibbles through the status lines, low nibble first. LapLink: the nibble on
// the status lines (0..15).
uint8_t get_byte();

}  // namespace mirvo
