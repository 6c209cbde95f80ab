// transfer.cpp — the block exchange of one file, sender and receiver.
#include "protocol/transfer.h"

#include <algorithm>
#include <cerrno>

#include "base/crc32.h"
#include "config/global.h"
#include "link/buffers.h"
#include "link/clock.h"
#include "link/errexit.h"
#include "link/front_end.h"
#include "link/primitives.h"
#include "protocol/progress.h"
#include "protocol/words.h"

namespace mirvo {

namespace {

// The most data bytes one block may hold here: the block length, and never
// more than the block buffer really has.
uint32_t block_capacity() {
  size_t held = block_buffer != nullptr && block_buffer_size >= 2 ? block_buffer_size - 2 : 0;
  uint32_t length = buffer_len > 0 ? static_cast<uint32_t>(buffer_len) : 0;
  return static_cast<uint32_t>(std::min<size_t>(length, held));
}

// The exchange's messages belong to the client's front end (the console
// prints them, MirvoShell's window stays silent); the server says nothing.
void say(const char* text) {
  if (client) front_end->note(text);
}

TransferStop stop;

void finish_display(uint32_t start) {
  uint32_t elapsed = clock_ticks() - start;
  close_copyinfo(elapsed > 0 ? elapsed : 1);
}

}  // namespace

int send_file(FILE* file, uint32_t size) {
  uint32_t start = clock_ticks();
  uint32_t capacity = block_capacity();
  uint32_t remaining = size;
  int result = 0;
  for (;;) {
    uint32_t n = static_cast<uint32_t>(std::fread(block_buffer, 1, std::min(capacity, remaining), file));
    if (n == 0) {
      if (!std::feof(file)) say("Error reading the file.\n");
      result = -1;
    }
    if (user_break()) {
      n = 0;
      say("\n<Transfer interrupted>");
      result = -1;
    }
    write_long(n);
    if (read_long() != n) errexit("A communication error in send_file() - sorry");
    if (n == 0) break;

    uint32_t crc = _checksum ? compute_CRC32(block_buffer, n) : 0;
    uint16_t answer;
    int sendings = 0;
    do {
      write_block(block_buffer, static_cast<int32_t>(n));
      if (_checksum) write_long(crc);
      answer = read_word();
    } while (answer == M_CRCERR && sendings++ < CRC_RESENDS);
    if (answer == M_CRCERR) {
      result = -2;
      break;
    }
    if (answer != M_OK) {
      stop = {false, 0, answer};
      if (answer == M_BREAK) say("\n<Transfer interrupted>");
      if (answer == M_DISKFULL) say("\n<Destination disk is full>");
      result = -3;
      break;
    }
    remaining -= n;
    update_copyinfo(size - remaining);
    if (remaining == 0) break;
  }
  finish_display(start);
  return result;
}

uint32_t receive_file(FILE* file, uint32_t size, int* ended) {
  uint32_t start = clock_ticks();
  uint32_t capacity = block_capacity();
  uint32_t remaining = size;
  int how = 0;
  for (;;) {
    uint32_t n = read_long();
    // A block past the buffer or past the announced size: another length
    // than announced stops the sender at once, and nothing of it is read.
    uint32_t allowed = std::min(capacity, remaining);
    if (n > allowed) {
      write_long(allowed);
      how = -1;
      break;
    }
    write_long(n);
    if (n == 0) {
      how = -1;
      break;
    }

    bool intact = true;
    for (int mismatches = 0;;) {
      read_block(block_buffer, static_cast<int32_t>(n));
      if (!_checksum || read_long() == compute_CRC32(block_buffer, n)) break;
      write_word(M_CRCERR);
      if (++mismatches > CRC_RESENDS) {
        intact = false;
        break;
      }
    }
    if (!intact) {
      how = -2;
      break;
    }

    errno = 0;
    bool written = std::fwrite(block_buffer, 1, n, file) == n;
    // The last block leaves the stream's buffer before it is acknowledged,
    // so a write that fails at the end still answers M_DISKFULL.
    if (written && n >= remaining) written = std::fflush(file) == 0;
    if (!written) {
      stop = {true, errno != 0 ? errno : EIO, M_DISKFULL};
      say("Error writing the file - disk full?\n");
      write_word(M_DISKFULL);
      how = -3;
      break;
    }
    if (user_break()) {
      stop = {true, 0, M_BREAK};
      write_word(M_BREAK);
      say("\n<Transfer interrupted>");
      how = -3;
      break;
    }
    write_word(M_OK);
    remaining -= n;
    update_copyinfo(size - remaining);
    if (remaining == 0) break;
  }
  finish_display(start);
  if (ended != nullptr) *ended = remaining == 0 ? 0 : how;
  return remaining;
}

TransferStop last_transfer_stop() { return stop; }

}  // namespace mirvo
