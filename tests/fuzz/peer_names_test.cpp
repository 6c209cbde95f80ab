// The peer harness tells its own temporary copies from files the peer
// names: a file received under the very name a temporary copy of this
// process would get (".mirvo-PID-N.tmp") is no copy left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz.h"

namespace mirvo::testing {
namespace {

void word(std::string& in, uint16_t w) {
  in += static_cast<char>(w >> 8);
  in += static_cast<char>(w & 0xFF);
}

void long_(std::string& in, uint32_t l) {
  word(in, static_cast<uint16_t>(l >> 16));
  word(in, static_cast<uint16_t>(l));
}

void counted(std::string& in, const std::string& text) {
  word(in, static_cast<uint16_t>(text.size() + 1));
  in += text;
  in += '\0';
}

// The receiving run: a parameter record (no CRC, 64-byte blocks) and a
// string for the server, an empty listing for the client, then one file of
// three bytes named `name`, then the end of the sequence.
std::string receiving(const std::string& name) {
  std::string in(1, '\0');
  word(in, 0);
  long_(in, 64);
  word(in, 200);
  word(in, 'N');
  counted(in, "x");
  counted(in, "");
  word(in, 0x0F04);  // a file follows
  counted(in, name);
  long_(in, 3);
  long_(in, 0x5F000000);
  long_(in, 3);
  in += "abc";
  word(in, 0x0F05);  // no more files
  return in;
}

TEST(PeerHarness, FileNamedLikeThisProcesssTemporaryCopyIsNoFault) {
  const std::string temp = ".mirvo-" + std::to_string(getpid()) + "-";
  for (const std::string& name : {temp + "0.tmp", "sub/" + temp + "1.tmp"}) {
    SCOPED_TRACE(name);
    const std::string in = receiving(name);
    // A failed property ends the process, failing the test.
    EXPECT_EQ(fuzz::peer_input(reinterpret_cast<const uint8_t*>(in.data()), in.size()), 0);
  }
}

}  // namespace
}  // namespace mirvo::testing
