// lines.cpp — the line operations for both cables.
#include "link/lines.h"

#include "link/vcable_regs.h"

namespace mirvo {

// The control value, kept between calls: each operation changes its own bits and writes the whole,
// so the others survive. The LapLink paths leave it alone.
uint8_t gcontrol = 0x04;

namespace {

bool laplink() { return cable_type == 0; }

void write_control() { link_out(control_reg(), gcontrol); }

// The nibble on status bits 3-6 (bit 3 lowest).
uint8_t status_nibble() { return (link_in(status_reg()) >> 3) & 0x0F; }

}  // namespace

void set_input() {
  if (laplink()) return;
  if (PCunidirect)
    gcontrol &= ~0x02;
  else
    gcontrol |= 0x20;
  write_control();
}

void set_output() {
  if (laplink()) return;
  if (PCunidirect)
    gcontrol |= 0x02;
  else
    gcontrol &= ~0x20;
  write_control();
}

void strobe_high() {
  if (laplink()) {
    // Strobe and nibble share this register, so moving the strobe also clears the nibble.
    link_out(data_reg(), 0x00);
    return;
  }
  gcontrol |= 0x01;
  write_control();
}

void strobe_low() {
  if (laplink()) {
    link_out(data_reg(), 0x10);
    return;
  }
  gcontrol &= ~0x01;
  write_control();
}

int peer_strobe() { return (link_in(status_reg()) & 0x80) != 0; }

void put_byte(uint8_t value) {
  link_out(data_reg(), value);
  if (laplink() || !PCunidirect) return;
  // The adapter latches the byte, so it must be on the data lines before this pulse.
  gcontrol |= 0x08;
  write_control();
  gcontrol &= ~0x08;
  write_control();
}

uint8_t get_byte() {
  if (laplink()) return status_nibble();
  if (!PCunidirect) return link_in(data_reg());
  gcontrol |= 0x08;
  write_control();
  // The low nibble is read while this control bit is set, the high one after it is cleared: 0x3C
  // arrives as 0xC, then 0x3.
  uint8_t low = status_nibble();
  gcontrol &= ~0x08;
  write_control();
  return static_cast<uint8_t>(status_nibble() << 4 | low);
}

}  // namespace mirvo
