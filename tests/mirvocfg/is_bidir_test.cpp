// is_bidir_test.cpp — the read-back test against ports that give back some
// of the written values and not others.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "link/port.h"
#include "mirvocfg/dialogue.h"

namespace mirvo {
namespace {

// A data register that holds only the values in `holds`; every other value
// reads back as 0xFF (the lines were let go).
class ReadBackPort : public PortBackend {
 public:
  explicit ReadBackPort(std::set<uint8_t> holds) : holds_(std::move(holds)) {}
  uint8_t in(uint16_t) override { return holds_.count(last_) ? last_ : 0xFF; }
  void out(uint16_t address, uint8_t value) override {
    if (address != 0x378) return;
    written.push_back(value);
    last_ = value;
  }
  void lpt_table(uint16_t table[3]) override {
    table[0] = 0x378;
    table[1] = table[2] = 0;
  }
  std::vector<uint8_t> written;

 private:
  std::set<uint8_t> holds_;
  uint8_t last_ = 0;
};

TEST(IsBidir, FirstValueNotReadBackPasses) {
  ReadBackPort port({});
  port_backend = &port;
  EXPECT_TRUE(is_bidir(0x378));
  EXPECT_EQ(port.written, (std::vector<uint8_t>{0x7F}));
}

TEST(IsBidir, ReadingBack0x7FButNot0x3FPasses) {
  ReadBackPort port({0x7F});
  port_backend = &port;
  EXPECT_TRUE(is_bidir(0x378));
  EXPECT_EQ(port.written, (std::vector<uint8_t>{0x7F, 0x3F}));
}

TEST(IsBidir, OnlyAPortReturningAllSevenFails) {
  ReadBackPort almost({0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03});
  port_backend = &almost;
  EXPECT_TRUE(is_bidir(0x378));

  ReadBackPort all({0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01});
  port_backend = &all;
  EXPECT_FALSE(is_bidir(0x378));
  EXPECT_EQ(all.written, (std::vector<uint8_t>{0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01}));
}

}  // namespace
}  // namespace mirvo
