// strings.cpp — counted strings and the parameter record.
#include "protocol/strings.h"

#include <cstdio>
#include <cstring>

#include "config/global.h"
#include "link/buffers.h"
#include "link/errexit.h"
#include "link/primitives.h"
#include "protocol/words.h"

namespace mirvo {

namespace {

// The record's flag word for the current settings.
uint16_t parameter_flags() {
  return static_cast<uint16_t>((_case_sensitive ? 1 : 0) | (_default_overwrite ? 2 : 0) |
                               (_send_subdir ? 4 : 0) | (_keep_timestamp ? 8 : 0) |
                               (_checksum ? 16 : 0));
}

}  // namespace

void send_string(const char* text) {
  if (text == nullptr) errexit("A programming error in send_string() - sorry");
  size_t length = std::strlen(text) + 1;
  write_word(static_cast<uint16_t>(length));
  // The echo is compared with the full length: a text too long for the
  // 16-bit word never matches and is not sent.
  if (read_word() != length) errexit("String not sent - sorry");
  write_block(reinterpret_cast<const uint8_t*>(text), static_cast<int32_t>(length));
}

int receive_string(char* buffer, size_t capacity) {
  uint16_t length = read_word();
  if (length > capacity) {
    // Any other echo stops the sender before it sends the bytes, so nothing
    // more of this string is on its way.
    write_word(0);
    std::printf("Refused a string of %u bytes (room for %zu).\n", length, capacity);
    return -1;
  }
  write_word(length);
  // A length of 0 counts no zero byte: it is what is left of a text of
  // 65536 characters or more, whose sender stops at this echo and sends
  // nothing more. There is no text to go on with.
  if (length == 0) return -1;
  read_block(reinterpret_cast<uint8_t*>(buffer), length);
  buffer[length - 1] = '\0';  // a peer's text always ends here
  return 0;
}

void receive_string_or_exit(char* buffer, size_t capacity) {
  if (receive_string(buffer, capacity) < 0)
    errexit("The other side sent a text too long to hold; connection ended.");
}

void send_parameters() {
  write_word(M_PARS);
  write_word(parameter_flags());
  write_long(static_cast<uint32_t>(buffer_len));
  write_word(static_cast<uint16_t>(dirbuf_lines));
  // The sort character is sign-extended, as a signed char widened to 16 bits.
  write_word(static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(_sort_jak))));
  allocate_buffers();
}

int receive_parameters() {
  uint16_t flags = read_word();
  uint32_t block = read_long();
  uint16_t lines = read_word();
  uint16_t sort = read_word();
  if (block < 1 || block > MAX_BLOCK_LEN || lines < 1 || lines > MAX_DIRECTORY_LINES) {
    std::printf("Parameter record refused (block length %lu, directory lines %u).\n",
                static_cast<unsigned long>(block), lines);
    return -1;
  }
  _case_sensitive = (flags & 1) != 0;
  _default_overwrite = (flags & 2) != 0;
  _send_subdir = (flags & 4) != 0;
  _keep_timestamp = (flags & 8) != 0;
  _checksum = (flags & 16) != 0;
  buffer_len = static_cast<int32_t>(block);
  dirbuf_lines = static_cast<int16_t>(lines);
  _sort_jak = static_cast<char>(sort & 0xFF);
  allocate_buffers();
  return 0;
}

}  // namespace mirvo
