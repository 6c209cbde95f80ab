// entry.cpp — libFuzzer's entry point for one target; FUZZ_ENTRY names the
// target's entry function (see fuzz.h).
#include "fuzz.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return mirvo::fuzz::FUZZ_ENTRY(data, size);
}

// Runs once, while the fuzzer has one thread only.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mirvo::fuzz::prepare_root_change();
  return 0;
}
