// entry.cpp — libFuzzer's entry point for one target; FUZZ_ENTRY names the
// target's entry function (see fuzz.h).
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return mirvo::fuzz::FUZZ_ENTRY(data, size);
}
