// buffers.cpp — the protocol's working buffers.
#include "protocol/buffers.h"

namespace mirvo {

int32_t buffer_len = 51200;
uint8_t* block_buffer = nullptr;
char* dir_buffer = nullptr;
char* file_buffer = nullptr;
size_t file_buffer_size = 0;

}  // namespace mirvo
