// stop_reason.cpp — a receiver's stop in words; see stop_reason.h.
#include "files/stop_reason.h"

#include <cerrno>
#include <cstring>

#include "link/state.h"
#include "protocol/words.h"

namespace mirvo {

std::string transfer_stop_reason(const TransferStop& stop) {
  // The receiver is this side when it wrote, else the other.
  bool here_client = client != 0;
  std::string receiver = stop.received == here_client ? "the client" : "the server";
  if (stop.received) {
    if (stop.write_error == ENOSPC) return "disk full on " + receiver;
    if (stop.write_error != 0) return "can not be written on " + receiver + ": " + std::strerror(stop.write_error);
    return "stopped on " + receiver + " (a break)";
  }
  // The receiver says only what its word can: a full disk or a break.
  if (stop.answer == M_DISKFULL) return "disk full on " + receiver;
  if (stop.answer == M_BREAK) return receiver + " stopped it (a break)";
  return receiver + " stopped it";
}

}  // namespace mirvo
