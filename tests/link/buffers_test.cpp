// buffers_test.cpp — sizes and contents of the working buffers across
// resizes, and the directory-scan case mode.
#include "link/buffers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "config/global.h"

namespace mirvo {
namespace {

TEST(Buffers, AbsentUntilAllocatedThenSizedBySettings) {
  EXPECT_EQ(block_buffer, nullptr);
  EXPECT_EQ(dir_buffer, nullptr);
  EXPECT_EQ(buffer_len, 51200);
  struct {
    int32_t block_len;
    int16_t lines;
    size_t block_size, dir_size;
  } cases[] = {
      {8192, 10, 8194, 1536},
      {51200, 200, 51202, 202 * 128},
      {1, 1, 3, 384},
      {0, 0, 2, 384},      // at least one listing line
      {-5, -300, 2, 384},  // a word out of range from a peer
  };
  for (const auto& c : cases) {
    buffer_len = c.block_len;
    dirbuf_lines = c.lines;
    allocate_buffers();
    ASSERT_NE(block_buffer, nullptr);
    ASSERT_NE(dir_buffer, nullptr);
    EXPECT_EQ(block_buffer_size, c.block_size) << c.block_len;
    EXPECT_EQ(dir_buffer_size, c.dir_size) << c.lines;
    block_buffer[block_buffer_size - 1] = 0x5A;  // the whole size is usable
    dir_buffer[dir_buffer_size - 1] = '\0';
  }
}

TEST(Buffers, NewListingBufferIsAnEmptyText) {
  allocate_buffers();
  EXPECT_STREQ(dir_buffer, "");
}

TEST(Buffers, ResizeKeepsContentsAndATerminatedText) {
  dirbuf_lines = 10;
  allocate_buffers();
  std::memset(dir_buffer, 'a', dir_buffer_size - 1);
  dir_buffer[dir_buffer_size - 1] = '\0';
  std::memcpy(block_buffer, "block", 5);

  dirbuf_lines = 20;
  buffer_len = 100000;
  allocate_buffers();
  EXPECT_EQ(std::strlen(dir_buffer), 12u * 128 - 1);
  EXPECT_EQ(std::memcmp(block_buffer, "block", 5), 0);

  dirbuf_lines = 1;
  allocate_buffers();
  EXPECT_EQ(std::strlen(dir_buffer), 3u * 128 - 1);
  EXPECT_EQ(dir_buffer[0], 'a');
}

}  // namespace
}  // namespace mirvo
