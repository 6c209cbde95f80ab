// buffers.h — the working buffers of the transfer protocol and the block
// length they are sized by. The file buffer is allocated once at start; the
// block and listing buffers once the transfer parameters are known.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirvo {

// Bytes of file data per block; 51200 from program start.
extern int32_t buffer_len;

// One block of file data (block length + 2 bytes); null until allocated.
extern uint8_t* block_buffer;

// One listing ((DirectoryLines + 2) x 128 bytes); null until allocated.
extern char* dir_buffer;

// The buffer file streams use while files go over, and its actual size: no
// user lends a stream more of it than file_buffer_size bytes.
extern char* file_buffer;
extern size_t file_buffer_size;

}  // namespace mirvo
