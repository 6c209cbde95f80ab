// The progress box's texts: bytes with their percent, the rate and the time
// left, as the box shows them.
#include "shell/progress_box.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace mirvo {
namespace {

TEST(ProgressTexts, BytesAndPercent) {
  const struct {
    uint64_t done, total;
    bool exact;
    const char* text;
  } cases[] = {
      {5242880, 16777216, true, "5242880 of 16777216 bytes  31%"},
      {0, 4294967295u, true, "0 of 4294967295 bytes  0%"},
      {4294967294u, 4294967295u, true, "4294967294 of 4294967295 bytes  99%"},  // truncated, not rounded up
      {4294967295u, 4294967295u, true, "4294967295 of 4294967295 bytes  100%"},
      {7, 0, true, "7 of 0 bytes  100%"},                         // nothing to do is all done
      {300, 200, true, "300 of 200 bytes  100%"},                   // a file that grew meanwhile
      {1000, 5000, false, "1000 of 5000 bytes"},                    // the total still growing
  };
  for (const auto& c : cases) EXPECT_EQ(amount_text(c.done, c.total, c.exact), c.text) << c.done;
}

TEST(ProgressTexts, RateAndTime) {
  EXPECT_EQ(rate_text(0), "0 B/s");
  EXPECT_EQ(rate_text(1023), "1023 B/s");
  EXPECT_EQ(rate_text(1024 * 812.5), "812.5 kB/s");
  EXPECT_EQ(rate_text(1.5 * 1024 * 1024), "1.5 MB/s");
  EXPECT_EQ(time_text(7), "0:07");
  EXPECT_EQ(time_text(59.6), "1:00");
  EXPECT_EQ(time_text(3723), "1:02:03");
  EXPECT_EQ(time_text(-1), "--:--");
  EXPECT_EQ(time_text(1e12), "--:--");
  EXPECT_EQ(time_text(0.0 / 0.0), "--:--");
}

}  // namespace
}  // namespace mirvo
