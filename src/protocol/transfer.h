// transfer.h — moving the bytes of one open file over the link, after its
// header has been accepted: blocks of at most the block length, each length
// echoed, each block guarded by a CRC-32 while the CRC setting is on and sent
// again up to three times when it arrives damaged, each acknowledged by a
// word that also lets the receiver stop the file (disk full, user break).
#pragma once

#include <cstdint>
#include <cstdio>

namespace mirvo {

// How often a block that failed its CRC is sent again (four sendings in all).
constexpr int CRC_RESENDS = 3;

// Sends `size` bytes (above 0) of `file`, the size its header announced;
// never reads past that size, even from a file that has grown since. Updates
// the progress display after each acknowledged block and closes it at the
// end. Returns 0 when every byte was sent and acknowledged; -1 when the
// sender ended early (break keys, read error, file shorter than announced);
// -2 when a block failed its CRC four times; -3 when the receiver answered
// M_DISKFULL, M_BREAK or any other word but M_OK and M_CRCERR. A length echo
// that differs ends the program through errexit.
int send_file(FILE* file, uint32_t size);

// Receives `size` bytes (above 0) into `file`; the last block is flushed to
// the file before it is acknowledged, so a full disk shows as M_DISKFULL.
// A block announced longer than the block length, or than what remains of
// the file, is refused by echoing another length (the sender then stops)
// and nothing more is read. Updates
// and closes the progress display as send_file does. Returns the number of
// bytes still missing: 0 when the file is complete. `ended`, when given,
// gets how the file ended in send_file's terms: 0 complete; -1 the sender
// ended early or announced a block that was refused; -2 a block failed its
// CRC four times; -3 this side stopped it (its disk full, a break).
uint32_t receive_file(FILE* file, uint32_t size, int* ended = nullptr);

// Why the last file that send_file or receive_file ended with -3 was
// stopped. Receiving, `write_error` is the errno of the write that failed
// (ENOSPC: the disk is full), 0 for a break; sending, `answer` is the
// receiver's word (M_DISKFULL, M_BREAK or another).
struct TransferStop {
  bool received = false;  // this side was the receiver
  int write_error = 0;
  uint16_t answer = 0;
};
TransferStop last_transfer_stop();

}  // namespace mirvo
