// buffers.h — the process-wide working buffers whose sizes follow the
// transfer settings (the block buffer and the listing buffer) and the block
// length. The buffers are absent until the first `allocate_buffers` and are then
// resized in place at every parameter record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirvo {

constexpr int32_t DEFAULT_BLOCK_LEN = 51200;
// One line of a listing in dir_buffer, line feed included.
constexpr int LISTING_LINE = 128;

extern int32_t buffer_len;         // file data bytes per block; 51200 from start
extern uint8_t* block_buffer;      // buffer_len + 2 bytes; null before allocation
extern size_t block_buffer_size;   // bytes held by block_buffer
extern char* dir_buffer;           // (listing_lines() + 2) * 128 bytes; null before allocation
extern size_t dir_buffer_size;     // bytes held by dir_buffer

// The buffer file streams use while files go over, and its actual size: no
// user lends a stream more of it than file_buffer_size bytes. Allocated once
// at link setup.
extern char* file_buffer;
extern size_t file_buffer_size;

// The number of listing lines dir_buffer is sized for: DirectoryLines, but
// at least 1, so that a zero or negative value from a file or a peer can
// never make the buffer smaller than one line, the totals and the zero.
int listing_lines();

// Resizes block_buffer to buffer_len + 2 bytes and dir_buffer to
// (listing_lines() + 2) * 128 bytes, in that order, keeping their contents
// as far as they fit. dir_buffer always holds a zero-terminated text: empty
// when new, cut at its last byte when it shrank. Ends the program through
// errexit when memory cannot be had.
void allocate_buffers();

}  // namespace mirvo
