// buffers.cpp — allocation of the block and listing buffers.
#include "link/buffers.h"

#include <cstdlib>

#include "config/global.h"
#include "link/errexit.h"

namespace mirvo {

int32_t buffer_len = DEFAULT_BLOCK_LEN;
uint8_t* block_buffer = nullptr;
size_t block_buffer_size = 0;
char* dir_buffer = nullptr;
size_t dir_buffer_size = 0;
char* file_buffer = nullptr;
size_t file_buffer_size = 0;

int listing_lines() { return dirbuf_lines < 1 ? 1 : dirbuf_lines; }

namespace {

void* resize(void* buffer, size_t size) {
  // A null buffer makes realloc allocate, so the first call needs no branch.
  void* resized = std::realloc(buffer, size);
  if (resized == nullptr) errexit("Fatal problem with reallocating memory. Aborting..");
  return resized;
}

}  // namespace

void allocate_buffers() {
  // A negative buffer_len counts as 0, since the cast would turn it into a huge size; the default
  // 51200 gives 51202 bytes.
  size_t block_size = static_cast<size_t>(buffer_len > 0 ? buffer_len : 0) + 2;
  block_buffer = static_cast<uint8_t*>(resize(block_buffer, block_size));
  block_buffer_size = block_size;

  size_t dir_size = static_cast<size_t>(listing_lines() + 2) * LISTING_LINE;
  bool fresh = dir_buffer == nullptr;
  dir_buffer = static_cast<char*>(resize(dir_buffer, dir_size));
  if (fresh) dir_buffer[0] = '\0';
  // After a shrink the old terminator may lie past the end, so the last byte closes the text: one
  // line gives 384 bytes, zero at 383.
  dir_buffer[dir_size - 1] = '\0';
  dir_buffer_size = dir_size;
}

}  // namespace mirvo
