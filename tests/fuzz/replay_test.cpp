// Every seed and every kept regression input of each fuzz target, run
// through the target's entry function as the fuzzer runs it: an input that
// once found a fault keeps that fault from coming back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz.h"

namespace mirvo::testing {
namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  int (*entry)(const uint8_t*, size_t);
};

std::vector<fs::path> inputs(const char* target) {
  std::vector<fs::path> files;
  for (const char* kind : {"corpus", "regress"}) {
    fs::path folder = fs::path(MIRVO_SOURCE_DIR) / "fuzz" / kind / target;
    if (!fs::is_directory(folder)) continue;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) files.push_back(e.path());
  }
  return files;
}

// Shown by the target's name in test names and messages.
std::ostream& operator<<(std::ostream& out, const Target& t) { return out << t.name; }

class Replay : public ::testing::TestWithParam<Target> {};

TEST_P(Replay, EveryKeptInputPasses) {
  const Target& t = GetParam();
  std::vector<fs::path> files = inputs(t.name);
  ASSERT_FALSE(files.empty()) << "no seeds for " << t.name;
  for (const fs::path& file : files) {
    // Named before it runs: a failed property ends the process.
    std::fprintf(stderr, "replaying %s\n", file.c_str());
    std::ifstream in(file, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(t.entry(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay,
                         ::testing::Values(Target{"config", fuzz::config_input}, Target{"match", fuzz::match_input},
                                           Target{"peer", fuzz::peer_input}, Target{"listing", fuzz::listing_input}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace mirvo::testing
