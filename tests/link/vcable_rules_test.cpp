// Register rules of the virtual cable, worked on an in-memory cable image:
// what each end reads and what each write stores, on both wirings.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "link/vcable.h"

namespace mirvo {
namespace {

// Checks what port reads and writes do to the byte image of a virtual cable, without processes or
// cable files. make_cable formats an image and fills in both ends' registers; the two tables then
// exercise cable_in and cable_out one access at a time, with each row run from both ends. The
// remaining tests cover base addresses that differ per end, a byte carried through two TWINBOX
// adapters, and the layout format_cable writes. Every test builds its own image, so no state
// passes between them.
constexpr uint16_t BASE = 0x378;

// The register bytes of one end in the order the tables spell them. The base address is left out:
// it stays as format_cable set it.
struct EndRegs {
  uint8_t data, control, ecr, latch, kind, twinbox;
};

using Image = std::array<uint8_t, CABLE_SIZE>;

Image make_cable(uint8_t wiring, const EndRegs& a, const EndRegs& b) {
  Image img{};
  // Formatting has to come first, since it sets the wiring and both base addresses; the loop below
  // then replaces six bytes of each end.
  format_cable(img.data(), CableBench{wiring, KIND_PS2, 0, BASE});
  for (auto [off, s] : {std::pair{CABLE_END_A, a}, std::pair{CABLE_END_B, b}}) {
    uint8_t* e = img.data() + off;
    e[END_DATA] = s.data;
    e[END_CONTROL] = s.control;
    e[END_ECR] = s.ecr;
    e[END_LATCH] = s.latch;
    e[END_KIND] = s.kind;
    e[END_TWINBOX] = s.twinbox;
  }
  return img;
}

// Shorthands: a PS/2 port driving (output) or not (input), an SPP port, an
// ECP port with a given ECR, a TWINBOX adapter on an SPP port.
EndRegs ps2_out(uint8_t data, uint8_t control = 0x04) { return {data, control, 0xFF, 0, KIND_PS2, 0}; }
// Control bit 5 (0x20) turns the port round to input, so 0x24 listens where the 0x04 of ps2_out
// drives.
EndRegs ps2_in(uint8_t data = 0x00, uint8_t control = 0x24) {
  return {data, control, 0xFF, 0, KIND_PS2, 0};
}
EndRegs spp(uint8_t data, uint8_t control) { return {data, control, 0xFF, 0, KIND_SPP, 0}; }
// The top three bits of the ECR select the mode: 0x15 is SPP, 0x35 PS/2, 0x60 ECP, 0x80 and 0x95
// EPP. The table expects the direction bit to count only in PS/2 and EPP modes.
EndRegs ecp(uint8_t data, uint8_t control, uint8_t ecr) { return {data, control, ecr, 0, KIND_ECP, 0}; }
// Control bit 1 makes the adapter drive its latch onto the cable, and bit 3 picks the low nibble
// for the status register, or the high one when clear.
EndRegs twinbox(uint8_t data, uint8_t control, uint8_t latch) {
  return {data, control, 0xFF, latch, KIND_SPP, 1};
}

// One read: `reg` is an offset from the base, and `expect` is what the reading end must get.
struct ReadCase {
  const char* what;
  uint8_t wiring;
  EndRegs e, p;  // the reading end (a) and the other end (b)
  uint16_t reg;
  uint8_t expect;
};

// Nibbles arrive in status bits 3 to 6, with the strobe on bit 7 and the low three bits set. For
// the wired AND row, 0xF3 & 0x3F = 0x33; its low nibble 3 becomes 0x18, and with the low bits
// 0x1F. On the LapLink cable the strobe is the peer's data bit 4 inverted: 0x0A gives 0x80 + 0x50
// + 0x07 = 0xD7, and 0x1A gives 0x57.
const ReadCase read_cases[] = {
    // MIRVO cable, data register.
    {"driving port reads its own data", 1, ps2_out(0x5A), ps2_out(0x00), 0, 0x5A},
    {"input port reads the other's data", 1, ps2_in(), ps2_out(0x3C), 0, 0x3C},
    {"nobody drives: lines float high", 1, ps2_in(), ps2_in(0x12), 0, 0xFF},
    {"SPP ignores the direction bit", 1, spp(0x11, 0x24), ps2_out(0x22), 0, 0x11},
    {"ECP in SPP mode ignores it too", 1, ecp(0x11, 0x24, 0x15), ps2_out(0x77), 0, 0x11},
    {"ECP in ECP mode ignores it too", 1, ecp(0x12, 0x24, 0x60), ps2_out(0x77), 0, 0x12},
    {"ECP in PS/2 mode can listen", 1, ecp(0x11, 0x24, 0x35), ps2_out(0x66), 0, 0x66},
    {"ECP in EPP mode can listen", 1, ecp(0x11, 0x24, 0x80), ps2_out(0x77), 0, 0x77},
    {"an SPP peer always drives", 1, ps2_in(), spp(0xF0, 0x24), 0, 0xF0},
    {"an ECP peer in EPP mode may listen", 1, ps2_in(), ecp(0x44, 0x24, 0x95), 0, 0xFF},
    {"TWINBOX end reads its own data", 1, twinbox(0x99, 0x24, 0x00), ps2_out(0x01), 0, 0x99},
    {"TWINBOX peer sending drives its latch", 1, ps2_in(), twinbox(0x00, 0x06, 0xA5), 0, 0xA5},
    {"TWINBOX peer receiving drives nothing", 1, ps2_in(), twinbox(0x33, 0x04, 0xA5), 0, 0xFF},
    // MIRVO cable, status register: the other's strobe on bit 7.
    {"peer strobe raised", 1, ps2_out(0), ps2_out(0, 0x05), 1, 0xFF},
    {"peer strobe low", 1, ps2_out(0), ps2_out(0, 0x04), 1, 0x7F},
    {"own strobe does not show", 1, ps2_out(0, 0x05), ps2_out(0, 0x04), 1, 0x7F},
    {"TWINBOX high nibble", 1, twinbox(0, 0x04, 0), ps2_out(0xA5), 1, 0x57},
    {"TWINBOX low nibble, peer strobe", 1, twinbox(0, 0x0C, 0), ps2_out(0xA5, 0x05), 1, 0xAF},
    {"TWINBOX nobody drives", 1, twinbox(0, 0x04, 0), ps2_in(), 1, 0x7F},
    {"TWINBOX lines are a wired AND", 1, twinbox(0, 0x0E, 0xF3), ps2_out(0x3F), 1, 0x1F},
    // Control, ECR and the rest, MIRVO cable.
    {"control reads back", 1, ps2_out(0, 0x2B), ps2_out(0), 2, 0x2B},
    {"ECR of an ECP port", 1, ecp(0, 0x04, 0x35), ps2_out(0), REG_ECR, 0x35},
    {"no ECR on a PS/2 port", 1, {0, 0x04, 0x35, 0, KIND_PS2, 0}, ps2_out(0), REG_ECR, 0xFF},
    {"register 3 is not there", 1, ps2_out(0x12), ps2_out(0x34), 3, 0xFF},
    {"base + 0x400 is not there", 1, ps2_out(0x12), ps2_out(0x34), 0x400, 0xFF},
    // LapLink cable.
    {"LL: driving port reads its data", 0, ps2_out(0x1F), ps2_out(0x12), 0, 0x1F},
    {"LL: input port reads nothing", 0, ps2_in(), ps2_out(0x12), 0, 0xFF},
    {"LL: SPP always drives", 0, spp(0x07, 0x24), ps2_out(0x12), 0, 0x07},
    {"LL: peer strobe high (bit 4 clear)", 0, ps2_out(0), ps2_out(0x00), 1, 0x87},
    {"LL: peer strobe low (bit 4 set)", 0, ps2_out(0), ps2_out(0x10), 1, 0x07},
    {"LL: nibble with strobe", 0, ps2_out(0), ps2_out(0x0A), 1, 0xD7},
    {"LL: nibble without strobe", 0, ps2_out(0), ps2_out(0x1A), 1, 0x57},
    {"LL: peer not driving", 0, ps2_out(0), ps2_in(0x00), 1, 0x7F},
    {"LL: TWINBOX peer drives its latch", 0, ps2_out(0), twinbox(0x1F, 0x06, 0x05), 1, 0xAF},
    {"LL: control strobe does not cross", 0, ps2_out(0), ps2_out(0x10, 0x05), 1, 0x07},
    {"LL: control reads back", 0, ps2_out(0, 0x2B), ps2_out(0), 2, 0x2B},
    {"LL: ECR of an ECP port", 0, ecp(0, 0x04, 0x15), ps2_out(0), REG_ECR, 0x15},
};

TEST(CableRules, ReadTable) {
  for (const ReadCase& c : read_cases) {
    Image img = make_cable(c.wiring, c.e, c.p);
    EXPECT_EQ(cable_in(img.data(), 'a', BASE + c.reg), c.expect) << c.what;
    // The same bench seen from the other end gives the same answer.
    Image swapped = make_cable(c.wiring, c.p, c.e);
    EXPECT_EQ(cable_in(swapped.data(), 'b', BASE + c.reg), c.expect) << c.what << " (end b)";
  }
}

TEST(CableRules, AddressesFollowTheEndsOwnBase) {
  Image img = make_cable(1, ps2_out(0x21), ps2_out(0x43, 0x05));
  // The base is stored low byte first. Only end a moves, so 0x378 must stop answering there while
  // end b still answers at it.
  img[CABLE_END_A + END_BASE] = 0x78;  // end a at 0x278
  img[CABLE_END_A + END_BASE + 1] = 0x02;
  EXPECT_EQ(cable_in(img.data(), 'a', 0x278), 0x21);
  EXPECT_EQ(cable_in(img.data(), 'a', 0x279), 0xFF);
  EXPECT_EQ(cable_in(img.data(), 'a', 0x378), 0xFF);
  EXPECT_EQ(cable_in(img.data(), 'b', 0x378), 0x43);
}

// One write: `start` and `expect` are the writing end before and after it. For an ignored write
// the two are equal.
struct WriteCase {
  const char* what;
  EndRegs start;
  uint16_t reg;
  uint8_t value;
  EndRegs expect;
};

const WriteCase write_cases[] = {
    {"data", ps2_out(0x00), 0, 0xA7, ps2_out(0xA7)},
    {"control", ps2_out(0x12), 2, 0x2D, ps2_out(0x12, 0x2D)},
    {"control bit 3 without adapter", spp(0x12, 0x04), 2, 0x0C, spp(0x12, 0x0C)},
    {"TWINBOX latches data on bit 3", twinbox(0x5E, 0x04, 0x00), 2, 0x0E, twinbox(0x5E, 0x0E, 0x5E)},
    {"TWINBOX keeps the latch otherwise", twinbox(0x5E, 0x0C, 0x11), 2, 0x06,
     twinbox(0x5E, 0x06, 0x11)},
    {"ECR on an ECP port", ecp(0, 0x04, 0x15), REG_ECR, 0x80, ecp(0, 0x04, 0x80)},
    {"ECR ignored on a PS/2 port", ps2_out(0), REG_ECR, 0x80, ps2_out(0)},
    {"status is read-only", ps2_out(0x01), 1, 0x55, ps2_out(0x01)},
    {"register 3 is not there", ps2_out(0x01), 3, 0x55, ps2_out(0x01)},
};

TEST(CableRules, WriteTable) {
  for (const WriteCase& c : write_cases) {
    for (char end : {'a', 'b'}) {
      // Nonzero data and a raised strobe, so that a write spilling into the other end would change
      // the image.
      const EndRegs other = ps2_out(0x66, 0x05);
      Image img = end == 'a' ? make_cable(1, c.start, other) : make_cable(1, other, c.start);
      const Image want = end == 'a' ? make_cable(1, c.expect, other) : make_cable(1, other, c.expect);
      cable_out(img.data(), end, BASE + c.reg, c.value);
      // Comparing whole images also proves that the header, the other end and the unused bytes
      // stay untouched.
      EXPECT_EQ(img, want) << c.what << " (end " << end << ")";
    }
  }
}

// A full byte through the TWINBOX adapters: the sender latches the byte and
// drives it; the receiver picks it up as two nibbles of its status register.
TEST(CableRules, TwinboxByteCrossesAsTwoNibbles) {
  Image img = make_cable(1, twinbox(0, 0x04, 0), twinbox(0, 0x04, 0));
  uint8_t* cable = img.data();
  // 0x06 has bit 1 set, so a drives, and bit 3 clear, so the latch holds its value while the data
  // register changes.
  cable_out(cable, 'a', BASE + 2, 0x06);  // a sends: adapter drives
  cable_out(cable, 'a', BASE, 0xC3);
  // Setting bit 3 copies the data register into the latch, so 0xC3 must already have been written.
  cable_out(cable, 'a', BASE + 2, 0x0E);  // latch
  cable_out(cable, 'a', BASE + 2, 0x06);
  cable_out(cable, 'a', BASE, 0x00);  // the latch, not the data register, is on the cable

  // Bit 1 stays clear in both of b's control values. If b drove its own zero latch, the wired AND
  // would pull every data line low.
  cable_out(cable, 'b', BASE + 2, 0x0C);  // low nibble
  // For 0xC3 the status reads 0x1F, and shifting right by 3 gives 3. The mask drops the strobe
  // bit, which lands on bit 4.
  const uint8_t low = (cable_in(cable, 'b', BASE + 1) >> 3) & 0x0F;
  cable_out(cable, 'b', BASE + 2, 0x04);  // high nibble
  // The status is now 0x67; shifted left by 1 it is 0xCE, and the mask leaves 0xC0, already in
  // place for the OR.
  const uint8_t high = (cable_in(cable, 'b', BASE + 1) << 1) & 0xF0;
  EXPECT_EQ(low | high, 0xC3);
}

TEST(CableRules, FreshCableLayout) {
  Image img{};
  format_cable(img.data(), CableBench{0, KIND_ECP, 1, 0x3BC});
  const uint8_t header[13] = {'M', 'I', 'R', 'V', 'O', 'C', 'A', 'B', 1, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(header, header + 13, img.begin()));
  for (size_t off : {CABLE_END_A, CABLE_END_B}) {
    // Data, control, ECR, latch, kind and twinbox, then the base 0x3BC low byte first, then four
    // zero bytes.
    const uint8_t end[12] = {0x00, 0x04, 0x15, 0x00, 2, 1, 0xBC, 0x03, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(end, end + 12, img.begin() + off)) << off;
  }
  // Formats the same image again, so values from the first cable, such as the ECR of 0x15, must be
  // overwritten.
  format_cable(img.data(), CableBench{1, KIND_SPP, 0, 0x378});
  EXPECT_EQ(img[CABLE_OFF_WIRING], 1);
  EXPECT_EQ(img[CABLE_END_B + END_ECR], 0xFF);
  size_t nonzero_elsewhere = 0;
  for (size_t i = 13; i < CABLE_SIZE; ++i) {
    // Eight bytes per end are in use, the six registers and the two of the base; beyond them and
    // the 13 header bytes the image must be zero.
    const bool in_end = (i >= CABLE_END_A && i < CABLE_END_A + 8) || (i >= CABLE_END_B && i < CABLE_END_B + 8);
    if (!in_end && img[i] != 0) ++nonzero_elsewhere;
  }
  EXPECT_EQ(nonzero_elsewhere, 0u);
}

}  // namespace
}  // namespace mirvo
