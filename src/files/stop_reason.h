// stop_reason.h — the words for why a file's transfer was stopped by its
// receiver: a full disk, another write error, or a break, on the side that
// stopped it.
#pragma once

#include <string>

#include "protocol/transfer.h"

namespace mirvo {

// Why the file that `stop` describes did not get there, naming the side
// that stopped it from this program's role (`client`): "disk full on the
// client", "can not be written on the server: Input/output error",
// "stopped on the client (a break)", "the server stopped it".
std::string transfer_stop_reason(const TransferStop& stop);

}  // namespace mirvo
